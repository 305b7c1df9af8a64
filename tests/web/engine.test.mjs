// The engine in the browser: the static site (scripts/static-site) served by a
// plain file server, no CGI, its engine built to WebAssembly and run in Web
// Workers through web/engine/client.js. Its answers are checked against the
// native engine's: `ddsolve figures` on the known positions, answer.cgi on
// tables, par and refusals.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveFolder } from "./static_server.mjs";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const BUILD = process.env.WEB_BUILD || join(ROOT, "build-web");
const SITE = resolve(process.env.STATIC_SITE || join(BUILD, "site"));
const ANSWER_CGI = resolve(process.env.ANSWER_CGI || join(BUILD, "answer.cgi"));
const DDSOLVE = resolve(process.env.DDSOLVE || join(BUILD, "ddsolve"));
const SLOW = 90_000;

const knownBodies = readFileSync(join(ROOT, "tests/data/known-positions.tsv"), "utf8")
  .split("\n")
  .filter((l) => l && !l.startsWith("#"))
  .map((l) => l.split("\t")[0]);
const fullDeals = readFileSync(join(ROOT, "bench/positions.txt"), "utf8")
  .split("\n")
  .map((l) => l.trim())
  .filter((l) => /^..\d{54}$/.test(l));

// The native endpoint's answer to a form body: [HTTP status, JSON text].
function nativeAnswer(body) {
  const run = spawnSync(ANSWER_CGI, [], {
    input: body,
    env: { ...process.env, CONTENT_LENGTH: String(body.length) },
    encoding: "latin1",
    timeout: SLOW,
  });
  assert.equal(run.status, 0, `answer.cgi failed: ${run.stderr}`);
  const [head, text] = run.stdout.split("\n\n");
  return [/^Status: 400/.test(head) ? 400 : 200, text.trim()];
}

// The time fields differ run to run; the rest must be the same text.
const withoutTimes = (text) => text.replace(/,"(ms|tableMs)":[\d.]+/g, "");

let server;
let browser;
let page;

// The browser's answer through the client: {status, engine, text}.
function browserAnswers(bodies, options = {}, on = page) {
  return on.evaluate(
    async ([bodies, options]) =>
      Promise.all(
        bodies.map(async (body) => {
          const response = await window.engine.answerRequest(body, options);
          return { status: response.status, engine: response.engine, text: (await response.text()).trim() };
        }),
      ),
    [bodies, options],
  );
}

before(async () => {
  for (const file of [join(SITE, "index.html"), join(SITE, "engine/worker.js"), ANSWER_CGI, DDSOLVE])
    assert.ok(existsSync(file), `no ${file} (run scripts/test-web, or set STATIC_SITE, ANSWER_CGI, DDSOLVE)`);
  server = await serveFolder(SITE);
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
  page = await newPage();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function newPage() {
  const p = await browser.newPage();
  p.setDefaultTimeout(SLOW);
  const errors = [];
  p.on("pageerror", (e) => errors.push(e.message));
  p.scriptErrors = errors;
  await p.goto(server.url);
  await p.evaluate(async () => {
    window.engine = await import(new URL("engine/client.js", location.href).href);
  });
  return p;
}

test("every known position gets the native engine's figures, card for card", { timeout: 4 * SLOW }, async () => {
  const native = spawnSync(DDSOLVE, ["figures"], { input: knownBodies.join("\n") + "\n", encoding: "utf8", timeout: SLOW });
  assert.equal(native.status, 0, native.stderr);
  const nativeLines = native.stdout.trim().split("\n").map((l) => JSON.parse(l));
  const answers = await browserAnswers(knownBodies.map((b) => "position=" + b), { engine: "browser" });
  assert.equal(answers.length, knownBodies.length);
  answers.forEach((answer, i) => {
    const body = knownBodies[i];
    assert.deepEqual([answer.status, answer.engine], [200, "browser"], body);
    const mine = JSON.parse(answer.text);
    const theirs = nativeLines[i];
    assert.deepEqual([mine.ns, mine.ew, Object.entries(mine.cards)], [theirs.ns, theirs.ew, Object.entries(theirs.cards)], body);
    // Either engine may name another card of the same value.
    assert.equal(mine.cards[mine.best], Math.max(...Object.values(mine.cards)), `${body}: the best card is a best card`);
    assert.ok(Number.isInteger(mine.nodes) && mine.nodes > 0 && mine.ms >= 0, body);
  });
  assert.deepEqual(page.scriptErrors, []);
});

test("tables and par, alone and beside the figures, are answer.cgi's", { timeout: 4 * SLOW }, async () => {
  const seats = "NESW";
  const vuls = ["None", "NS", "EW", "All"];
  const bodies = fullDeals.slice(0, 6).map((deal, i) => {
    // The bench's deals are dealt as positions: hand the table cards back.
    const cards = deal.slice(4).replace(/[5-8]/g, (v) => String(Number(v) - 4));
    const position = deal.slice(0, 4) + cards;
    return `position=${position}&table=1&dealer=${seats[i % 4]}&vul=${vuls[(i + 1) % 4]}` + (i % 2 ? "&figures=0" : "");
  });
  const answers = await browserAnswers(bodies, { engine: "browser" });
  answers.forEach((answer, i) => {
    const [status, text] = nativeAnswer(bodies[i]);
    assert.equal(answer.status, status, bodies[i]);
    assert.equal(withoutTimes(answer.text), withoutTimes(text), bodies[i]);
    assert.match(answer.text, i % 2 ? /,"ms":[\d.]+}$/ : /,"tableMs":[\d.]+}$/);
  });
});

test("a refused request gets answer.cgi's status and words", { timeout: SLOW }, async () => {
  const full = "xx404412123421232331214211434123334314124324434432321112";
  const bodies = [
    "position=" + full.slice(0, 40),
    "position=" + full.slice(0, 4) + "9" + full.slice(5),
    "position=" + full + "&table=1&dealer=Q",
    "position=" + full + "&table=1&vul=Both",
    "position=" + full + "&figures=0",
    "position=" + full + "&colour=red",
    "figures=1",
    "position=xx411230001314401131024020410213222157343384204434302002&table=1",
  ];
  const answers = await browserAnswers(bodies, { engine: "browser" });
  answers.forEach((answer, i) => {
    const [status, text] = nativeAnswer(bodies[i]);
    assert.deepEqual([answer.status, answer.text], [status, text], bodies[i]);
    assert.equal(status, 400, bodies[i]);
  });
});

test("a cancelled request stops at once, leaves the others alone, and the engine answers on", { timeout: 2 * SLOW }, async () => {
  const deal = (i) => fullDeals[i].slice(0, 4) + fullDeals[i].slice(4).replace(/[5-8]/g, (v) => String(Number(v) - 4));
  const tables = [0, 1, 2].map((i) => `position=${deal(i)}&table=1&figures=0&dealer=N&vul=None`);
  const outcome = await page.evaluate(async (tables) => {
    const controller = new AbortController();
    const kept = window.engine.answerRequest(tables[0], { engine: "browser" }).then((r) => r.text());
    const cancelled = tables.slice(1).map((body) =>
      window.engine.answerRequest(body, { engine: "browser", signal: controller.signal }).then(
        () => "answered",
        (e) => e.name,
      ),
    );
    await new Promise((r) => setTimeout(r, 5));
    controller.abort();
    const names = await Promise.all(cancelled);
    const kept1 = (await kept).trim();
    // Afterwards: the same tables once more, on fresh workers where the old ones ended.
    const again = await Promise.all(tables.map((b) => window.engine.answerRequest(b, { engine: "browser" }).then((r) => r.text())));
    return { names, kept: kept1, again: again.map((t) => t.trim()) };
  }, tables);
  assert.deepEqual(outcome.names, ["AbortError", "AbortError"]);
  assert.equal(withoutTimes(outcome.kept), withoutTimes(nativeAnswer(tables[0])[1]));
  tables.forEach((body, i) => assert.equal(withoutTimes(outcome.again[i]), withoutTimes(nativeAnswer(body)[1])));
});

test("the server answers when asked (a choice kept for the next visit), and when the browser cannot run the engine", { timeout: 2 * SLOW }, async () => {
  const p = await browser.newPage();
  const body = "position=xx404412123421232331214211434123334314124324434432321112";
  const [, native] = nativeAnswer(body);
  // The static site has no server behind it: stand in for one (the page's own
  // questions are not counted).
  let served = 0;
  await p.route("**/cgi-bin/answer.cgi*", (route) => {
    if (route.request().postData() === body) served++;
    route.fulfill({ status: 200, contentType: "application/json", body: native + "\n" });
  });
  const load = async () => {
    await p.goto(server.url);
    await p.evaluate(async () => {
      window.engine = await import(new URL("engine/client.js", location.href).href);
    });
  };
  await load();
  const [asked] = await browserAnswers([body], { engine: "server" }, p);
  assert.deepEqual([asked.status, asked.engine, asked.text, served], [200, "server", native, 1]);
  await p.evaluate(() => window.engine.setEngine("server"));
  await load();
  const [kept] = await browserAnswers([body], {}, p);
  assert.deepEqual([await p.evaluate(() => window.engine.engineChoice()), kept.engine, served], ["server", "server", 2]);
  // A browser whose worker cannot start: the answer comes from the server.
  await p.evaluate(() => window.engine.setEngine("auto"));
  await p.route("**/engine/worker.js", (route) => route.abort());
  const [fallback] = await browserAnswers([body], {}, p);
  assert.deepEqual([fallback.status, fallback.engine, fallback.text, served], [200, "server", native, 3]);
  await p.close();
});

// ---- simulations ----

// The command's output for the same arguments, its time left out.
function ddsolveRun(args) {
  const run = spawnSync(DDSOLVE, args, { encoding: "utf8", timeout: SLOW });
  return { status: run.status, text: run.stdout.trim(), refusal: run.stderr.split("\n")[0] };
}
const withoutSeconds = (text) => text.replace(/,"seconds":[\d.]+/, "");

const LEAD = { kind: "lead", contracts: ["3NT-S"], vul: "NS", constraints: ["W=AKQ2.K43.J92.A87", "hcp:E=6+"], seed: 7, count: 40 };
const COMPARE = { kind: "simulate", contracts: ["4H-N", "3NT-NS"], vul: "EW", constraints: ["N=AKQ2.K43.J92.A87", "hcp:S=10-12"], seed: 5, count: 24 };
const commandArgs = (r) => [r.kind, ...r.contracts.flatMap((c) => ["--contract", c]), ...(r.vul ? ["--vul", r.vul] : []), "--seed", String(r.seed), "--count", String(r.count), ...r.constraints];

test("a lead problem and a contract comparison give ddsolve's numbers for the same seed, with progress", { timeout: 2 * SLOW }, async () => {
  // Seeds above 2^53, as text and as a BigInt: every digit counts.
  const big = [{ ...COMPARE, seed: "18446744073709551615", count: 6 }, { ...LEAD, seed: "9007199254740993", count: 6, bigInt: true }];
  for (const request of [LEAD, COMPARE, { ...LEAD, vul: undefined, seed: 8 }, ...big]) {
    const run = await page.evaluate(async ({ bigInt, ...request }) => {
      if (bigInt) request.seed = BigInt(request.seed);
      const progress = [];
      const run = await window.engine.simulate(request, { onProgress: (p) => progress.push([p.done, p.total, p.report !== undefined]) });
      return { ...run, progress };
    }, request);
    const native = ddsolveRun(commandArgs(request));
    assert.equal(native.status, 0, native.refusal);
    assert.equal(withoutSeconds(run.text), withoutSeconds(native.text), request.kind);
    // Every deal of the run once, each with the leads' 52 figures or the table's 20.
    assert.deepEqual(run.deals.map((d) => d.number), [...Array(request.count).keys()]);
    assert.ok(run.deals.every((d) => d.values.length === (request.kind === "lead" ? 52 : 20) && /^N:\S+ \S+ \S+ \S+$/.test(d.deal)));
    const last = run.progress[run.progress.length - 1];
    assert.deepEqual(last, [request.count, request.count, true]);
    assert.ok(run.progress.every(([done], i) => i === 0 || done >= run.progress[i - 1][0]), "progress only grows");
  }
});

test("a simulation refused gets ddsolve's words, and a cancelled one stops", { timeout: 2 * SLOW }, async () => {
  const cases = [
    { ...LEAD, constraints: ["W=AKQ2"] },
    { ...LEAD, constraints: ["W=AKQ2.K43.J92.A8", "hcp:E=6+"] },
    { ...LEAD, contracts: ["8NT-S"] },
    { ...LEAD, vul: "Red" },
    { ...COMPARE, constraints: ["hcp:N=30+", "hcp:S=30+"] },
    { ...LEAD, seed: "18446744073709551616" },
    { ...LEAD, seed: -1 },
    { ...COMPARE, seed: "1.5" },
    { ...COMPARE, count: 10 ** 12 + 1 },
    { ...LEAD, contracts: [] },
  ];
  for (const request of cases) {
    const run = await page.evaluate((request) => window.engine.simulate(request), request);
    const native = ddsolveRun(commandArgs(request));
    assert.equal(native.status, 2, JSON.stringify(request));
    assert.equal(run.error, native.refusal.replace(/^ddsolve \w+: /, ""), JSON.stringify(request));
  }
  const outcome = await page.evaluate(async (request) => {
    const controller = new AbortController();
    let seen = 0;
    const run = window.engine.simulate(request, {
      signal: controller.signal,
      onProgress: ({ done }) => {
        seen = done;
        controller.abort();
      },
    });
    const ended = await run.then(() => "finished", (e) => e.name);
    return { ended, seen };
  }, { ...LEAD, count: 2000 });
  assert.equal(outcome.ended, "AbortError");
  assert.ok(outcome.seen < 2000, "stopped before the end");
});

test("while a simulation runs, a figures and a table request are answered", { timeout: 2 * SLOW }, async () => {
  const deal = "xx404412123421232331214211434123334314124324434432321112";
  const bodies = [`position=${deal}`, `position=${deal}&table=1&figures=0&dealer=N&vul=None`];
  const outcome = await page.evaluate(async ([bodies, request]) => {
    const controller = new AbortController();
    let finished = false;
    let started;
    const solving = new Promise((resolve) => (started = resolve));
    const run = window.engine.simulate(request, { signal: controller.signal, onProgress: started }).then(
      () => (finished = true),
      () => {},
    );
    // Asked once the simulation's workers are busy with its deals.
    await solving;
    const answers = [];
    for (const body of bodies) answers.push((await (await window.engine.answerRequest(body, { engine: "browser" })).text()).trim());
    const during = !finished;
    controller.abort();
    await run;
    return { answers, during };
  }, [bodies, { ...LEAD, count: 20000 }]);
  assert.equal(outcome.during, true, "answered before the simulation's end");
  bodies.forEach((body, i) => assert.equal(withoutTimes(outcome.answers[i]), withoutTimes(nativeAnswer(body)[1])));
});
