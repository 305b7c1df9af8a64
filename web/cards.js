// Cards, seats and strains: the one place for their letters, names and
// colours. A card is its solver index: suit * 13 + (12 - rank), so inside a
// suit a lower index is a higher card, and sorting by index gives display order.

export const SEAT_LETTERS = "NESW";
export const SEAT_NAMES = ["North", "East", "South", "West"];
export const SUIT_SYMBOLS = ["\u2660", "\u2665", "\u2666", "\u2663"]; // ♠♥♦♣
export const SUIT_NAMES = ["Spades", "Hearts", "Diamonds", "Clubs"];
export const SUIT_LETTERS = "SHDC";
export const STRAIN_LETTERS = "shdcn"; // index = the solver's strain digit
export const STRAIN_NAMES = ["Spades", "Hearts", "Diamonds", "Clubs", "Notrump"];
export const STRAIN_SPELLING = ["S", "H", "D", "C", "NT"]; // PBN's and the endpoint's
export const NOTRUMP = 4;

// Ranks from the ace down, as PBN writes them and as the solver's tokens do.
export const PBN_RANKS = "AKQJT98765432";
const TOKEN_RANKS = PBN_RANKS.toLowerCase();
const TOKEN_SUITS = SUIT_LETTERS.toLowerCase();
const RANK_WORDS = { A: "ace", K: "king", Q: "queen", J: "jack" };

export const suitOf = (card) => Math.floor(card / 13);
export const placeOf = (card) => card % 13; // 0 = ace ... 12 = two

export const isRedSuit = (suit) => suit === 1 || suit === 2;
export const suitColour = (suit) => (isRedSuit(suit) ? "red" : "black");

export const sideOf = (seat) => seat % 2; // 0 North-South, 1 East-West
export const sideName = (seat) => (seat % 2 === 0 ? "North-South" : "East-West");
export const partnerOf = (seat) => (seat + 2) % 4;
export const declarerOf = (leader) => (leader + 3) % 4;
export const leaderOf = (declarer) => (declarer + 1) % 4;

export function rankLabel(card) {
  const r = PBN_RANKS[placeOf(card)];
  return r === "T" ? "10" : r;
}

export function cardLabel(card) {
  return SUIT_SYMBOLS[suitOf(card)] + rankLabel(card);
}

// "queen of hearts"
export const cardWords = (card) => `${RANK_WORDS[rankLabel(card)] || rankLabel(card)} of ${SUIT_NAMES[suitOf(card)].toLowerCase()}`;

// "as", "td", "2c": the spelling of the solver's report, also used in URLs.
export function cardToken(card) {
  return TOKEN_RANKS[placeOf(card)] + TOKEN_SUITS[suitOf(card)];
}

export function parseCardToken(token) {
  const t = String(token).toLowerCase();
  const r = TOKEN_RANKS.indexOf(t[0]);
  const s = TOKEN_SUITS.indexOf(t[1]);
  if (t.length !== 2 || r < 0 || s < 0) return -1;
  return s * 13 + r;
}

// "SA", "H10", "DT" as PBN's play section and LIN write a card.
export function parseSuitFirstCard(text) {
  const m = /^([SHDC])(10|[2-9TJQKA])$/i.exec(String(text).trim());
  if (!m) return -1;
  return parseCardToken(m[2].replace("10", "T") + m[1]);
}

// "SA" for the play section of PBN.
export const suitFirstCard = (card) => SUIT_LETTERS[suitOf(card)] + PBN_RANKS[placeOf(card)];

// The high-card points of a set of cards: ace 4, king 3, queen 2, jack 1.
export const highCardPoints = (cards) => cards.reduce((sum, card) => sum + Math.max(0, 4 - placeOf(card)), 0);
