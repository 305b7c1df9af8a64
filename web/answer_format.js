// The questions the page asks and the answers it reads: the solver's request
// body, the specified solver's text report, the engine endpoint's JSON.
import { SEAT_LETTERS, STRAIN_SPELLING, parseCardToken } from "./cards.js";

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

export const TABLE_STRAINS = STRAIN_SPELLING; // the JSON's strain keys, in strain-digit order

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
