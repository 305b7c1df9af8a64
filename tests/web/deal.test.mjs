// Unit tests of the page's bridge model (web/cards.js, deal.js, answer_format.js, link.js), without a browser:
// PBN deals and their errors, the trick winner, replay, the solver's request
// and answer, and the shareable link. Run: node --test tests/web/deal.test.mjs
import { readFileSync } from "node:fs";
import { test } from "node:test";
import assert from "node:assert/strict";

import { parseCardToken } from "../../web/cards.js";
import { formatPBN, parsePBN, replay, trickWinner } from "../../web/deal.js";
import { parseAnswer, parseFigures, requestBody } from "../../web/answer_format.js";
import { decodeState, encodeState } from "../../web/link.js";
import { contractScore } from "../../web/scoring.js";

// Card indices worked out here, not by the module: suit * 13 + place, place
// 0 for the ace to 12 for the two.
const card = (token) => "shdc".indexOf(token[1]) * 13 + "akqjt98765432".indexOf(token[0]);
const cards = (tokens) => tokens.split(" ").map(card);
const seatsOf = (owners, tokens) => cards(tokens).map((c) => owners[c]);

// Every hand holds one block of four ranks in one suit and three in the others.
const DEAL = "N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765";
const N = 0, E = 1, S = 2, W = 3;
const NOTRUMP = 4, SPADES = 0, HEARTS = 1;

test("card tokens: every card reads back, anything else is -1", () => {
  for (let c = 0; c < 52; c++) {
    const token = "akqjt98765432"[c % 13] + "shdc"[Math.floor(c / 13)];
    assert.equal(parseCardToken(token), c, token);
    assert.equal(parseCardToken(token.toUpperCase()), c, token.toUpperCase());
  }
  for (const bad of ["", "a", "as1", "1s", "ax", "sa", "10s"]) assert.equal(parseCardToken(bad), -1, bad);
});

test("PBN deals: seats, tags, tens, voids and partial deals", () => {
  const cases = [
    { text: DEAL, where: { "as kh 7d 4c": [N, W, N, N], "th 2d jc 5c": [N, E, E, W] } },
    // The first hand belongs to the named seat, the others follow clockwise.
    { text: "E:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765", where: { "as ts 7s 2s": [E, S, W, N] } },
    { text: `[Deal "${DEAL}"]`, where: { "as 2s": [N, W] } },
    { text: ` n : ${DEAL.slice(2).replace(/ /g, "   ")} `, where: { "as 2s": [N, W] } },
    { text: "S:10.-.-.- -.10.-.- .-.10. ...10", where: { "ts th td tc": [S, W, N, E], "as": [-1] } },
    { text: "W:A... - - -", where: { "as ks": [W, -1] } },
  ];
  for (const { text, where } of cases) {
    const owners = parsePBN(text);
    assert.equal(owners.length, 52, text);
    for (const [tokens, seats] of Object.entries(where)) assert.deepEqual(seatsOf(owners, tokens), seats, `${text}: ${tokens}`);
  }
  const full = parsePBN(DEAL);
  for (let seat = 0; seat < 4; seat++) assert.equal(full.filter((s) => s === seat).length, 13, `seat ${seat}`);
});

test("PBN deals: every fault named", () => {
  const hands = DEAL.slice(2).split(" ");
  const cases = [
    { text: "AKQJ.T98.765.432", message: /^A deal starts with the first seat/ },
    { text: "X:" + hands.join(" "), message: /^A deal starts with the first seat/ },
    { text: "N:" + hands.slice(0, 2).join(" "), message: /^A deal has four hands; found 2$/ },
    { text: "N:", message: /^A deal has four hands; found 0$/ },
    { text: "N:" + ["AKQJ.T98.765", ...hands.slice(1)].join(" "), message: /^North's hand "AKQJ\.T98\.765" needs four suits/ },
    { text: "E:" + ["AKQJ.T98.765.432.", ...hands.slice(1)].join(" "), message: /^East's hand .* needs four suits/ },
    { text: "N:" + ["AKQX.T98.765.432", ...hands.slice(1)].join(" "), message: /^"X" in North's spades is not a card$/ },
    { text: "N:" + ["AKQJ.T98.765.431", ...hands.slice(1)].join(" "), message: /^"1" in North's clubs is not a card$/ },
    { text: "N:A... A... - -", message: /^\u2660A is given twice$/ },
  ];
  for (const { text, message } of cases) assert.throws(() => parsePBN(text), { message }, text);
});

test("PBN deals: formatPBN writes from North what parsePBN reads", () => {
  for (const text of [DEAL, "S:10.-.-.- -.10.-.- .-.10. ...10", "W:AKQ.-.-.2 - - -"]) {
    const owners = parsePBN(text);
    const written = formatPBN(owners);
    assert.match(written, /^N:/);
    assert.deepEqual(parsePBN(written), owners, text);
  }
  assert.equal(formatPBN(parsePBN("E:.A.. - - -")), "N:... .A.. ... ...");
});

test("trick winner: highest of the suit led unless trumped", () => {
  const cases = [
    { trick: "2s as 8s 5s", leader: W, strain: NOTRUMP, winner: N },
    { trick: "2s 3s 4s 5s", leader: N, strain: NOTRUMP, winner: W },
    { trick: "ks ah qs js", leader: N, strain: NOTRUMP, winner: N }, // a discard never wins
    { trick: "ks 2h qs js", leader: N, strain: HEARTS, winner: E }, // the ruff wins
    { trick: "ks 2h 3h js", leader: N, strain: HEARTS, winner: S }, // the higher ruff wins
    { trick: "2h as ks qs", leader: E, strain: HEARTS, winner: E }, // trumps led, spades discarded
    { trick: "2d ad 3s kd", leader: S, strain: SPADES, winner: N },
  ];
  for (const { trick, leader, strain, winner } of cases) {
    const plays = cards(trick).map((c, k) => ({ seat: (leader + k) % 4, card: c }));
    assert.equal(trickWinner(plays, strain), winner, `${trick} from seat ${leader}, strain ${strain}`);
  }
});

test("replay: turns, tricks, the position left and the first illegal card", () => {
  const owners = parsePBN(DEAL);
  const cases = [
    { played: "", strain: NOTRUMP, leader: W, toMove: W, taken: [0, 0], trick: 0, tricks: 0 },
    { played: "2s as", strain: NOTRUMP, leader: W, toMove: E, taken: [0, 0], trick: 2, tricks: 0 },
    // North wins and leads again.
    { played: "2s as 8s 5s ks", strain: NOTRUMP, leader: W, toMove: E, taken: [1, 0], trick: 1, tricks: 1 },
    { played: "2s as 8s 5s ks 9s 6s 3s", strain: NOTRUMP, leader: W, toMove: N, taken: [2, 0], trick: 0, tricks: 2 },
    // East leads clubs; South, void in nothing, follows; West wins with hearts led next.
    { played: "ac 8c 7c 2c", strain: NOTRUMP, leader: E, toMove: E, taken: [0, 1], trick: 0, tricks: 1 },
    { played: "2s th", strain: NOTRUMP, leader: W, toMove: N, taken: [0, 0], trick: 1, tricks: 0, error: "North cannot play \u266510 here." },
    { played: "as", strain: NOTRUMP, leader: W, toMove: W, taken: [0, 0], trick: 0, tricks: 0, error: "West cannot play \u2660A here." },
  ];
  for (const c of cases) {
    const played = c.played ? cards(c.played) : [];
    const pos = replay({ owners, strain: c.strain, leader: c.leader, played });
    const what = `${c.played} from seat ${c.leader}`;
    assert.equal(pos.error, c.error ?? null, what);
    assert.equal(pos.played, c.error ? played.length - 1 : played.length, what);
    assert.equal(pos.toMove, c.toMove, what);
    assert.deepEqual(pos.taken, c.taken, what);
    assert.equal(pos.trick.length, c.trick, what);
    assert.equal(pos.tricks.length, c.tricks, what);
    for (const p of played.slice(0, pos.played)) assert.equal(pos.hands[p], -1, `${what}: card ${p} left the hand`);
  }
});

test("replay: a hand played out is over, and no card follows", () => {
  const owners = parsePBN("N:A... K... Q... J...");
  const done = replay({ owners, strain: NOTRUMP, leader: N, played: cards("as ks qs js") });
  assert.equal(done.over, true);
  assert.deepEqual(done.legal, []);
  assert.deepEqual(done.taken, [1, 0]);
  const beyond = replay({ owners, strain: NOTRUMP, leader: N, played: cards("as ks qs js as") });
  assert.equal(beyond.error, "The hand is over; no more cards can be played.");
  assert.equal(beyond.played, 4);
});

test("request body: strain, mover, hand and table digits", () => {
  const owners = parsePBN("N:A... K... Q... J...");
  const cases = [
    { played: "", leader: N, strain: 4, body: "xx40" + "1234" + "0".repeat(48) },
    { played: "as", leader: N, strain: 0, body: "xx01" + "5234" + "0".repeat(48) },
    { played: "as ks qs", leader: N, strain: 2, body: "xx23" + "5674" + "0".repeat(48) },
    { played: "js", leader: W, strain: 3, body: "xx30" + "1238" + "0".repeat(48) },
  ];
  for (const c of cases) {
    const pos = replay({ owners, strain: c.strain, leader: c.leader, played: c.played ? cards(c.played) : [] });
    assert.equal(requestBody(pos, c.strain), c.body, c.played);
  }
  // A finished trick leaves the table: the cards are gone, the winner moves.
  const gathered = replay({ owners, strain: 4, leader: N, played: cards("as ks qs js") });
  assert.equal(requestBody(gathered, 4), "xx40" + "0".repeat(52));
});

test("solver answers: reports, refusals and garbled text", () => {
  const report = "<htm><body><pre>qh 7/6 (ns/ew) time=1.25(sec)\nnodes=4096 hf%=0.10% hf=4 4194304\ntr=1 est=[ah=6,qh=7,2c=5,]";
  const parsed = parseAnswer(report);
  assert.equal(parsed.kind, "report");
  assert.equal(parsed.best, card("qh"));
  assert.deepEqual([parsed.ns, parsed.ew, parsed.seconds, parsed.nodes], [7, 6, 1.25, 4096]);
  assert.deepEqual([...parsed.figures], [[card("ah"), 6], [card("qh"), 7], [card("2c"), 5]]);
  const cases = [
    { text: "<htm><body><pre>len[12] error", kind: "refusal", message: "len[12] error" },
    { text: "<htm><body><pre>pd == NULL", kind: "refusal", message: "pd == NULL" },
    { text: "<htm><body><pre>   ", kind: "refusal", message: "The solver gave no answer." },
    { text: "<html><body>Bad Gateway</body></html>", kind: "garbled", message: "The answer is not from the solver." },
    { text: "<pre>qh 7/6 (ns/ew) time=1.25(sec)\n", kind: "garbled", message: "The solver's report is incomplete." },
    { text: "<pre>qh 7/6 (ns/ew) time=1.25(sec)\nnodes=1\ntr=1 est=[ah=6", kind: "garbled", message: "The solver's report is incomplete." },
  ];
  for (const { text, kind, message } of cases) assert.deepEqual(parseAnswer(text), { kind, message }, text);
});

test("engine answers: figures in JSON", () => {
  const parsed = parseFigures({ ns: 7, ew: 6, best: "qh", cards: { ah: 6, qh: 7 }, nodes: 10, ms: 250 });
  assert.equal(parsed.kind, "report");
  assert.equal(parsed.best, card("qh"));
  assert.deepEqual([parsed.ns, parsed.ew, parsed.seconds, parsed.nodes], [7, 6, 0.25, 10]);
  assert.deepEqual([...parsed.figures], [[card("ah"), 6], [card("qh"), 7]]);
  const cases = [
    { json: null, kind: "garbled" },
    { json: "text", kind: "garbled" },
    { json: { error: "the deal has 51 cards" }, kind: "refusal", message: "the deal has 51 cards" },
    { json: { ns: 7, cards: {} }, kind: "garbled", message: "The solver's report is incomplete." },
    { json: { ns: 7, ew: 6, cards: { zz: 1 } }, kind: "garbled", message: '"zz" in the answer is not a card\'s figure.' },
    { json: { ns: 7, ew: 6, cards: { as: 1.5 } }, kind: "garbled", message: '"as" in the answer is not a card\'s figure.' },
  ];
  for (const { json, kind, message } of cases) {
    const answer = parseFigures(json);
    assert.equal(answer.kind, kind, JSON.stringify(json));
    if (message) assert.equal(answer.message, message, JSON.stringify(json));
  }
});

test("links: encodeState and decodeState are inverse", () => {
  const owners = parsePBN(DEAL);
  const states = [
    { owners, strain: NOTRUMP, leader: W, played: [], ahead: [] },
    { owners, strain: HEARTS, leader: N, played: cards("as 8s 5s 2s kh"), ahead: [] },
    // The cards ahead: the rest of a line of play to step forward through.
    { owners: parsePBN("S:10.-.-.- -.10.-.- .-.10. ...10"), strain: SPADES, leader: S, played: cards("ts"), ahead: cards("th td tc") },
  ];
  for (const state of states) {
    const fragment = encodeState(state);
    assert.doesNotMatch(fragment, / /, fragment);
    assert.deepEqual(decodeState(fragment), state, fragment);
    assert.deepEqual(decodeState("#" + fragment), state, "#" + fragment);
  }
  assert.equal(
    encodeState({ owners, strain: HEARTS, leader: N, played: cards("as kh") }),
    "deal=" + DEAL.replace(/ /g, "+") + "&strain=h&leader=n&play=as,kh",
  );
  // Strain and leader may be left out: notrump, West to lead.
  const bare = decodeState("deal=" + DEAL.replace(/ /g, "+"));
  assert.deepEqual([bare.strain, bare.leader, bare.played, bare.ahead], [NOTRUMP, W, [], []]);
});

test("links: every fault named", () => {
  const deal = "deal=" + DEAL.replace(/ /g, "+");
  const cases = [
    { fragment: "", message: /^The link holds no deal\.$/ },
    { fragment: "strain=n&leader=w", message: /^The link holds no deal\.$/ },
    { fragment: "deal=N:AKQ", message: /^A deal has four hands/ },
    { fragment: deal + "&strain=x", message: /^Unknown strain "x" in the link\.$/ },
    { fragment: deal + "&leader=q", message: /^Unknown leader "q" in the link\.$/ },
    { fragment: deal + "&play=as,zz", message: /^"zz" in the link is not a card\.$/ },
    { fragment: deal + "&ahead=1s", message: /^"1s" in the link is not a card\.$/ },
  ];
  for (const { fragment, message } of cases) assert.throws(() => decodeState(fragment), { message }, fragment);
});

test("scores every contract of the table the engine's scoring is tested against", () => {
  const text = readFileSync(new URL("../data/contract-scores.tsv", import.meta.url), "utf8");
  const rows = text.split("\n").filter((line) => line && !line.startsWith("#")).slice(1);
  assert.ok(rows.length > 0);
  for (const row of rows) {
    const [level, strain, doubling, vulnerable, tricks, score] = row.split("\t");
    const contract = {
      level: Number(level),
      strain: ["S", "H", "D", "C", "NT"].indexOf(strain),
      doubled: ["-", "X", "XX"].indexOf(doubling),
    };
    assert.ok(contract.strain >= 0 && contract.doubled >= 0 && ["yes", "no"].includes(vulnerable), row);
    assert.equal(contractScore(contract, vulnerable === "yes", Number(tricks)), Number(score), row);
  }
});
