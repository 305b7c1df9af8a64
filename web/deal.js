// The deal and its play: who holds each card, PBN deal notation, the rules of
// play and the replay of the cards played. No DOM here, so it stays easy to
// reason about and the page code only renders.
import { PBN_RANKS, SEAT_LETTERS, SEAT_NAMES, SUIT_NAMES, cardLabel, placeOf, suitOf } from "./cards.js";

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

// A record may leave out one hand ("-" in PBN, nothing in LIN): it holds
// the cards the other three do not.
export function fillLastHand(owners) {
  const counts = [0, 1, 2, 3].map((seat) => handOf(owners, seat).length);
  const missing = [0, 1, 2, 3].filter((seat) => counts[seat] === 0);
  if (missing.length === 1 && counts.filter((n) => n === 13).length === 3) {
    for (let c = 0; c < 52; c++) if (owners[c] === -1) owners[c] = missing[0];
  }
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
    const given = counts.map((n, s) => `${SEAT_LETTERS[s]} ${n}`).join(", ");
    // A deal short of a card or three: name them, they are what to look for.
    const missing = owners.map((o, c) => (o < 0 ? c : -1)).filter((c) => c >= 0);
    const named = missing.length <= 3 ? ` ${missing.map(cardLabel).join(", ")} ${missing.length === 1 ? "is" : "are"} in no hand.` : "";
    return `Every hand needs the same number of cards (${given}).${named}`;
  }
  return null;
}

export const fullDeal = (owners) => [0, 1, 2, 3].every((s) => handOf(owners, s).length === 13);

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

// The tricks played, each {leader, cards [{seat, card}], winner, ns, ew}
// with the running score after it; an unfinished trick comes last without a
// winner.
export function trickHistory(pos) {
  const rows = [];
  const score = [0, 0];
  for (const t of pos.tricks) {
    score[t.winner % 2]++;
    rows.push({ leader: t.cards[0].seat, cards: t.cards, winner: t.winner, ns: score[0], ew: score[1] });
  }
  if (pos.trick.length) rows.push({ leader: pos.trick[0].seat, cards: pos.trick, winner: -1, ns: score[0], ew: score[1] });
  return rows;
}

// What each played card cost its side against best play: for card i, the
// best figure of the position before it minus the card's own figure. The
// figures come from figuresAt(i) (a report's figures Map, or undefined when
// not known yet; the entry is then null).
export function playCosts(played, figuresAt) {
  return played.map((card, i) => {
    const figures = figuresAt(i);
    if (!figures || !figures.has(card)) return null;
    return Math.max(...figures.values()) - figures.get(card);
  });
}
