// Browser tests of what the player chooses to see: each hand's points, the
// figures as total tricks or against the contract, the defenders' hands
// hidden to play as declarer, and another seat at the bottom of the table.
import { test } from "node:test";
import assert from "node:assert/strict";
import { FULL, SLOW, base, dealOfBody, newPage, playedCount, shareLink, shown, solvedBy } from "./harness.mjs";

// FULL: North leads, notrump; with 3NT the declarer is West.
const contractLink = () => `${shareLink(base, FULL)}&contract=3n`;

test("each hand shows its high-card points", { timeout: SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  const hands = dealOfBody(FULL).pbn.slice(2).split(" ");
  const points = (hand) => [...hand].reduce((n, c) => n + ({ A: 4, K: 3, Q: 2, J: 1 }[c] || 0), 0);
  for (let seat = 0; seat < 4; seat++) {
    assert.equal(await page.textContent(`#seat-name-${seat} .points`), `${points(hands[seat])} HCP`);
  }
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("figures as total tricks or over and under the contract follow the tricks taken", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  let body = await solvedBy(page, () => page.goto(contractLink()));
  // One trick with best cards, so that tricks have been taken.
  for (let i = 0; i < 4; i++) {
    const card = (await shown(page)).suggested[0];
    body = await solvedBy(page, () => page.click(`.seat button.card[data-card="${card}"]`));
  }
  const view = await shown(page);
  const side = Number(body[3]) % 2;
  const badges = () => page.$$eval(".seat button.card .badge", (bs) => Object.fromEntries(bs.map((b) => [b.closest("button").dataset.card, b.textContent])));
  await page.selectOption("#figure-mode", "total");
  for (const [card, text] of Object.entries(await badges())) assert.equal(Number(text), view.taken[side] + view.figures.get(card), card);
  assert.match(await page.textContent("#legend"), /in all/);
  await page.selectOption("#figure-mode", "contract");
  // West declares: East-West need 9.
  const left = view.ns + view.ew;
  for (const [card, text] of Object.entries(await badges())) {
    const declarerTricks = side === 1 ? view.taken[1] + view.figures.get(card) : view.taken[1] + left - view.figures.get(card);
    const over = declarerTricks - 9;
    assert.equal(text, over === 0 ? "=" : over > 0 ? `+${over}` : `\u2212${-over}`, card);
  }
  const label = await page.getAttribute(`.seat button.card[data-card="${view.suggested[0]}"]`, "aria-label");
  assert.match(label, /; 3NT (made exactly|made with \d over|down \d+)$/);
  await page.selectOption("#figure-mode", "rest");
  assert.deepEqual((await shown(page)).figures, view.figures);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("playing as declarer: the defenders' hands are hidden and the defence plays its best cards", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(contractLink()));
  const lead = (await shown(page)).suggested[0];
  await page.check("#hide-defenders");
  assert.equal(await page.locator("#seat-0 .card").count(), 0);
  assert.equal(await page.locator("#seat-2 .card").count(), 0);
  assert.match(await page.textContent("#seat-0"), /13 cards, hidden/);
  assert.ok((await page.locator("#seat-1 .card").count()) > 0, "declarer's side stays open");
  // North, a defender, leads its best card by itself; East is to play.
  await page.waitForFunction(() => /play=/.test(location.hash));
  assert.match(page.url(), new RegExp(`play=${lead}(&|$)`));
  await page.waitForSelector("#report:not([hidden])");
  const east = (await shown(page)).suggested[0];
  await page.click(`#seat-1 button[data-card="${east}"]`);
  // South follows for the defence.
  await page.waitForFunction(() => (new URLSearchParams(location.hash.slice(1)).get("play") || "").split(",").length === 3);
  // Stepping back does not make the defence play again.
  await page.click("#card-back");
  await page.waitForTimeout(900);
  assert.equal(await playedCount(page), 2);
  await page.uncheck("#hide-defenders");
  assert.ok((await page.locator("#seat-0 .card").count()) > 0);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("another seat at the bottom turns the whole table, the trick and the compass", { timeout: 2 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  const card = (await shown(page)).suggested[0];
  await solvedBy(page, () => page.click(`#seat-0 button[data-card="${card}"]`));
  await page.selectOption("#bottom-seat", "3");
  const box = (id) => page.locator(id).boundingBox();
  const [n, e, s, w] = await Promise.all([0, 1, 2, 3].map((seat) => box(`#seat-${seat}`)));
  // West at the bottom: East on top, North on the left, South on the right.
  assert.ok(e.y + e.height <= n.y && n.y + n.height <= w.y, "East above North above West");
  assert.ok(n.x + n.width <= e.x + 1 && e.x + e.width <= s.x + 1, "North left, South right");
  const [slot, table] = [await box(`#trick-0 [data-card="${card}"]`), await box("#trick")];
  assert.ok(slot.x < table.x + table.width / 3, "North's card on the left of the trick");
  assert.equal(await page.textContent("#compass"), "EN\u00a0\u00a0\u00a0SW");
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});
