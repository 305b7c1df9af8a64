// Browser tests of the solver page: the real lighttpd (configured from
// web/lighttpd.conf.in) serving web/ and the real solver CGI, driven through
// headless Chromium. What the page shows is checked against the CGI's own
// answer for the same request and against independently known results.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const CGI = resolve(process.env.SOLVER_CGI || join(ROOT, "build-web/solver.cgi"));
const SLOW = 90_000; // a solve on a small, busy machine

function findProgram(envName, name, fallback) {
  if (process.env[envName]) return process.env[envName];
  const which = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
  if (which.status === 0 && which.stdout.trim()) return which.stdout.trim();
  return fallback;
}

// ---- known positions and the CGI, read without the page's code ----

const RANKS = "akqjt98765432";
const SUITS = "shdc";
const token = (card) => RANKS[card % 13] + SUITS[Math.floor(card / 13)];
const cardIndex = (t) => SUITS.indexOf(t[1]) * 13 + RANKS.indexOf(t[0]);

const known = new Map(
  readFileSync(join(ROOT, "tests/data/known-positions.tsv"), "utf8")
    .split("\n")
    .filter((l) => l && !l.startsWith("#"))
    .map((l) => l.split("\t"))
    .map(([body, ns, ew, line3, opt]) => [body, { ns: Number(ns), ew: Number(ew), line3, opt }]),
);

function knownRow(body) {
  const row = known.get(body);
  assert.ok(row, `known-positions.tsv lacks ${body}`);
  return row;
}

// A full 13-card deal that solves in about a second, and an ending with
// three cards on the table (South led, West and North followed, East to play).
const FULL = "xx404412123421232331214211434123334314124324434432321112";
const ENDING = "xx411230001314401131024020410213222157343384204434302002";

// Reads a request body back as a deal: PBN with the table cards returned to
// their players, the trick's leader and the table cards in playing order.
function dealOfBody(body) {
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

function shareLink(base, body) {
  const d = dealOfBody(body);
  let hash = `deal=${d.pbn.replace(/ /g, "+")}&strain=${"shdcn"[d.strain]}&leader=${"nesw"[d.leader]}`;
  if (d.trick.length) hash += "&play=" + d.trick.join(",");
  return `${base}#${hash}`;
}

function askCgi(body) {
  const run = spawnSync(CGI, [], {
    input: body,
    env: { ...process.env, CONTENT_LENGTH: String(body.length) },
    encoding: "latin1",
    timeout: SLOW,
  });
  assert.equal(run.status, 0, `solver.cgi failed: ${run.stderr}`);
  const m = /<pre>([2-9tjqka][shdc]) (\d+)\/(\d+) \(ns\/ew\).*\n.*\n(tr=\d est=\[.*\])$/.exec(run.stdout);
  assert.ok(m, `unexpected CGI answer: ${run.stdout}`);
  return { best: m[1], ns: Number(m[2]), ew: Number(m[3]), line3: m[4] };
}

// ---- the server and the browser ----

let server;
let runDir;
let browser;
let base;

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.on("error", fail);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

async function startServer() {
  const lighttpd = findProgram("LIGHTTPD", "lighttpd", "/usr/sbin/lighttpd");
  const port = await freePort();
  // The configuration exactly as scripts/serve writes it.
  const conf = execFileSync(join(ROOT, "scripts/lighttpd-config"), [runDir, CGI], {
    env: { ...process.env, PORT: String(port) },
    encoding: "utf8",
  });
  writeFileSync(join(runDir, "lighttpd.conf"), conf);
  const proc = spawn(lighttpd, ["-D", "-f", join(runDir, "lighttpd.conf")], { stdio: ["ignore", "inherit", "inherit"] });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; i++) {
    if (proc.exitCode !== null) break;
    try {
      if ((await fetch(url)).ok) return { proc, url };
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
  assert.ok(existsSync(CGI), `no solver CGI at ${CGI} (set SOLVER_CGI)`);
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

async function newPage() {
  const page = await browser.newPage({ viewport: { width: 1250, height: 900 } });
  page.setDefaultTimeout(SLOW);
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.scriptErrors = errors;
  return page;
}

const isSolverPost = (r) => r.url().endsWith("/cgi-bin/solver.cgi") && r.method() === "POST";

// Runs action and returns the body of the solve request it causes, once
// the page shows the answer (or a message).
async function solvedBy(page, action) {
  const request = page.waitForRequest(isSolverPost);
  await action();
  const body = (await request).postData();
  await page.waitForSelector("#report:not([hidden]), #error:not([hidden])");
  return body;
}

// What the page shows for the position, in the CGI's own spelling.
async function shown(page) {
  const cards = await page.$$eval(".seat button.card", (buttons) =>
    buttons
      .filter((b) => b.querySelector(".badge"))
      .map((b) => ({
        card: b.dataset.card,
        figure: b.querySelector(".badge").textContent,
        optimal: b.classList.contains("optimal"),
        suggested: b.classList.contains("suggested"),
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
    taken: [Number(await page.textContent("#taken-ns")), Number(await page.textContent("#taken-ew"))],
    table: await page.$$eval(".trick .table-card", (els) => els.map((e) => e.dataset.card)),
    error: await page.$eval("#error", (e) => (e.hidden ? "" : e.textContent)),
  };
}

function assertShowsCgiAnswer(view, body) {
  const cgi = askCgi(body);
  assert.equal(view.error, "");
  assert.deepEqual([view.ns, view.ew, view.line3, view.suggested], [cgi.ns, cgi.ew, cgi.line3, [cgi.best]]);
  return cgi;
}

// ---- the tests ----

test("a pasted deal is solved and shown as the solver answers it", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(base);
  for (const [text, message] of [
    ["N:AKQ2.K83.T96.A54", /four hands; found 1/],
    ["N:AKQ2.K83.T96.A54 A.... - -", /needs four suits/],
    ["N:AKQ2.K83.T96.A54 A... - -", /\u2660A is given twice/],
    ["N:AKQ2.K83.T96.A54 J76.QJ4.AK2.J832 - -", /same number of cards \(N 13, E 13, S 0, W 0\)/],
  ]) {
    await page.fill("#pbn", text);
    await page.click("#load-pbn");
    assert.match(await page.textContent("#deal-message"), message);
  }
  await page.fill("#pbn", dealOfBody(FULL).pbn);
  await page.click("#load-pbn");
  assert.equal(await page.isHidden("#deal-message"), true);
  await page.selectOption("#strain", "4");
  await page.selectOption("#leader", "0");
  const body = await solvedBy(page, () => page.click("#solve"));
  assert.equal(body, FULL);
  const view = await shown(page);
  const row = knownRow(FULL);
  assert.deepEqual([view.ns, view.ew, view.line3, view.opt], [row.ns, row.ew, row.line3, row.opt]);
  assertShowsCgiAnswer(view, body);
  assert.match(await page.textContent("#stats"), /Search time \d+\.\d\d s, [\d,]+ nodes/);
  // Each hand sits in its place around the table: N top, W left, E right, S bottom.
  const box = async (seat) => page.locator(`#seat-${seat}`).boundingBox();
  const [n, e, s, w] = await Promise.all([0, 1, 2, 3].map(box));
  assert.ok(n.y + n.height <= w.y && w.y + w.height <= s.y && w.x + w.width <= n.x && n.x + n.width <= e.x);
  if (process.env.WEB_SCREENSHOT) await page.screenshot({ path: process.env.WEB_SCREENSHOT, fullPage: true });
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("playing the best cards moves them to the trick, keeps the result, and undo/redo walk back and forth", { timeout: 10 * SLOW }, async () => {
  const page = await newPage();
  const row = knownRow(FULL);
  let body = await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  const bodies = [body];
  // Four best cards make one trick; with best play the final result stays.
  for (let i = 0; i < 4; i++) {
    const prev = await shown(page);
    const mover = Number(body[3]);
    const card = prev.suggested[0];
    body = await solvedBy(page, () => page.click(`#seat-${mover} button[data-card="${card}"]`));
    bodies.push(body);
    const now = await shown(page);
    assert.equal(await page.locator(`.seat button[data-card="${card}"]`).count(), 0, "card left the hand");
    const at = 4 + cardIndex(card);
    if (i < 3) {
      assert.equal(await page.locator(`#trick-${mover} [data-card="${card}"]`).count(), 1, "card is on the table");
      const expected = bodies[i].slice(0, 3) + ((mover + 1) % 4) + bodies[i].slice(4, at) + (mover + 5) + bodies[i].slice(at + 1);
      assert.equal(body, expected);
    } else {
      assert.deepEqual(now.table, [], "the complete trick is gathered");
      assert.equal(now.taken[0] + now.taken[1], 1);
      assert.match(await page.textContent("#last-trick"), /Last trick \(won by (North|East|South|West)\)/);
      assert.ok(!/[5-8]/.test(body.slice(4)), "no table cards in the next request");
    }
    assertShowsCgiAnswer(now, body);
    assert.deepEqual([now.taken[0] + now.ns, now.taken[1] + now.ew], [row.ns, row.ew]);
  }
  // The winner of the trick leads next.
  const winner = (await page.textContent("#last-trick")).match(/won by (\w+)/)[1];
  assert.equal(["North", "East", "South", "West"][Number(body[3])], winner);
  assert.match(await page.textContent(`#seat-${body[3]} .seat-name`), /to play/);

  for (let i = 3; i >= 0; i--) {
    if (i > 0) await page.click("#undo");
    else body = await solvedBy(page, () => page.click("#undo"));
  }
  assert.equal(body, FULL);
  const back = await shown(page);
  assert.deepEqual([back.ns, back.ew, back.line3, back.taken, back.table], [row.ns, row.ew, row.line3, [0, 0], []]);
  assert.equal(await solvedBy(page, () => page.click("#redo")), bodies[1]);
  assertShowsCgiAnswer(await shown(page), bodies[1]);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a shared link restores the deal, the trick on the table and the tricks taken", { timeout: 4 * SLOW }, async () => {
  const page = await newPage();
  const row = knownRow(ENDING);
  const body = await solvedBy(page, () => page.goto(shareLink(base, ENDING)));
  assert.equal(body, ENDING);
  const view = await shown(page);
  assert.deepEqual([view.ns, view.ew, view.line3, view.opt], [row.ns, row.ew, row.line3, row.opt]);
  assert.deepEqual(view.table.sort(), dealOfBody(ENDING).trick.sort());

  // East completes the trick; the address bar now holds that position.
  const next = await solvedBy(page, () => page.click(`#seat-1 button[data-card="${view.suggested[0]}"]`));
  const played = await shown(page);
  assert.equal(played.taken[0] + played.taken[1], 1);
  const link = page.url();
  assert.match(link, /play=([2-9tjqka][shdc],){3}[2-9tjqka][shdc]/);

  const other = await newPage();
  assert.equal(await solvedBy(other, () => other.goto(link)), next);
  const restored = await shown(other);
  assert.deepEqual(restored, played);
  assert.deepEqual([...page.scriptErrors, ...other.scriptErrors], []);
  await other.close();
  await page.close();
});

test("cards clicked into the hands make a deal that is solved and played to the end", { timeout: 4 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(base);
  await page.click("#editor summary");
  await page.click("#clear-deal");
  // Spades are trumps and West leads; North-South take both tricks, one of
  // them with North's trump, whatever West does.
  const hands = { 0: ["2s", "ah"], 1: ["3d", "kh"], 2: ["2d", "3h"], 3: ["kd", "qh"] };
  for (const [seat, cards] of Object.entries(hands)) {
    await page.check(`input[name="edit-seat"][value="${seat}"]`);
    for (const card of cards) await page.click(`#picker button[data-card="${card}"]`);
  }
  // A second click takes a card back; a third gives it again.
  await page.click('#picker button[data-card="qh"]');
  assert.match(await page.textContent("#picker-counts"), /West 1$/);
  await page.click('#picker button[data-card="qh"]');
  await page.selectOption("#strain", "0");
  await page.selectOption("#leader", "3");
  assert.equal(await page.inputValue("#pbn"), "N:2.A.. .K.3. .3.2. .Q.K.");
  const digits = new Array(52).fill(0);
  for (const [seat, cards] of Object.entries(hands)) for (const c of cards) digits[cardIndex(c)] = Number(seat) + 1;
  let body = await solvedBy(page, () => page.click("#solve"));
  assert.equal(body, "xx03" + digits.join(""));
  assert.deepEqual(assertShowsCgiAnswer(await shown(page), body).ns, 2);

  for (let left = 8; left > 0; left--) {
    const card = (await shown(page)).suggested[0];
    const click = () => page.click(`#seat-${body[3]} button[data-card="${card}"]`);
    if (left > 1) {
      body = await solvedBy(page, click);
      assertShowsCgiAnswer(await shown(page), body);
    } else {
      await click();
    }
  }
  assert.deepEqual((await shown(page)).taken, [2, 0]);
  assert.match(await page.textContent("#status"), /Hand over: North-South took 2, East-West 0/);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("refusals and failures show a message, never a result", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, ENDING)));
  assert.equal(ENDING[7], "0");
  const bad = ENDING.slice(0, 7) + "1" + ENDING.slice(8); // North gets an eleventh card
  const cases = [
    // The real CGI refusing a body it is sent.
    [(route) => route.continue({ postData: bad }), /refused.*request error: hands differ/],
    [(route) => route.fulfill({ status: 200, body: "<htm><body><pre>solveposition result=false\n" }), /refused.*solveposition result=false/],
    [(route) => route.fulfill({ status: 500, body: "oops" }), /HTTP 500/],
    [(route) => route.abort("failed"), /Could not reach the solver/],
    [(route) => route.fulfill({ status: 200, body: "<html>maintenance</html>" }), /could not be read/],
    // A well-formed report about other cards than the ones that can be played.
    [(route) => route.fulfill({ status: 200, body: "<htm><body><pre>as 5/5 (ns/ew) time=0.01(sec)\nnodes=1 hf%=0.00% hf=0 1\ntr=4 est=[as=5,]" }), /does not fit/],
  ];
  for (const [handler, message] of cases) {
    await page.route("**/cgi-bin/solver.cgi", handler);
    await page.click("#solve");
    await page.waitForSelector("#error:not([hidden])");
    assert.match(await page.textContent("#error"), message);
    assert.equal(await page.isHidden("#report"), true);
    assert.equal(await page.locator(".badge").count(), 0);
    await page.unroute("**/cgi-bin/solver.cgi");
  }
  await solvedBy(page, () => page.click("#solve"));
  assertShowsCgiAnswer(await shown(page), ENDING);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a new action abandons the pending solve and its late answer is never shown", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, ENDING)));
  const first = (await shown(page)).suggested[0];
  // Hold the first request; let the later ones through.
  let held;
  const holding = new Promise((ok) => (held = ok));
  let count = 0;
  await page.route("**/cgi-bin/solver.cgi", (route) => (count++ === 0 ? held(route) : route.continue()));
  await page.click(`#seat-1 button[data-card="${first}"]`);
  const route = await holding;
  assert.match(await page.textContent("#status"), /Solving/);
  // Undo while the answer is pending: the page asks about the old position.
  const body = await solvedBy(page, () => page.click("#undo"));
  assert.equal(body, ENDING);
  // Now the abandoned request gets a late answer, one that would even fit
  // the position on the table.
  await route
    .fulfill({ status: 200, body: "<htm><body><pre>td 9/1 (ns/ew) time=0.01(sec)\nnodes=1 hf%=0.00% hf=0 1\ntr=4 est=[qd=1,jd=1,td=1,]" })
    .catch(() => {}); // the page has dropped the request
  await page.waitForTimeout(300);
  assertShowsCgiAnswer(await shown(page), ENDING);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});
