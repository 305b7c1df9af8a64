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

// ---- the endpoint's answers (answer.cgi speaks JSON) ----

// Reads the figures of a position as the engine endpoint sends them:
// {"ns":7,"ew":6,"best":"as","cards":{"as":7,...},"nodes":..,"ms":..}.
// Returns the same shape as parseAnswer's report, or a refusal.
export function parseFigures(json) {
  if (json === null || typeof json !== "object") return { kind: "garbled", message: "The answer is not from the solver." };
  if (typeof json.error === "string") return { kind: "refusal", message: json.error };
  const ok = Number.isInteger(json.ns) && Number.isInteger(json.ew) && typeof json.cards === "object" && json.cards !== null;
  if (!ok) return { kind: "garbled", message: "The solver's report is incomplete." };
  const figures = new Map();
  for (const [token, n] of Object.entries(json.cards)) {
    const card = parseCardToken(token);
    if (card < 0 || !Number.isInteger(n)) return { kind: "garbled", message: `"${token}" in the answer is not a card's figure.` };
    figures.set(card, n);
  }
  return {
    kind: "report",
    best: parseCardToken(json.best),
    ns: json.ns,
    ew: json.ew,
    seconds: Number(json.ms) / 1000,
    nodes: Number(json.nodes),
    figures,
  };
}

export const TABLE_STRAINS = ["S", "H", "D", "C", "NT"]; // the JSON's strain keys, in strain-digit order

// Reads {"tricks":{"N":{"S":7,...},...},"par":{"score":420,"contracts":["4H-NS"]}}
// into tricks[declarer][strain] and par {score, contracts} (null when the
// answer has none).
export function parseTable(json) {
  if (json === null || typeof json !== "object") throw new Error("The table is not from the solver.");
  if (typeof json.error === "string") throw new Error(json.error);
  const tricks = [0, 1, 2, 3].map((seat) =>
    TABLE_STRAINS.map((s) => {
      const n = json.tricks?.[SEAT_LETTERS[seat]]?.[s];
      if (!Number.isInteger(n) || n < 0 || n > 13) throw new Error("The table is incomplete.");
      return n;
    }),
  );
  const par = json.par;
  if (par === undefined) return { tricks, par: null };
  if (!par || !Number.isInteger(par.score) || !Array.isArray(par.contracts)) throw new Error("The par score is unreadable.");
  return { tricks, par: { score: par.score, contracts: par.contracts.map(String) } };
}

// ---- the board as players know it ----

export const VULNERABILITIES = ["None", "NS", "EW", "All"];
const VUL_CYCLE = [0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2];

export const boardDealer = (board) => (((Number(board) || 1) - 1) % 4 + 4) % 4;
export const boardVulnerability = (board) => VUL_CYCLE[((((Number(board) || 1) - 1) % 16) + 16) % 16];

export function isVulnerable(vul, seat) {
  return vul === 3 || (vul === 1 && seat % 2 === 0) || (vul === 2 && seat % 2 === 1);
}

export function parseVulnerability(text) {
  const t = String(text).trim().toLowerCase();
  if (["none", "love", "-", "o", "0"].includes(t)) return 0;
  if (["ns", "n-s", "n"].includes(t)) return 1;
  if (["ew", "e-w", "e"].includes(t)) return 2;
  if (["all", "both", "b"].includes(t)) return 3;
  return -1;
}

const STRAIN_SPELLING = ["S", "H", "D", "C", "NT"];

// A contract: {level 1-7, strain 0-4, doubled 0 none, 1 doubled, 2 redoubled}.
export function parseContract(text) {
  const m = /^\s*([1-7])\s*(NT|N|S|H|D|C)\s*(XX|X)?\s*$/i.exec(String(text));
  if (!m) return null;
  const strain = m[2].toUpperCase().startsWith("N") ? 4 : "SHDC".indexOf(m[2].toUpperCase());
  return { level: Number(m[1]), strain, doubled: m[3] ? m[3].length : 0 };
}

export function contractText({ level, strain, doubled }) {
  return level + STRAIN_SPELLING[strain] + "X".repeat(doubled);
}

export function contractLabel({ level, strain, doubled }) {
  return level + (strain === 4 ? "NT" : SUIT_SYMBOLS[strain]) + ["", "X", "XX"][doubled];
}

// The score of the declaring side when declarer takes `tricks` tricks.
export function contractScore({ level, strain, doubled }, vulnerable, tricks) {
  const need = level + 6;
  const mult = [1, 2, 4][doubled];
  if (tricks < need) {
    const down = need - tricks;
    if (doubled === 0) return -down * (vulnerable ? 100 : 50);
    let penalty = 0;
    for (let i = 1; i <= down; i++) {
      if (vulnerable) penalty += i === 1 ? 200 : 300;
      else penalty += i === 1 ? 100 : i <= 3 ? 200 : 300;
    }
    return -penalty * (doubled === 2 ? 2 : 1);
  }
  const perTrick = strain >= 2 && strain <= 3 ? 20 : 30;
  const trickScore = (level * perTrick + (strain === 4 ? 10 : 0)) * mult;
  let score = trickScore + (trickScore >= 100 ? (vulnerable ? 500 : 300) : 50);
  if (level === 6) score += vulnerable ? 750 : 500;
  if (level === 7) score += vulnerable ? 1500 : 1000;
  if (doubled) score += doubled === 1 ? 50 : 100;
  const over = tricks - need;
  score += doubled === 0 ? over * perTrick : over * (vulnerable ? 200 : 100) * doubled;
  return score;
}

// "4♥ by North: 11 tricks, +1, 450"
export function resultLine(contract, declarer, vul, tricks) {
  const need = contract.level + 6;
  const diff = tricks - need;
  const score = contractScore(contract, isVulnerable(vul, declarer), tricks);
  const made = diff === 0 ? "made" : diff > 0 ? "+" + diff : "\u2212" + -diff;
  const shown = score < 0 ? "\u2212" + -score : String(score);
  return `${contractLabel(contract)} by ${SEAT_NAMES[declarer]}: ${tricks} trick${tricks === 1 ? "" : "s"}, ${made}, ${shown}`;
}

// ---- hand records: PBN files and LIN ----

const PBN_TAG = /^\[\s*([A-Za-z0-9_]+)\s+"((?:[^"\\]|\\.)*)"\s*\]\s*(.*)$/;

// Splits a PBN file into games: each {tags: [[name, value], ...], sections:
// {name: text after that tag}}. Comments and escape lines are dropped; a tag
// value "#" repeats the previous game's value.
function pbnGames(text) {
  // A comment leaves a mark, so that a line holding only a comment does not
  // end the game the way an empty line does.
  const clean = String(text)
    .replace(/\{[^}]*\}/g, "\u0000")
    .split(/\r?\n/)
    .filter((l) => !/^\s*[;%]/.test(l));
  const games = [];
  let game = null;
  let section = null;
  const previous = new Map();
  const finish = () => {
    if (game && game.tags.length) {
      games.push(game);
      for (const [n, v] of game.tags) previous.set(n, v);
    }
    game = null;
    section = null;
  };
  for (const line of clean) {
    if (line.trim() === "") {
      finish();
      continue;
    }
    let rest = line.replace(/\u0000/g, " ").trim();
    while (rest) {
      const m = PBN_TAG.exec(rest);
      if (m) {
        if (!game) game = { tags: [], sections: {} };
        let value = m[2].replace(/\\(.)/g, "$1");
        if (value === "#" && previous.has(m[1])) value = previous.get(m[1]);
        game.tags.push([m[1], value]);
        section = m[1];
        game.sections[section] = "";
        rest = m[3].trim();
      } else {
        if (game && section) game.sections[section] += " " + rest;
        rest = "";
      }
    }
  }
  finish();
  return games;
}

const tagOf = (game, name) => {
  const t = game.tags.find(([n]) => n.toLowerCase() === name.toLowerCase());
  return t ? t[1] : undefined;
};

function pbnCard(text) {
  const m = /^([SHDC])(10|[2-9TJQKA])$/i.exec(text);
  if (!m) return -1;
  return parseCardToken(m[2].replace("10", "T") + m[1]);
}

// The cards of a PBN play section in playing order. Each line there holds one
// trick by seat, from the seat of the [Play] tag on; the leader of a trick is
// the previous trick's winner.
function pbnPlay(owners, strain, firstSeat, text) {
  const tokens = text.split(/\s+/).filter(Boolean);
  const played = [];
  let leader = firstSeat;
  for (let i = 0; i + 4 <= tokens.length || i < tokens.length; i += 4) {
    const column = tokens.slice(i, i + 4);
    if (column[0] === "*" || column.length === 0) break;
    const trick = [];
    for (let k = 0; k < 4; k++) {
      const seat = (leader + k) % 4;
      const token = column[(seat - firstSeat + 4) % 4];
      if (!token || token === "-" || token === "*") break;
      const card = pbnCard(token);
      if (card < 0) throw new Error(`"${token}" in the play is not a card`);
      trick.push({ seat, card });
    }
    played.push(...trick.map((p) => p.card));
    if (trick.length < 4) break;
    if (strain < 0) break;
    leader = trickWinner(trick, strain);
  }
  return played;
}

// A record may leave out one hand ("-" in PBN, nothing in LIN): it holds
// the cards the other three do not.
function fillLastHand(owners) {
  const counts = [0, 1, 2, 3].map((seat) => handOf(owners, seat).length);
  const missing = [0, 1, 2, 3].filter((seat) => counts[seat] === 0);
  if (missing.length === 1 && counts.filter((n) => n === 13).length === 3) {
    for (let c = 0; c < 52; c++) if (owners[c] === -1) owners[c] = missing[0];
  }
}

// A board: the deal and what the record says about it. Fields:
// {tags, owners, board, dealer, vul, contract, declarer, played, error}.
export function parsePBNFile(text) {
  const boards = [];
  for (const game of pbnGames(text)) {
    const dealTag = tagOf(game, "Deal");
    if (dealTag === undefined) continue;
    const boardTag = tagOf(game, "Board");
    const board = { tags: game.tags, board: boardTag || String(boards.length + 1), owners: null, error: null };
    try {
      board.owners = parsePBN(dealTag);
      fillLastHand(board.owners);
      const problem = dealProblem(board.owners);
      if (problem) throw new Error(problem);
      const dealer = tagOf(game, "Dealer");
      board.dealer = dealer ? SEAT_LETTERS.indexOf(dealer.trim().toUpperCase()[0]) : boardDealer(board.board);
      if (board.dealer < 0) throw new Error(`Unknown dealer "${dealer}"`);
      const vul = tagOf(game, "Vulnerable");
      board.vul = vul !== undefined ? parseVulnerability(vul) : boardVulnerability(board.board);
      if (board.vul < 0) throw new Error(`Unknown vulnerability "${vul}"`);
      board.contract = parseContract(tagOf(game, "Contract") || "");
      const declarer = (tagOf(game, "Declarer") || "").replace("^", "").trim().toUpperCase();
      board.declarer = board.contract && declarer ? SEAT_LETTERS.indexOf(declarer) : -1;
      if (board.declarer < 0) board.contract = null;
      board.played = [];
      const playTag = tagOf(game, "Play");
      if (playTag && game.sections.Play !== undefined) {
        const first = SEAT_LETTERS.indexOf(playTag.trim().toUpperCase());
        const strain = board.contract ? board.contract.strain : -1;
        if (first >= 0) board.played = pbnPlay(board.owners, strain, first, game.sections.Play);
        board.playLeader = first;
      }
    } catch (e) {
      board.error = `Board ${board.board}: ${e.message}`;
    }
    boards.push(board);
  }
  return boards;
}

// One hand of a LIN deal, "SAKQHJT9D32CA", as the owner of each card.
function linHand(text, seat, owners) {
  let suit = -1;
  for (const ch of text.toUpperCase()) {
    const s = "SHDC".indexOf(ch);
    if (s >= 0) {
      suit = s;
      continue;
    }
    const place = PBN_RANKS.indexOf(ch === "1" ? "T" : ch);
    if (ch === "0") continue; // the second digit of "10"
    if (suit < 0 || place < 0) throw new Error(`"${ch}" in the LIN deal is not a card`);
    const card = suit * 13 + place;
    if (owners[card] !== -1) throw new Error(`${cardLabel(card)} is given twice`);
    owners[card] = seat;
  }
}

// A LIN string (as in a hand viewer's lin= link): md deal, sv vulnerability,
// ah board name, mb auction, pc play. Returns a board as parsePBNFile does.
export function parseLIN(text) {
  let s = String(text).trim();
  const link = /[?#&]lin=([^&#]*)/.exec(s);
  if (link) s = decodeURIComponent(link[1].replace(/\+/g, " "));
  const parts = s.split("|");
  const items = [];
  for (let i = 0; i + 1 < parts.length; i += 2) items.push([parts[i].trim().toLowerCase(), parts[i + 1]]);
  const md = items.find(([k]) => k === "md");
  if (!md) throw new Error("The LIN string holds no deal (md|...|).");
  const dealerDigit = Number(md[1][0]);
  if (!(dealerDigit >= 1 && dealerDigit <= 4)) throw new Error("The LIN deal does not start with the dealer (1-4).");
  const linSeat = (i) => [2, 3, 0, 1][i % 4]; // LIN counts S, W, N, E from 1
  const owners = emptyOwners();
  const hands = md[1].slice(1).split(",");
  for (let i = 0; i < 4 && i < hands.length; i++) linHand(hands[i], linSeat(i), owners);
  fillLastHand(owners);
  const problem = dealProblem(owners);
  if (problem) throw new Error(problem);
  const board = { tags: [], owners, dealer: linSeat(dealerDigit - 1), error: null, played: [] };
  const ah = items.find(([k]) => k === "ah");
  board.board = ah ? (/(\d+)/.exec(ah[1]) || [null, "1"])[1] : "1";
  const sv = items.find(([k]) => k === "sv");
  board.vul = sv ? parseVulnerability(sv[1]) : boardVulnerability(board.board);
  if (board.vul < 0) board.vul = 0;
  // The auction: the last bid is the contract, its side's first to name the strain declares.
  const calls = items.filter(([k]) => k === "mb").map(([, v]) => v.replace(/!$/, "").trim().toUpperCase());
  board.contract = null;
  board.declarer = -1;
  let last = -1;
  calls.forEach((call, i) => {
    if (/^[1-7]/.test(call)) last = i;
  });
  if (last >= 0) {
    const contract = parseContract(calls[last]);
    if (contract) {
      const bidder = (board.dealer + last) % 4;
      for (let i = last + 1; i < calls.length; i++) {
        if (calls[i] === "D" || calls[i] === "X") contract.doubled = 1;
        if (calls[i] === "R" || calls[i] === "XX") contract.doubled = 2;
      }
      const first = calls.findIndex((c, i) => (board.dealer + i) % 2 === bidder % 2 && /^[1-7]/.test(c) && parseContract(c)?.strain === contract.strain);
      board.contract = contract;
      board.declarer = (board.dealer + first) % 4;
    }
  }
  for (const [k, v] of items) {
    if (k !== "pc") continue;
    const t = v.trim();
    const card = parseCardToken((t[1] || "").replace("1", "t") + (t[0] || ""));
    if (card < 0) throw new Error(`"${v}" in the LIN play is not a card`);
    board.played.push(card);
  }
  return board;
}

// The board written as PBN, the play so far included.
export function formatBoardPBN({ tags = [], board, dealer, vul, owners, contract, declarer, strain, leader, played }) {
  const own = new Set(["board", "dealer", "vulnerable", "deal", "declarer", "contract", "play", "result", "auction"]);
  const lines = [];
  const keep = tags.filter(([n]) => !own.has(n.toLowerCase()));
  const hasEvent = keep.some(([n]) => n.toLowerCase() === "event");
  const quote = (v) => String(v).replace(/\\/g, "\\\\").replace(/"/g, '\\"');
  if (!hasEvent) lines.push('[Event "?"]');
  for (const [n, v] of keep) lines.push(`[${n} "${quote(v)}"]`);
  lines.push(`[Board "${quote(board)}"]`, `[Dealer "${SEAT_LETTERS[dealer]}"]`, `[Vulnerable "${VULNERABILITIES[vul]}"]`);
  lines.push(`[Deal "${formatPBN(owners)}"]`);
  if (contract) lines.push(`[Declarer "${SEAT_LETTERS[declarer]}"]`, `[Contract "${contractText(contract)}"]`);
  const pos = replay({ owners, strain, leader, played });
  if (pos.played) {
    lines.push(`[Play "${SEAT_LETTERS[leader]}"]`);
    const tricks = [...pos.tricks.map((t) => t.cards), ...(pos.trick.length ? [pos.trick] : [])];
    for (const trick of tricks) {
      const column = ["-", "-", "-", "-"];
      for (const { seat, card } of trick) column[(seat - leader + 4) % 4] = "SHDC"[suitOf(card)] + PBN_RANKS[placeOf(card)];
      lines.push(column.join(" "));
    }
    if (!pos.over) lines.push("*");
    if (pos.over && contract) lines.push(`[Result "${pos.taken[declarer % 2]}"]`);
  }
  return lines.join("\n") + "\n";
}

// The deal as a text diagram to paste into a mail or a forum.
export function textDiagram({ board, dealer, vul, owners }) {
  const holding = (seat, suit) =>
    handOf(owners, seat)
      .filter((c) => suitOf(c) === suit)
      .map((c) => rankLabel(c))
      .join(" ") || "\u2013";
  const hand = (seat) => [0, 1, 2, 3].map((suit) => `${SUIT_SYMBOLS[suit]} ${holding(seat, suit)}`);
  const pad = " ".repeat(18);
  const lines = [`Board ${board}, dealer ${SEAT_NAMES[dealer]}, vulnerable: ${["none", "North-South", "East-West", "all"][vul]}`, ""];
  for (const l of hand(0)) lines.push(pad + l);
  const w = hand(3);
  const e = hand(1);
  for (let i = 0; i < 4; i++) lines.push(w[i].padEnd(36) + e[i]);
  for (const l of hand(2)) lines.push(pad + l);
  return lines.join("\n") + "\n";
}

// ---- play history ----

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
