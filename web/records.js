// Hand records: PBN files of many boards, LIN strings and links, and the
// board written back out as PBN or as a text diagram.
import {
  NOTRUMP, PBN_RANKS, SEAT_LETTERS, SEAT_NAMES, STRAIN_SPELLING, SUIT_LETTERS, SUIT_NAMES, SUIT_SYMBOLS,
  cardLabel, parseCardToken, parseSuitFirstCard, rankLabel, suitFirstCard, suitOf,
} from "./cards.js";
import { dealProblem, emptyOwners, fillLastHand, formatPBN, handOf, parsePBN, replay, trickWinner } from "./deal.js";
import { VULNERABILITIES, boardVulnerability, contractLabel, contractText, parText, parseContract, parseVulnerability, resultLine } from "./scoring.js";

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

// A tag's trimmed value, or "" when the game has none or leaves it open ("?").
const givenTag = (game, name) => {
  const value = (tagOf(game, name) || "").trim();
  return value === "?" ? "" : value;
};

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
      const card = parseSuitFirstCard(token);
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
      // As `ddsolve table` reads a file: North deals and nobody is vulnerable
      // without a tag (or with an empty or "?" one), whatever the board number.
      const dealer = givenTag(game, "Dealer");
      board.dealer = dealer ? SEAT_LETTERS.indexOf(dealer.toUpperCase()[0]) : 0;
      if (board.dealer < 0) throw new Error(`Unknown dealer "${dealer}"`);
      const vul = givenTag(game, "Vulnerable");
      board.vul = vul ? parseVulnerability(vul) : 0;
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
      board.names = playerNames(game);
      board.auction = pbnAuction(game);
      // With play recorded, the Result is how the hand ended: a claim after the last card given.
      const result = (tagOf(game, "Result") || "").trim();
      if (board.contract && playTag && /^\d{1,2}$/.test(result)) board.claimed = Number(result);
    } catch (e) {
      board.error = `Board ${board.board}: ${e.message}`;
    }
    boards.push(board);
  }
  return boards;
}

// The players' names from the seat tags, or null when the record names none.
function playerNames(game) {
  const names = SEAT_NAMES.map((name) => (tagOf(game, name) || "").trim());
  return names.some((n) => n && n !== "?") ? names.map((n) => (n === "?" ? "" : n)) : null;
}

// A call as the page writes it: "1S", "3NT", "Pass", "X", "XX"; null for
// what is no call (notes, annotations).
export function normalCall(text) {
  const t = String(text).trim().toUpperCase().replace(/[!?]+$/, "");
  if (/^[1-7](NT|N|S|H|D|C)$/.test(t)) return t.replace(/N$/, "NT");
  if (t === "P" || t === "PASS") return "Pass";
  if (t === "X" || t === "D" || t === "DBL") return "X";
  if (t === "XX" || t === "R" || t === "RDBL") return "XX";
  return null;
}

// The auction section of a PBN game: {dealer, calls}, or null without one.
function pbnAuction(game) {
  const first = tagOf(game, "Auction");
  const seat = first ? SEAT_LETTERS.indexOf(first.trim().toUpperCase()[0]) : -1;
  if (seat < 0 || game.sections.Auction === undefined) return null;
  const calls = [];
  for (const token of game.sections.Auction.split(/\s+/)) {
    if (token.toUpperCase() === "AP") calls.push("Pass", "Pass", "Pass");
    const call = normalCall(token);
    if (call) calls.push(call);
  }
  return calls.length ? { dealer: seat, calls } : null;
}

// A record's claim as the page keeps one: [north-south, east-west] of the
// tricks still to come after the cards played, so that declarer ends with
// board.claimed tricks; null without one, when the play is over, or when
// the number cannot be reached from where the play stands.
export function recordClaim(board) {
  if (board.claimed === undefined || !board.contract || board.declarer < 0 || !board.owners) return null;
  const pos = replay({ owners: board.owners, strain: board.contract.strain, leader: (board.declarer + 1) % 4, played: board.played || [] });
  if (pos.error || pos.over) return null;
  const side = board.declarer % 2;
  const left = board.owners.filter((o) => o >= 0).length / 4 - pos.tricks.length;
  const mine = board.claimed - pos.taken[side];
  if (mine < 0 || mine > left) return null;
  return side === 0 ? [mine, left - mine] : [left - mine, mine];
}

// One hand of a LIN deal, "SAKQHJT9D32CA", as the owner of each card.
function linHand(text, seat, owners) {
  let suit = -1;
  for (const ch of text.toUpperCase()) {
    const s = SUIT_LETTERS.indexOf(ch);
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
  const shownCalls = calls.map(normalCall).filter(Boolean);
  board.auction = shownCalls.length ? { dealer: board.dealer, calls: shownCalls } : null;
  const pn = items.find(([k]) => k === "pn");
  const names = pn ? pn[1].split(",").map((n) => n.trim()) : [];
  board.names = names.some(Boolean) ? [0, 1, 2, 3].map((seat) => names[[2, 3, 0, 1].indexOf(seat)] || "") : null;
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
  // mc: declarer's tricks in all, claimed after the cards played.
  const mc = items.find(([k]) => k === "mc");
  if (mc && board.contract && /^\s*\d{1,2}\s*$/.test(mc[1])) board.claimed = Number(mc[1]);
  for (const [k, v] of items) {
    if (k !== "pc") continue;
    const t = v.trim();
    const card = parseCardToken((t[1] || "").replace("1", "t") + (t[0] || ""));
    if (card < 0) throw new Error(`"${v}" in the LIN play is not a card`);
    board.played.push(card);
  }
  return board;
}

// The double-dummy tags as `ddsolve table --pbn` writes them: per declarer
// N, S, E, W the tricks at NT, S, H, D, C in hex digits, par as North-South's
// score, and the same tricks as a table.
export function doubleDummyTags({ tricks, par }) {
  const order = [NOTRUMP, 0, 1, 2, 3];
  const declarers = [0, 2, 1, 3];
  const lines = [`[DoubleDummyTricks "${declarers.map((d) => order.map((s) => tricks[d][s].toString(16)).join("")).join("")}"]`];
  if (par) lines.push(`[OptimumScore "NS ${par.score}"]`);
  lines.push('[OptimumResultTable "Declarer;Denomination\\2R;Result\\2R"]');
  for (const d of declarers) for (const s of order) lines.push(`${SEAT_LETTERS[d]} ${STRAIN_SPELLING[s].padStart(2)} ${String(tricks[d][s]).padStart(2)}`);
  return lines;
}

const RESULT_TAGS = ["doubledummytricks", "optimumscore", "optimumresulttable"];

// The board written as PBN, the play so far included. `result` (declarer's
// tricks once the hand is over, a claim counted) replaces the record's own
// Result; `table` ({tricks, par}) adds the double-dummy tags.
export function formatBoardPBN({ tags = [], board, dealer, vul, owners, contract, declarer, strain, leader, played, result = null, table = null }) {
  const own = new Set(["board", "dealer", "vulnerable", "deal", "declarer", "contract", "play", "result", "auction", ...RESULT_TAGS]);
  const lines = [];
  const keep = tags.filter(([n]) => !own.has(n.toLowerCase()));
  const recorded = tags.find(([n]) => n.toLowerCase() === "result")?.[1];
  const quote = (v) => String(v).replace(/\\/g, "\\\\").replace(/"/g, '\\"');
  // A deal of the player's own starts a game of its own; a record's game keeps its tags.
  if (!tags.length) lines.push('[Event "?"]');
  for (const [n, v] of keep) lines.push(`[${n} "${quote(v)}"]`);
  lines.push(`[Board "${quote(board)}"]`, `[Dealer "${SEAT_LETTERS[dealer]}"]`, `[Vulnerable "${VULNERABILITIES[vul]}"]`);
  lines.push(`[Deal "${recordDeal(tags, owners)}"]`);
  if (contract) lines.push(`[Declarer "${SEAT_LETTERS[declarer]}"]`, `[Contract "${contractText(contract)}"]`);
  if (result !== null && contract) lines.push(`[Result "${result}"]`);
  else if (recorded !== undefined) lines.push(`[Result "${quote(recorded)}"]`);
  const pos = replay({ owners, strain, leader, played });
  if (pos.played) {
    lines.push(`[Play "${SEAT_LETTERS[leader]}"]`);
    for (const trick of playedTricks(pos)) {
      const column = ["-", "-", "-", "-"];
      for (const { seat, card } of trick) column[(seat - leader + 4) % 4] = suitFirstCard(card);
      lines.push(column.join(" "));
    }
    if (!pos.over) lines.push("*");
  }
  // Last, as ddsolve adds them.
  if (table && !table.error) lines.push(...doubleDummyTags(table));
  return lines.join("\n") + "\n";
}

// The deal as the record wrote it when it left one hand out ("-") and the
// cards are still those: from the record's first seat, that hand "-";
// otherwise the whole deal from North.
function recordDeal(tags, owners) {
  const given = /^\s*([NESW])\s*:\s*(.*?)\s*$/i.exec(tags.find(([n]) => n.toLowerCase() === "deal")?.[1] || "");
  const hands = given ? given[2].split(/\s+/) : [];
  const left = hands.indexOf("-");
  if (left < 0 || hands.lastIndexOf("-") !== left) return formatPBN(owners);
  try {
    const read = parsePBN(given[0]);
    fillLastHand(read);
    if (read.some((seat, card) => seat !== owners[card])) return formatPBN(owners);
  } catch {
    return formatPBN(owners);
  }
  const first = SEAT_LETTERS.indexOf(given[1].toUpperCase());
  const written = formatPBN(owners).slice(2).split(" ");
  return `${SEAT_LETTERS[first]}:` + [0, 1, 2, 3].map((i) => (i === left ? "-" : written[(first + i) % 4])).join(" ");
}

const playedTricks = (pos) => [...pos.tricks.map((t) => t.cards), ...(pos.trick.length ? [pos.trick] : [])];

// A board that could not be read, written back as its tags were.
export const formatUnreadBoard = ({ tags }) => tags.map(([n, v]) => `[${n} "${String(v).replace(/\\/g, "\\\\").replace(/"/g, '\\"')}"]`).join("\n") + "\n";

// The deal as a text diagram to paste into a mail or a forum: the board, the
// contract, the hands, the play so far with its result, the table and par.
export function textDiagram({ board, dealer, vul, owners, contract, declarer, strain, leader, played, result = null, table = null }) {
  const holding = (seat, suit) =>
    handOf(owners, seat)
      .filter((c) => suitOf(c) === suit)
      .map((c) => rankLabel(c))
      .join(" ") || "\u2013";
  const hand = (seat) => [0, 1, 2, 3].map((suit) => `${SUIT_SYMBOLS[suit]} ${holding(seat, suit)}`);
  const pad = " ".repeat(18);
  const lines = [`Board ${board}, dealer ${SEAT_NAMES[dealer]}, vulnerable: ${["none", "North-South", "East-West", "all"][vul]}`];
  lines.push(
    contract
      ? `Contract: ${contractLabel(contract)} by ${SEAT_NAMES[declarer]}, ${SEAT_NAMES[leader]} leads`
      : `Trumps: ${strain === NOTRUMP ? "notrump" : SUIT_NAMES[strain].toLowerCase()}, ${SEAT_NAMES[leader]} leads`,
    "",
  );
  for (const l of hand(0)) lines.push(pad + l);
  const w = hand(3);
  const e = hand(1);
  for (let i = 0; i < 4; i++) lines.push(w[i].padEnd(36) + e[i]);
  for (const l of hand(2)) lines.push(pad + l);
  const pos = replay({ owners, strain, leader, played: played || [] });
  if (pos.played) {
    lines.push("", "Play:");
    playedTricks(pos).forEach((trick, i) => {
      const cards = trick.map(({ seat, card }) => `${SEAT_LETTERS[seat]} ${cardLabel(card)}`).join("  ");
      const won = pos.tricks[i] ? `  (won by ${SEAT_NAMES[pos.tricks[i].winner]})` : "";
      lines.push(`${String(i + 1).padStart(2)}. ${cards}${won}`);
    });
    if (result !== null && contract) lines.push(`Result: ${resultLine(contract, declarer, vul, result)}`);
    else lines.push(`Tricks so far: North-South ${pos.taken[0]}, East-West ${pos.taken[1]}`);
  }
  if (table && !table.error) {
    const order = [3, 2, 1, 0, NOTRUMP];
    lines.push("", "Double-dummy tricks:", "         " + order.map((s) => (s === NOTRUMP ? "NT" : SUIT_SYMBOLS[s]).padStart(3)).join(""));
    for (const d of [0, 2, 1, 3]) lines.push(SEAT_NAMES[d].padEnd(9) + order.map((s) => String(table.tricks[d][s]).padStart(3)).join(""));
    if (table.par) lines.push(parText(table.par));
  }
  return lines.join("\n") + "\n";
}
