// Browser tests of links and messages: a link that cannot be read, the parts
// of one that are left out, long links and names, a cancelled table, the
// board's own settings beside the figures, the keyboard, and deals short of
// a card.
import { test } from "node:test";
import assert from "node:assert/strict";
import { FULL, SLOW, base, dealOfBody, newPage, shareLink, shown, solvedBy } from "./harness.mjs";

const DEAL = dealOfBody(FULL).pbn;

test("a link that cannot be read stays in the address bar beside the reason, and nothing is solved", { timeout: SLOW }, async () => {
  const page = await newPage();
  for (const [hash, reason] of [["deal=N:XYZ...+-+-+-&strain=n", /"X" in North's spades is not a card/], ["deal=N:AK...&strain=q", /four hands/], ["strain=n", /holds no deal/]]) {
    const link = `${base}#${hash}`;
    await page.goto(link);
    await page.waitForTimeout(300);
    assert.match(await page.textContent("#deal-message"), new RegExp("This link could not be read: .*" + reason.source));
    assert.equal(page.url(), link, "the address is kept");
    assert.equal(await page.locator(".seat .card").count(), 0);
    assert.match(await page.textContent("#status"), /Nothing is solved/);
  }
  assert.deepEqual(page.asked, []);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("parts of a link that are left out are named; a long board name is cut and the page keeps its width", { timeout: 2 * SLOW }, async () => {
  const page = await newPage({ width: 1366, height: 900 });
  await solvedBy(page, () => page.goto(`${shareLink(base, FULL)}&contract=9zz&dealer=q&vul=some`));
  const message = await page.textContent("#deal-message");
  assert.match(message, /contract "9zz" in the link is not a contract .* left out/);
  assert.match(message, /dealer "q" in the link is not a seat/);
  assert.match(message, /vulnerability "some" in the link/);
  assert.equal(await page.textContent("#result-line").then((t) => /by/.test(t)), false, "no contract is made up");
  // The same cards: their answer is remembered and shown at once.
  await page.goto(`${shareLink(base, FULL)}&board=${"7".repeat(3000)}`);
  await page.waitForSelector("#report:not([hidden])");
  assert.match(await page.textContent("#deal-message"), /board name in the link is cut to its first 20 characters/);
  assert.equal(await page.inputValue("#board-number"), "7".repeat(20));
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 1366);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a hand viewer link longer than 8 KB opens", { timeout: SLOW }, async () => {
  const lin = "md|4SKQ9HAJ6DQJT5CK54,S7542H974DK82CJ72,SA8HKQ32DA763CQT9,|ah|Board 3|" + `nt|${"a long comment ".repeat(700)}|` + "pc|C2|";
  const link = `${base}?lin=${encodeURIComponent(lin)}`;
  assert.ok(link.length > 9000);
  const page = await newPage();
  const response = await page.goto(link);
  assert.equal(response.status(), 200);
  await page.waitForSelector("#report:not([hidden])");
  assert.equal(await page.inputValue("#board-number"), "3");
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("after Cancel the table says it was cancelled, and Solve asks for both", { timeout: 2 * SLOW }, async () => {
  const page = await newPage();
  await page.route("**/cgi-bin/answer.cgi", async (route) => {
    await new Promise((r) => setTimeout(r, 1500));
    await route.continue().catch(() => {});
  });
  await page.goto(shareLink(base, FULL));
  await page.waitForSelector("#cancel:not([hidden])");
  await page.keyboard.press("Escape");
  assert.match(await page.textContent("#status"), /Cancelled/);
  await page.waitForTimeout(2000);
  assert.match(await page.textContent("#dd-note"), /Cancelled: Solve asks for the table too/);
  await page.unrouteAll({ behavior: "ignoreErrors" });
  await solvedBy(page, () => page.click("#solve"));
  await page.waitForSelector("#dd-table tbody tr");
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("board number, dealer and vulnerability keep the figures shown and ask nothing about the cards", { timeout: 2 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  const before = await shown(page);
  const asked = page.asked.length;
  await page.fill("#board-number", "7");
  await page.press("#board-number", "Enter");
  await page.selectOption("#dealer", "2");
  await page.selectOption("#vul", "1");
  await page.waitForTimeout(300);
  assert.equal(page.asked.length, asked, "no new question about the cards");
  assert.deepEqual((await shown(page)).line3, before.line3);
  assert.equal(await page.isVisible("#report"), true);
  assert.match(await page.textContent("#contract"), /Board 7.*Dealer South, vul\. N-S/s);
  // Par depends on them: the table is asked again and shown.
  await page.waitForSelector("#dd-table tbody tr");
  assert.match(page.url(), /board=7&dealer=s&vul=ns/);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("keyboard: undo and redo keep the focus on a card, the focus ring is not the suggested card's mark, and a table cell of one trick says 'trick'", { timeout: 2 * SLOW }, async () => {
  const page = await newPage();
  const deal = "N:AKQJT98.AKQ.AK2. 65432.JT9.QJT9.K 7.87654.8765.AQJ .32.43.T98765432";
  await solvedBy(page, () => page.goto(`${base}#deal=${deal.replace(/ /g, "+")}&strain=n&leader=e`));
  await page.waitForSelector("#dd-table tbody tr");
  const labels = await page.$$eval("#dd-table button.dd-cell", (bs) => bs.map((b) => b.getAttribute("aria-label")));
  assert.ok(labels.includes("West declares spades: 1 trick"), labels.join("; "));
  for (const label of labels) {
    const n = Number(/: (\d+) tricks?$/.exec(label)[1]);
    assert.equal(label.endsWith(n === 1 ? " trick" : " tricks"), true, label);
  }
  const view = await shown(page);
  // Undo and redo from the keyboard while a card has the focus: the focus stays on a card.
  await page.focus(`.seat button.card[data-card="${view.suggested[0]}"]`);
  await solvedBy(page, () => page.keyboard.press("Enter"));
  for (const key of ["Control+z", "Control+y"]) {
    await page.keyboard.press(key);
    await page.waitForSelector("#report:not([hidden])");
    assert.equal(await page.evaluate(() => document.activeElement.matches(".seat button.card")), true, `focus on a card after ${key}`);
  }
  await page.keyboard.press("Control+z");
  await page.waitForSelector("#report:not([hidden])");
  const other = [...view.figures.keys()].find((c) => c !== view.suggested[0]);
  await page.focus(`.seat button.card[data-card="${other}"]`);
  const ring = (card) =>
    page.$eval(`.seat button.card[data-card="${card}"]`, (b) => {
      const s = getComputedStyle(b);
      return { outline: `${s.outlineStyle} ${s.outlineColor}`, border: s.borderTopColor, mark: getComputedStyle(b, "::before").content };
    });
  const focused = await ring(other);
  const suggested = await ring(view.suggested[0]);
  assert.notEqual(focused.outline, suggested.outline, "the focus ring and the suggested card differ");
  assert.match(suggested.mark, /\u2605/);
  assert.doesNotMatch(focused.mark, /\u2605/);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a deal short of a card names it; a hand given as '-' holds the rest", { timeout: SLOW }, async () => {
  const page = await newPage();
  await page.goto(base);
  const hands = DEAL.slice(2).split(" ");
  // West without the lowest card of the last suit West holds.
  const west = hands[3].split(".");
  const suit = west.map((h) => h.length > 0).lastIndexOf(true);
  const rank = west[suit].slice(-1);
  west[suit] = west[suit].slice(0, -1);
  await page.fill("#pbn", `N:${hands[0]} ${hands[1]} ${hands[2]} ${west.join(".")}`);
  await page.click("#load-pbn");
  const name = "\u2660\u2665\u2666\u2663"[suit] + (rank === "T" ? "10" : rank);
  assert.equal(await page.textContent("#deal-message"), `Every hand needs the same number of cards (N 13, E 13, S 13, W 12). ${name} is in no hand.`);
  await page.fill("#pbn", `N:${hands[0]} ${hands[1]} ${hands[2]} -`);
  const body = await solvedBy(page, () => page.click("#load-pbn"));
  assert.equal(await page.inputValue("#pbn"), DEAL);
  assert.equal(body.slice(4), FULL.slice(4));
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});
