// The bridge model behind the page: deals, play, the solver's request body
// and its report, the shareable URL. No DOM here, so it stays easy to reason
// about and the page code only renders.

export const SEAT_LETTERS = "NESW";
export const SEAT_NAMES = ["North", "East", "South", "West"];
export const SUIT_SYMBOLS = ["\u2660", "\u2665", "\u2666", "\u2663"]; // ♠♥♦♣
export const SUIT_NAMES = ["Spades", "Hearts", "Diamonds", "Clubs"];
export const STRAIN_LETTERS = "shdcn"; // index = the solver's strain digit
export const STRAIN_NAMES = ["Spades", "Hearts", "Diamonds", "Clubs", "Notrump"];

// A card is its solver index: suit * 13 + (12 - rank), so inside a suit a
// lower index is a higher card, and sorting by index gives display order.
const PBN_RANKS = "AKQJT98765432";
const TOKEN_RANKS = "akqjt98765432";
const TOKEN_SUITS = "shdc";

export const suitOf = (card) => Math.floor(card / 13);
const placeOf = (card) => card % 13; // 0 = ace ... 12 = two

export function rankLabel(card) {
  const r = PBN_RANKS[placeOf(card)];
  return r === "T" ? "10" : r;
}

export function cardLabel(card) {
  return SUIT_SYMBOLS[suitOf(card)] + rankLabel(card);
}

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

export const emptyOwners = () => new Array(52).fill(-1);

export function handOf(owners, seat) {
  const cards = [];
  for (let c = 0; c < 52; c++) if (owners[c] === seat) cards.push(c);
  return cards;
}

// Parses PBN deal notation, "N:AKQ2.K83.T96.A54 ...": four hands clockwise
// from the named seat, suits S.H.D.C, '-' or nothing for a void. A whole
// [Deal "..."] tag is accepted as pasted from a PBN file. Returns the owner
// (seat index, -1 for none) of each card; throws an Error with a message a
// player can act on.
export function parsePBN(text) {
  let s = String(text).trim();
  const tag = /^\[\s*Deal\s+"([^"]*)"\s*\]$/i.exec(s);
  if (tag) s = tag[1].trim();
  const m = /^([NESW])\s*:\s*(.*)$/is.exec(s);
  if (!m) throw new Error('A deal starts with the first seat, as in "N:AKQ2.K83.T96.A54 ..."');
  const first = SEAT_LETTERS.indexOf(m[1].toUpperCase());
  const hands = m[2].trim().split(/\s+/);
  if (hands.length !== 4) throw new Error(`A deal has four hands; found ${hands[0] === "" ? 0 : hands.length}`);
  const owners = emptyOwners();
  hands.forEach((hand, i) => {
    const seat = (first + i) % 4;
    const suits = hand === "-" ? ["", "", "", ""] : hand.split(".");
    if (suits.length !== 4) {
      throw new Error(`${SEAT_NAMES[seat]}'s hand "${hand}" needs four suits separated by dots (S.H.D.C)`);
    }
    suits.forEach((holding, suit) => {
      const h = holding === "-" ? "" : holding.toUpperCase().replace(/10/g, "T");
      for (const ch of h) {
        const place = PBN_RANKS.indexOf(ch);
        if (place < 0) throw new Error(`"${ch}" in ${SEAT_NAMES[seat]}'s ${SUIT_NAMES[suit].toLowerCase()} is not a card`);
        const card = suit * 13 + place;
        if (owners[card] !== -1) throw new Error(`${cardLabel(card)} is given twice`);
        owners[card] = seat;
      }
    });
  });
  return owners;
}

export function formatPBN(owners) {
  const hands = [0, 1, 2, 3].map((seat) =>
    [0, 1, 2, 3]
      .map((suit) => handOf(owners, seat).filter((c) => suitOf(c) === suit).map((c) => PBN_RANKS[placeOf(c)]).join(""))
      .join("."),
  );
  return "N:" + hands.join(" ");
}

export function randomDeal(random = Math.random) {
  const cards = [...Array(52).keys()];
  for (let i = 51; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [cards[i], cards[j]] = [cards[j], cards[i]];
  }
  const owners = emptyOwners();
  cards.forEach((card, i) => (owners[card] = i % 4));
  return owners;
}

// Why the cards cannot be played or solved yet, or null when they can.
export function dealProblem(owners) {
  const counts = [0, 1, 2, 3].map((seat) => handOf(owners, seat).length);
  if (counts.every((n) => n === 0)) return "Enter a deal first.";
  if (counts.some((n) => n !== counts[0])) {
    return "Every hand needs the same number of cards (" + counts.map((n, s) => `${SEAT_LETTERS[s]} ${n}`).join(", ") + ").";
  }
  return null;
}

// The card that wins a complete trick, as the seat that played it.
export function trickWinner(trick, strain) {
  let best = trick[0];
  for (const play of trick.slice(1)) {
    const s = suitOf(play.card);
    if (s === suitOf(best.card) ? play.card < best.card : s === strain) best = play;
  }
  return best.seat;
}

export function legalCards(hand, trick) {
  if (trick.length === 0) return hand.slice();
  const led = suitOf(trick[0].card);
  const follow = hand.filter((c) => suitOf(c) === led);
  return follow.length ? follow : hand.slice();
}

// Plays the cards in order from the deal's start. The result is the position
// the solver sees plus what the page shows around it: hands left, the
// unfinished trick, tricks taken so far and the gathered tricks.
// If a card cannot be played there, `error` says so and `played` counts
// the cards that were.
export function replay({ owners, strain, leader, played }) {
  const hands = owners.slice();
  const pos = { hands, trick: [], toMove: leader, taken: [0, 0], tricks: [], played: 0, error: null };
  for (const card of played) {
    const hand = handOf(hands, pos.toMove);
    if (hand.length === 0) {
      pos.error = "The hand is over; no more cards can be played.";
      break;
    }
    if (!legalCards(hand, pos.trick).includes(card)) {
      pos.error = `${SEAT_NAMES[pos.toMove]} cannot play ${cardLabel(card)} here.`;
      break;
    }
    hands[card] = -1;
    pos.trick.push({ seat: pos.toMove, card });
    pos.played++;
    if (pos.trick.length === 4) {
      const winner = trickWinner(pos.trick, strain);
      pos.taken[winner % 2]++;
      pos.tricks.push({ cards: pos.trick, winner });
      pos.trick = [];
      pos.toMove = winner;
    } else {
      pos.toMove = (pos.toMove + 1) % 4;
    }
  }
  pos.legal = legalCards(handOf(hands, pos.toMove), pos.trick);
  pos.over = pos.legal.length === 0;
  return pos;
}

// The solver's request: "xx", strain digit, player to move, then one digit
// per card: 1-4 in a hand, 5-8 on the table, 0 gone or not in the deal.
export function requestBody(pos, strain) {
  const digits = pos.hands.map((seat) => (seat < 0 ? 0 : seat + 1));
  for (const { seat, card } of pos.trick) digits[card] = seat + 5;
  return "xx" + strain + pos.toMove + digits.join("");
}

const FIRST_LINE = /^([2-9tjqka][shdc]) (\d+)\/(\d+) \(ns\/ew\) time=([0-9.]+)\(sec\)/;

// Reads the solver's answer as received over HTTP (the CGI header is gone by
// then, the "<htm><body><pre>" prefix is not). Returns
// {kind: "report", ...} for a report, {kind: "refusal", message} when the
// solver answered with a message instead, {kind: "garbled", message} when
// the text is not a solver answer at all.
export function parseAnswer(text) {
  const at = text.indexOf("<pre>");
  if (at < 0) return { kind: "garbled", message: "The answer is not from the solver." };
  const rest = text.slice(at + 5);
  const first = FIRST_LINE.exec(rest);
  if (!first) {
    const message = rest.trim().slice(0, 300);
    return { kind: "refusal", message: message || "The solver gave no answer." };
  }
  const lines = rest.split("\n");
  const nodes = /^nodes=(\d+)/.exec(lines[1] || "");
  const est = /^tr=(\d) est=\[((?:[2-9tjqka][shdc]=\d+,)*)\]/.exec(lines[2] || "");
  if (!nodes || !est) return { kind: "garbled", message: "The solver's report is incomplete." };
  const figures = new Map();
  for (const item of est[2].split(",").filter(Boolean)) {
    const [token, n] = item.split("=");
    figures.set(parseCardToken(token), Number(n));
  }
  return {
    kind: "report",
    best: parseCardToken(first[1]),
    ns: Number(first[2]),
    ew: Number(first[3]),
    seconds: Number(first[4]),
    nodes: Number(nodes[1]),
    figures,
  };
}

// The shareable state, as a URL fragment:
// deal=N:AKQ2.K83.T96.A54+...&strain=n&leader=w&play=as,3s
export function encodeState({ owners, strain, leader, played }) {
  const parts = [
    "deal=" + formatPBN(owners).replace(/ /g, "+"),
    "strain=" + STRAIN_LETTERS[strain],
    "leader=" + SEAT_LETTERS[leader].toLowerCase(),
  ];
  if (played.length) parts.push("play=" + played.map(cardToken).join(","));
  return parts.join("&");
}

// Inverse of encodeState; throws an Error naming what is wrong.
export function decodeState(fragment) {
  const q = new URLSearchParams(String(fragment).replace(/^#/, ""));
  if (!q.has("deal")) throw new Error("The link holds no deal.");
  const owners = parsePBN(q.get("deal"));
  const strain = STRAIN_LETTERS.indexOf((q.get("strain") || "n").toLowerCase());
  if (strain < 0) throw new Error(`Unknown strain "${q.get("strain")}" in the link.`);
  const leader = SEAT_LETTERS.indexOf((q.get("leader") || "w").toUpperCase());
  if (leader < 0) throw new Error(`Unknown leader "${q.get("leader")}" in the link.`);
  const played = [];
  for (const token of (q.get("play") || "").split(",").filter(Boolean)) {
    const card = parseCardToken(token);
    if (card < 0) throw new Error(`"${token}" in the link is not a card.`);
    played.push(card);
  }
  return { owners, strain, leader, played };
}
