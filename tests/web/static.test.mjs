// The page as a static site (scripts/static-site) on a plain file server, no
// CGI behind it: figures, table, par, replay and what-if all answered by the
// engine in the browser, checked against the specified solver and ddsolve.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { FULL, SLOW, assertShowsCgiAnswer, dealOfBody, ddsolveTable, newPage, shareLink, shown } from "./harness.mjs";
import { serveFolder } from "./static_server.mjs";

const SITE = resolve(process.env.STATIC_SITE || join(process.cwd(), "../../build-web/site"));
let site;

before(async () => {
  assert.ok(existsSync(join(SITE, "engine/worker.js")), `no static site at ${SITE} (run scripts/test-web, or set STATIC_SITE)`);
  site = await serveFolder(SITE);
});

after(async () => {
  await site?.close();
});

// A page that would notice any question sent to a server.
async function staticPage(viewport) {
  const page = await newPage(viewport, { engine: "auto" });
  page.sent = [];
  page.on("request", (r) => {
    if (/cgi-bin/.test(r.url())) page.sent.push(r.url());
  });
  return page;
}

// The request body of a deal from North, nothing played yet.
function bodyOf(pbn, strain, mover) {
  const digits = new Array(52).fill(0);
  pbn.slice(2).split(" ").forEach((hand, seat) =>
    hand.split(".").forEach((holding, suit) => {
      for (const r of holding) digits[suit * 13 + "AKQJT98765432".indexOf(r)] = seat + 1;
    }),
  );
  return `xx${strain}${mover}${digits.join("")}`;
}

const playShown = (page) => page.evaluate(() => new URLSearchParams(location.hash.slice(1)).get("play"));

const figuresShown = (page) => page.waitForSelector("#report:not([hidden])");

test("the static site solves in the browser: figures, table and par as the native programs give them", { timeout: 3 * SLOW }, async () => {
  const page = await staticPage();
  await page.goto(shareLink(site.url, FULL));
  await figuresShown(page);
  assertShowsCgiAnswer(await shown(page), FULL);
  assert.match(await page.textContent("#stats"), /in this browser/);
  await page.waitForSelector("#dd-table tbody tr");
  const expected = ddsolveTable(`[Deal "${dealOfBody(FULL).pbn}"]\n`);
  const cells = await page.$$eval("#dd-table button.dd-cell", (bs) => bs.map((b) => [b.dataset.seat, b.dataset.strain, Number(b.textContent)]));
  assert.equal(cells.length, 20);
  for (const [seat, strain, n] of cells) assert.equal(n, expected.tricks[seat][strain === "N" ? "NT" : strain], `${seat} ${strain}`);
  assert.match(await page.textContent("#par"), /^Par: /);
  assert.deepEqual(page.sent, []);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("on the static site a hand is played, stepped back and forward, and changed by what-if", { timeout: 3 * SLOW }, async () => {
  const page = await staticPage();
  await page.goto(shareLink(site.url, FULL));
  await figuresShown(page);
  const bodies = [];
  for (let i = 0; i < 5; i++) {
    const card = (await shown(page)).suggested[0];
    await page.click(`.seat button.card[data-card="${card}"]`);
    await figuresShown(page);
    bodies.push(await playShown(page));
  }
  await page.click("#trick-back");
  await figuresShown(page);
  assert.equal(await playShown(page), bodies[3], "back to the start of the fifth card's trick");
  await page.keyboard.press("End");
  assert.equal(await playShown(page), bodies[4]);
  await page.click("#restart");
  await figuresShown(page);
  assertShowsCgiAnswer(await shown(page), FULL);
  await page.click("#what-if");
  const [x] = await page.$$eval("#seat-0 button.card", (bs) => bs.map((b) => b.dataset.card));
  const [y] = await page.$$eval("#seat-2 button.card", (bs) => bs.map((b) => b.dataset.card));
  await page.click(`#seat-0 button[data-card="${x}"]`);
  await page.click(`#seat-2 button[data-card="${y}"]`);
  await page.waitForSelector("#original-deal:not([hidden])");
  await figuresShown(page);
  const deal = new URLSearchParams(await page.evaluate(() => location.hash.slice(1))).get("deal");
  assert.notEqual(deal, dealOfBody(FULL).pbn);
  assertShowsCgiAnswer(await shown(page), bodyOf(deal, FULL[2], FULL[3]));
  await page.click("#original-deal");
  await figuresShown(page);
  assertShowsCgiAnswer(await shown(page), FULL);
  assert.deepEqual(page.sent, []);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a saved copy of the site works from the disk, offline", { timeout: 2 * SLOW }, async () => {
  const page = await staticPage();
  await page.route("http*://**", (route) => route.abort("internetdisconnected"));
  await page.goto(`file://${join(SITE, "index.html")}#${shareLink("", FULL).slice(1)}`);
  await figuresShown(page);
  assertShowsCgiAnswer(await shown(page), FULL);
  await page.waitForSelector("#dd-table tbody tr");
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});
