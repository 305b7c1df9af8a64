// What every browser test file of the page shares: the real lighttpd
// (configured from web/lighttpd.conf.in) serving web/, the engine endpoint and
// the specified solver's CGI, headless Chromium, and readers of the CGI's and
// ddsolve's answers written apart from the page's code.
import { after, before } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const BUILD = process.env.WEB_BUILD || join(ROOT, "build-web");
export const CGI = resolve(process.env.SOLVER_CGI || join(BUILD, "solver.cgi"));
export const ANSWER_CGI = resolve(process.env.ANSWER_CGI || join(BUILD, "answer.cgi"));
export const DDSOLVE = resolve(process.env.DDSOLVE || join(BUILD, "ddsolve"));
export const SLOW = 90_000; // a solve on a small, busy machine

export function findProgram(envName, name, fallback) {
  if (process.env[envName]) return process.env[envName];
  const which = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
  if (which.status === 0 && which.stdout.trim()) return which.stdout.trim();
  return fallback;
}

// ---- known positions and the CGI, read without the page's code ----

export const RANKS = "akqjt98765432";
export const SUITS = "shdc";
export const SEATS = ["North", "East", "South", "West"];
export const token = (card) => RANKS[card % 13] + SUITS[Math.floor(card / 13)];
export const cardIndex = (t) => SUITS.indexOf(t[1]) * 13 + RANKS.indexOf(t[0]);

export const known = new Map(
  readFileSync(join(ROOT, "tests/data/known-positions.tsv"), "utf8")
    .split("\n")
    .filter((l) => l && !l.startsWith("#"))
    .map((l) => l.split("\t"))
    .map(([body, ns, ew, line3, opt]) => [body, { ns: Number(ns), ew: Number(ew), line3, opt }]),
);

export function knownRow(body) {
  const row = known.get(body);
  assert.ok(row, `known-positions.tsv lacks ${body}`);
  return row;
}

export const benchDeals = readFileSync(join(ROOT, "bench/positions.txt"), "utf8")
  .split("\n")
  .filter((l) => /^..\d{54}$/.test(l.trim()))
  .map((l) => l.trim());

// A full 13-card deal that solves in about a second, and an ending with
// three cards on the table (South led, West and North followed, East to play).
export const FULL = "xx404412123421232331214211434123334314124324434432321112";
export const ENDING = "xx411230001314401131024020410213222157343384204434302002";

// Reads a request body back as a deal: PBN with the table cards returned to
// their players, the trick's leader and the table cards in playing order.
export function dealOfBody(body) {
  const hands = [0, 1, 2, 3].map(() => [[], [], [], []]);
  const table = [];
  for (let card = 0; card < 52; card++) {
    const v = Number(body[4 + card]);
    if (v === 0) continue;
    const seat = (v - 1) % 4;
    hands[seat][Math.floor(card / 13)].push("AKQJT98765432"[card % 13]);
    if (v >= 5) table[seat] = card;
  }
  const mover = Number(body[3]);
  const onTable = table.filter((c) => c !== undefined).length;
  const leader = (mover - onTable + 4) % 4;
  const trick = [];
  for (let i = 0; i < onTable; i++) trick.push(token(table[(leader + i) % 4]));
  const pbn = "N:" + hands.map((h) => h.map((s) => s.join("")).join(".")).join(" ");
  return { pbn, strain: Number(body[2]), leader, trick };
}

export function shareLink(base, body) {
  const d = dealOfBody(body);
  let hash = `deal=${d.pbn.replace(/ /g, "+")}&strain=${"shdcn"[d.strain]}&leader=${"nesw"[d.leader]}`;
  if (d.trick.length) hash += "&play=" + d.trick.join(",");
  return `${base}#${hash}`;
}

export function askCgi(body) {
  const run = spawnSync(CGI, [], {
    input: body,
    env: { ...process.env, CONTENT_LENGTH: String(body.length) },
    encoding: "latin1",
    timeout: SLOW,
  });
  assert.equal(run.status, 0, `solver.cgi failed: ${run.stderr}`);
  const m = /<pre>([2-9tjqka][shdc]) (\d+)\/(\d+) \(ns\/ew\).*\n.*\n(tr=\d est=\[.*\])$/.exec(run.stdout);
  assert.ok(m, `unexpected CGI answer: ${run.stdout}`);
  const figures = new Map([...m[4].matchAll(/([2-9tjqka][shdc])=(\d+)/g)].map((x) => [x[1], Number(x[2])]));
  return { best: m[1], ns: Number(m[2]), ew: Number(m[3]), line3: m[4], figures };
}

// `ddsolve table` on one board: {tricks: {N: {S,H,D,C,NT}, ...}, par: {score, contracts}}.
export function ddsolveTable(pbnText) {
  assert.ok(existsSync(DDSOLVE), `no ddsolve at ${DDSOLVE} (set DDSOLVE)`);
  const run = spawnSync(DDSOLVE, ["table", "--threads", "1"], { input: pbnText, encoding: "utf8", timeout: SLOW });
  assert.equal(run.status, 0, `ddsolve table failed: ${run.stderr}`);
  return JSON.parse(run.stdout.trim().split("\n")[0]);
}

// Scores from the laws of duplicate bridge, written here apart from the page's code.
export function duplicateScore(level, strain, doubled, vulnerable, tricks) {
  const need = level + 6;
  if (tricks < need) {
    const down = need - tricks;
    if (!doubled) return -down * (vulnerable ? 100 : 50);
    const table = vulnerable ? [200, 500, 800, 1100, 1400, 1700, 2000] : [100, 300, 500, 800, 1100, 1400, 1700];
    let penalty = table[Math.min(down, 7) - 1] + Math.max(0, down - 7) * 300;
    return -penalty * doubled;
  }
  const per = strain === "C" || strain === "D" ? 20 : 30;
  const contractPoints = (level * per + (strain === "NT" ? 10 : 0)) * [1, 2, 4][doubled];
  let score = contractPoints + (contractPoints >= 100 ? (vulnerable ? 500 : 300) : 50);
  if (level === 6) score += vulnerable ? 750 : 500;
  if (level === 7) score += vulnerable ? 1500 : 1000;
  score += [0, 50, 100][doubled];
  const over = tricks - need;
  score += doubled ? over * (vulnerable ? 200 : 100) * doubled : over * per;
  return score;
}

// ---- the server and the browser ----

export let server;
export let runDir;
export let browser;
export let base;

export function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.on("error", fail);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

export async function startServer() {
  const lighttpd = findProgram("LIGHTTPD", "lighttpd", "/usr/sbin/lighttpd");
  const port = await freePort();
  // The configuration exactly as scripts/serve writes it.
  const conf = execFileSync(join(ROOT, "scripts/lighttpd-config"), [runDir, CGI, ANSWER_CGI], {
    env: { ...process.env, PORT: String(port) },
    encoding: "utf8",
  });
  writeFileSync(join(runDir, "lighttpd.conf"), conf);
  const proc = spawn(lighttpd, ["-D", "-f", join(runDir, "lighttpd.conf")], { stdio: ["ignore", "inherit", "inherit"] });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; i++) {
    if (proc.exitCode !== null) break;
    try {
      if ((await fetch(url)).ok) return { proc, url, port };
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  proc.kill();
  const log = existsSync(join(runDir, "error.log")) ? readFileSync(join(runDir, "error.log"), "utf8") : "";
  throw new Error(`lighttpd did not come up on ${url}\n${log}`);
}

before(async () => {
  for (const program of [CGI, ANSWER_CGI]) assert.ok(existsSync(program), `no ${program} (build it, or set the path)`);
  runDir = mkdtempSync(join(tmpdir(), "dds-web-"));
  server = await startServer();
  base = server.url;
  browser = await chromium.launch({
    executablePath: findProgram("CHROMIUM", "chromium", "/usr/bin/chromium"),
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  await browser?.close();
  server?.proc.kill();
  if (runDir) rmSync(runDir, { recursive: true, force: true });
});

// The page asks the server's endpoint here, so that every question can be
// seen (and held or refused) on the network; the engine in the browser is
// tested on the static site (static.test.mjs) and against the native engine
// (engine.test.mjs).
export async function newPage(viewport = { width: 1250, height: 900 }, { engine = "server" } = {}) {
  const page = await browser.newPage({ viewport });
  await page.addInitScript((choice) => {
    try {
      localStorage.setItem("engine", choice);
    } catch {
      // about:blank has no storage
    }
  }, engine);
  page.setDefaultTimeout(SLOW);
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.scriptErrors = errors;
  // Every question the page asks about the position in front of the player.
  page.asked = [];
  page.on("request", (r) => {
    if (isFiguresPost(r)) page.asked.push(positionOf(r));
  });
  return page;
}

// The page's question about the position shown (not the table's, not the
// history's background questions).
export const isFiguresPost = (r) =>
  r.url().endsWith("/cgi-bin/answer.cgi") && r.method() === "POST" && !/table=1/.test(r.postData() || "");
export const positionOf = (r) => /position=([^&]*)/.exec(r.postData() || "")?.[1];

// Runs action and returns the position of the question it causes, once
// the page shows the answer (or a message).
export async function solvedBy(page, action) {
  const request = page.waitForRequest(isFiguresPost);
  await action();
  const body = positionOf(await request);
  await page.waitForSelector("#report:not([hidden]), #error:not([hidden])");
  return body;
}

// Runs action, which must show a remembered answer: no question goes out.
export async function shownAtOnce(page, action) {
  const before = page.asked.length;
  await action();
  await page.waitForSelector("#report:not([hidden])", { timeout: 2000 });
  assert.equal(page.asked.length, before, "no new question for a position already answered");
  assert.match(await page.textContent("#stats"), /Answered at once \(remembered/);
}

// What the page shows for the position, in the CGI's own spelling.
export async function shown(page) {
  const cards = await page.$$eval(".seat button.card", (buttons) =>
    buttons
      .filter((b) => b.querySelector(".badge"))
      .map((b) => ({
        card: b.dataset.card,
        figure: b.querySelector(".badge").textContent,
        optimal: b.classList.contains("optimal"),
        suggested: b.classList.contains("suggested"),
        label: b.getAttribute("aria-label"),
      })),
  );
  cards.sort((a, b) => cardIndex(a.card) - cardIndex(b.card));
  const strain = await page.$eval("#strain", (s) => s.value);
  return {
    ns: Number(await page.textContent("#result-ns")),
    ew: Number(await page.textContent("#result-ew")),
    line3: `tr=${strain} est=[${cards.map((c) => `${c.card}=${c.figure},`).join("")}]`,
    opt: "opt=" + cards.filter((c) => c.optimal).map((c) => c.card + ",").join(""),
    suggested: cards.filter((c) => c.suggested).map((c) => c.card),
    figures: new Map(cards.map((c) => [c.card, Number(c.figure)])),
    labels: cards.map((c) => [c.card, c.label]),
    taken: [Number(await page.textContent("#taken-ns")), Number(await page.textContent("#taken-ew"))],
    table: await page.$$eval(".trick .table-card", (els) => els.map((e) => e.dataset.card)),
    error: await page.$eval("#error", (e) => (e.hidden ? "" : e.textContent)),
  };
}

// The page's figures equal the specified solver's: the tricks, every card's
// figure, and a best card (the engine may name another card of equal value).
export function assertShowsCgiAnswer(view, body) {
  const cgi = askCgi(body);
  assert.equal(view.error, "");
  assert.deepEqual([view.ns, view.ew, view.line3], [cgi.ns, cgi.ew, cgi.line3]);
  assert.equal(view.suggested.length, 1);
  assert.equal(cgi.figures.get(view.suggested[0]), Math.max(...cgi.figures.values()), "the suggested card is a best card");
  return cgi;
}

export const mover = (body) => Number(body[3]);
export const playedCount = (page) => page.evaluate(() => (new URLSearchParams(location.hash.slice(1)).get("play") || "").split(",").filter(Boolean).length);

