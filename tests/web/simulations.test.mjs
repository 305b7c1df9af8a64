// The page's simulations panel on the static site (scripts/static-site) served
// by a plain file server: what it shows against `ddsolve lead` and `ddsolve
// simulate` run with the same arguments and seed.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveFolder } from "./static_server.mjs";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const BUILD = process.env.WEB_BUILD || join(ROOT, "build-web");
const SITE = resolve(process.env.STATIC_SITE || join(BUILD, "site"));
const DDSOLVE = resolve(process.env.DDSOLVE || join(BUILD, "ddsolve"));
const SLOW = 90_000;
const SUITS = "shdc";
const RANK_LABELS = { a: "A", k: "K", q: "Q", j: "J", t: "10" };
const SYMBOLS = { s: "\u2660", h: "\u2665", d: "\u2666", c: "\u2663" };
// "as" -> "♠A", as the page labels a card.
const label = (token) => SYMBOLS[token[1]] + (RANK_LABELS[token[0]] || token[0]);

let server;
let browser;

before(async () => {
  for (const file of [join(SITE, "index.html"), DDSOLVE]) assert.ok(existsSync(file), `no ${file} (run scripts/test-web)`);
  server = await serveFolder(SITE);
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function newPage(viewport = { width: 1250, height: 900 }) {
  const page = await browser.newPage({ viewport });
  page.setDefaultTimeout(SLOW);
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.scriptErrors = errors;
  return page;
}

function ddsolve(args) {
  const run = spawnSync(DDSOLVE, args, { encoding: "utf8", timeout: SLOW });
  return { status: run.status, lines: run.stdout.trim().split("\n").filter(Boolean).map((l) => JSON.parse(l)), refusal: run.stderr.split("\n")[0] };
}

// Fills the panel: {kind, contracts, vul, hands: {N: ...}, points: {E: ...}, lengths: {"S-0": ...}, count, seed}.
async function fill(page, form) {
  await page.check(`input[name="sim-kind"][value="${form.kind}"]`);
  await page.fill("#sim-contracts", form.contracts);
  await page.selectOption("#sim-vul", form.vul || "");
  for (const seat of "NESW") {
    await page.fill(`#sim-hand-${seat}`, form.hands?.[seat] || "");
    await page.fill(`#sim-points-${seat}`, form.points?.[seat] || "");
    for (let suit = 0; suit < 4; suit++) await page.fill(`#sim-length-${seat}-${suit}`, form.lengths?.[`${seat}-${suit}`] || "");
  }
  await page.fill("#sim-count", String(form.count));
  await page.fill("#sim-seed", String(form.seed));
}

async function runAndWait(page) {
  await page.click("#sim-run");
  await page.waitForFunction(() => !document.querySelector("#sim-run").disabled);
}

const rowsOf = (page) => page.$$eval("#sim-table tbody tr", (rows) => rows.map((r) => [...r.cells].slice(0, -1).map((c) => c.textContent)));
const bars = (page) => page.$$eval("#sim-chart rect", (rects) => rects.map((r) => ({ tricks: Number(r.dataset.tricks), deals: Number(r.dataset.deals), good: r.classList.contains("good") })));

test("a lead problem shows ddsolve lead's numbers for the same seed, with the chart of a lead's tricks", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(server.url);
  await page.click("#sim-panel summary");
  const form = { kind: "lead", contracts: "4S-S", vul: "EW", hands: { W: "KQ5.A762.J93.T84" }, points: { N: "10-12" }, lengths: { "S-0": "5+" }, count: 60, seed: 11 };
  await fill(page, form);
  await runAndWait(page);
  const args = ["lead", "--contract", "4S-S", "--vul", "EW", "--seed", "11", "--count", "60", "hcp:N=10-12", "S:S=5+", "W=KQ5.A762.J93.T84"];
  const native = ddsolve(args);
  assert.equal(native.status, 0, native.refusal);
  const leads = native.lines.slice(0, -1);
  const summary = native.lines[native.lines.length - 1];
  assert.deepEqual(
    await rowsOf(page),
    leads.map((l) => [label(l.card), l.tricks.toFixed(2), `${(100 * l.set).toFixed(1)}%`, l.se.toFixed(3), l.score.toFixed(1)]),
  );
  assert.equal(await page.textContent("#sim-command"), "ddsolve " + args.join(" "));
  assert.match(await page.textContent("#sim-table caption"), new RegExp(`^4S-S led by West, ${summary.deals} deals`));
  assert.equal(await page.textContent("#sim-status"), "60 deals solved.");
  assert.equal(await page.isHidden("#sim-progress"), true);

  // The chart of the first (best) lead: every deal once, its mean the table's
  // average, the bars that set 4S (4 tricks or more) marked.
  const check = async (lead) => {
    const shown = await bars(page);
    assert.equal(shown.reduce((n, b) => n + b.deals, 0), 60);
    const mean = shown.reduce((n, b) => n + b.tricks * b.deals, 0) / 60;
    assert.equal(mean.toFixed(2), lead.tricks.toFixed(2));
    assert.equal(shown.filter((b) => b.tricks >= 4 && b.good).length, 10);
    assert.equal(shown.some((b) => b.tricks < 4 && b.good), false);
    assert.match(await page.textContent("#sim-chart-caption"), new RegExp(`after the ${label(lead.card)} lead`));
  };
  await check(leads[0]);
  // Another lead's chart on request.
  const last = leads[leads.length - 1];
  await page.click(`#sim-table tr[data-card="${last.card}"] button`);
  await check(last);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a seed above 2^53 runs as typed: ddsolve's numbers for that seed, and the command with every digit", { timeout: 2 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(server.url);
  await page.click("#sim-panel summary");
  for (const seed of ["18446744073709551615", "9007199254740993"]) {
    await fill(page, { kind: "lead", contracts: "3NT-S", hands: { W: "KQJ52.T93.K4.862" }, count: 8, seed });
    await runAndWait(page);
    const args = ["lead", "--contract", "3NT-S", "--seed", seed, "--count", "8", "W=KQJ52.T93.K4.862"];
    const native = ddsolve(args);
    assert.equal(native.status, 0, native.refusal);
    assert.equal(await page.textContent("#sim-command"), "ddsolve " + args.join(" "));
    assert.equal(await page.isHidden("#sim-error"), true);
    assert.deepEqual(await rowsOf(page), native.lines.slice(0, -1).map((l) => [label(l.card), l.tricks.toFixed(2), `${(100 * l.set).toFixed(1)}%`, l.se.toFixed(3)]));
  }
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a contract comparison shows ddsolve simulate's odds, averages and trick counts", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(server.url);
  await page.click("#sim-panel summary");
  await fill(page, { kind: "simulate", contracts: "4H-N, 3NT-NS", hands: { N: "AKQ2.K43.J92.A87" }, points: { S: "8-10" }, count: 30, seed: 4 });
  await runAndWait(page);
  const native = ddsolve(["simulate", "--contract", "4H-N", "--contract", "3NT-NS", "--seed", "4", "--count", "30", "N=AKQ2.K43.J92.A87", "hcp:S=8-10"]);
  assert.equal(native.status, 0, native.refusal);
  const [summary] = native.lines;
  assert.deepEqual(await rowsOf(page), summary.contracts.map((c) => [c.contract, `${(100 * c.make).toFixed(1)}%`, c.score.toFixed(1)]));
  const averages = await page.$$eval("#sim-averages tbody tr", (rows) => rows.map((r) => [...r.cells].slice(1).map((c) => c.textContent)));
  assert.deepEqual(averages, ["N", "E", "S", "W"].map((seat) => ["S", "H", "D", "C", "NT"].map((s) => summary.tricks[seat][s].average.toFixed(2))));
  // North's hearts: the chart's bars are simulate's counts.
  assert.deepEqual((await bars(page)).map((b) => b.deals), summary.tricks.N.H.counts);
  assert.deepEqual((await bars(page)).filter((b) => b.good).map((b) => b.tricks), [10, 11, 12, 13]);
  // A side's contract: whichever partner takes more.
  await page.click('#sim-table tr[data-contract="3NT-NS"] button');
  const runs = spawnSync(DDSOLVE, ["simulate", "--deals", "--seed", "4", "--count", "30", "N=AKQ2.K43.J92.A87", "hcp:S=8-10"], { encoding: "utf8" });
  const counts = new Array(14).fill(0);
  for (const line of runs.stdout.trim().split("\n").slice(0, -1)) {
    const { tricks } = JSON.parse(line);
    counts[Math.max(tricks.N.NT, tricks.S.NT)]++;
  }
  assert.deepEqual((await bars(page)).map((b) => b.deals), counts);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("the panel says what ddsolve refuses, stops on Cancel, and takes a lead problem from the board", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(`${server.url}#deal=N:AKQ2.K83.T96.A54+J76.QJ4.AK2.J832+T95.A72.QJ83.K76+843.T965.754.QT9&strain=h&leader=w&contract=4h&vul=ns`);
  await page.click("#sim-panel summary");
  for (const [form, args] of [
    [{ kind: "lead", contracts: "3NT-S", hands: { W: "AKQ2.K43.J92" }, count: 5, seed: 1 }, ["lead", "--contract", "3NT-S", "W=AKQ2.K43.J92"]],
    [{ kind: "lead", contracts: "3NT-S", hands: { E: "AKQ2.K43.J92.A87" }, count: 5, seed: 1 }, ["lead", "--contract", "3NT-S", "E=AKQ2.K43.J92.A87"]],
    [{ kind: "simulate", contracts: "9H-N", count: 5, seed: 1 }, ["simulate", "--contract", "9H-N"]],
    [{ kind: "simulate", contracts: "4H-N", points: { N: "25+", S: "25+" }, count: 5, seed: 1 }, ["simulate", "--contract", "4H-N", "hcp:N=25+", "hcp:S=25+"]],
    // One above 2^64-1, refused as typed (a number would round it to 2^64 exactly).
    [{ kind: "lead", contracts: "3NT-S", hands: { W: "KQJ52.T93.K4.862" }, count: 5, seed: "18446744073709551617" }, ["lead", "--contract", "3NT-S", "--seed", "18446744073709551617", "W=KQJ52.T93.K4.862"]],
  ]) {
    await fill(page, form);
    await runAndWait(page);
    const native = ddsolve(args);
    assert.equal(native.status, 2, args.join(" "));
    assert.equal(await page.textContent("#sim-error"), native.refusal.replace(/^ddsolve \w+: /, ""));
    assert.equal(await page.isHidden("#sim-results"), true);
    assert.ok((await page.textContent("#sim-command")).includes(` --seed ${form.seed} `));
  }

  // A long run stopped: the buttons come back and the results are those solved.
  await fill(page, { kind: "lead", contracts: "3NT-S", hands: { W: "AKQ2.K43.J92.A87" }, count: 5000, seed: 2 });
  await page.click("#sim-run");
  await page.waitForFunction(() => Number(document.querySelector("#sim-progress").value) > 0);
  await page.click("#sim-cancel");
  await page.waitForFunction(() => !document.querySelector("#sim-run").disabled);
  assert.match(await page.textContent("#sim-status"), /^Stopped: the results are of the \d+ deals solved\.$/);
  const solved = Number(/(\d+) deals solved/.exec(await page.textContent("#sim-status"))[1]);
  assert.ok(solved > 0 && solved < 5000, `${solved} deals`);
  assert.equal(await page.isHidden("#sim-error"), true);

  // The board's 4H by South (West leads): the contract, the vulnerability and West's hand.
  await page.click("#sim-from-board");
  assert.deepEqual(
    await page.evaluate(() => ["sim-contracts", "sim-vul", "sim-hand-N", "sim-hand-W"].map((id) => document.getElementById(id).value)),
    ["4H-S", "NS", "", "843.T965.754.QT9"],
  );
  assert.equal(await page.isChecked('input[name="sim-kind"][value="lead"]'), true);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("on a phone the panel and its results fit the width: a wide results table scrolls in its own box", { timeout: 3 * SLOW }, async () => {
  // The lead problem's table (six columns, a long caption) is the widest.
  const forms = [
    { kind: "lead", contracts: "3NT-S", vul: "NS", hands: { W: "KQJ52.T93.K4.862" }, points: { S: "15-17" }, count: 12, seed: 1 },
    { kind: "simulate", contracts: "4H-N 3NT-NS 4S-S", hands: { N: "AKQ2.K43.J92.A87" }, count: 8, seed: 1 },
  ];
  for (const width of [390, 320]) {
    const page = await newPage({ width, height: 844 });
    await page.goto(server.url);
    await page.click("#sim-panel summary");
    for (const form of forms) {
      await fill(page, form);
      await runAndWait(page);
      assert.equal(await page.isHidden("#sim-results"), false);
      const sizes = await page.evaluate(() => ({
        page: document.documentElement.scrollWidth,
        tables: [...document.querySelectorAll(".sim-table-box")].filter((b) => b.offsetParent).map((b) => b.getBoundingClientRect().right),
      }));
      assert.ok(sizes.page <= width, `${form.kind} at ${width} px: the page is ${sizes.page} px wide`);
      assert.ok(sizes.tables.length > 0 && sizes.tables.every((right) => right <= width), `${form.kind} at ${width} px: ${sizes.tables}`);
      if (process.env.WEB_SCREENSHOT && width === 390) await page.locator("#sim-results").screenshot({ path: process.env.WEB_SCREENSHOT.replace(/\.png$/, `-sim-${form.kind}-phone.png`) });
      // Every Chart button can be scrolled to and clicked.
      const last = page.locator("#sim-table tbody tr:last-child button.sim-show");
      await last.scrollIntoViewIfNeeded();
      await last.click();
    }
    assert.deepEqual(page.scriptErrors, []);
    await page.close();
  }
});
