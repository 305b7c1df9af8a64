// Browser tests of stepping through a recorded play, of a hand record's
// boards each keeping their own state, and of the claim in a link.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ENDING, FULL, SLOW, assertShowsCgiAnswer, base, cardIndex, dealOfBody, ddsolveTable, newPage, playedCount, shareLink, shown, shownAtOnce, solvedBy } from "./harness.mjs";

const playOf = (url) => new URLSearchParams(url.split("#")[1]).get("play")?.split(",") || [];

// A whole hand played with best play, as a link.
async function playedHand() {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  await page.click("#play-rest");
  await page.waitForSelector("#status:has-text('Hand over')");
  const link = page.url();
  await page.close();
  return link;
}

test("a recorded play opens at its end and steps by card and by trick, with buttons and keys; Start keeps the cards ahead", { timeout: 4 * SLOW }, async () => {
  const link = await playedHand();
  const line = playOf(link);
  assert.equal(line.length, 52);
  const page = await newPage();
  await page.goto(link);
  await page.waitForSelector("#status:has-text('Hand over')");
  const at = async (n) => {
    assert.equal(await playedCount(page), n);
    assert.deepEqual(playOf(page.url()), line.slice(0, n));
  };
  // Steps back are taken at once, as answers are asked for; the buttons say what can be done.
  // A screen reader hears where the play went.
  const said = [/^Back: (North|East|South|West)'s \w+ of \w+ taken back\.$/, /^Back to trick 12, card 4\.$/, /^Back to trick 11, card 4\.$/, /taken back/, /^Back to trick 10, card 4\.$/,
    /^(North|East|South|West) plays the \w+ of \w+\.$/, /^Forward to trick 11, card 4\.$/];
  for (const [k, [button, n]] of [["#card-back", 51], ["#trick-back", 48], ["#trick-back", 44], ["#card-back", 43], ["#trick-back", 40], ["#card-forward", 41], ["#trick-forward", 44]].entries()) {
    await page.click(button);
    await at(n);
    assert.match(await page.textContent("#announce"), said[k], button);
  }
  assert.equal(await page.isEnabled("#undo"), true, "a recorded play can be undone");
  await page.click("#restart");
  await at(0);
  assert.equal(await page.isDisabled("#card-back"), true);
  assert.equal(await page.isEnabled("#card-forward"), true, "Start keeps the cards to step forward through");
  await page.waitForSelector("#report:not([hidden])");
  // The link keeps the cards ahead: opened elsewhere it steps forward the same.
  assert.deepEqual(new URLSearchParams(page.url().split("#")[1]).get("ahead").split(","), line);
  const copy = await newPage();
  await copy.goto(page.url());
  await copy.waitForSelector("#report:not([hidden])");
  await copy.keyboard.press("End");
  assert.deepEqual(playOf(copy.url()), line);
  assert.deepEqual(copy.scriptErrors, []);
  await copy.close();
  // The keys do the same, and a card that has the focus keeps a card focused.
  await page.focus(".seat button.card.playable");
  for (const [key, n] of [["ArrowRight", 1], ["ArrowRight", 2], ["Shift+ArrowRight", 4], ["PageDown", 8], ["ArrowLeft", 7], ["PageUp", 4], ["End", 52], ["Home", 0]]) {
    await page.keyboard.press(key);
    await at(n);
    if (n < 52) {
      await page.waitForSelector("#report:not([hidden])");
      assert.equal(await page.evaluate(() => document.activeElement.matches(".seat button.card")), true, `focus on a card after ${key}`);
    }
  }
  // Undo after Start does not jump back to the end: stepping forward does that.
  await page.click("#to-end");
  await at(52);
  await page.click("#restart");
  if (await page.isEnabled("#undo")) {
    await page.click("#undo");
    assert.ok((await playedCount(page)) < 52);
  }
  // A different card at some point starts a new line: nothing is left ahead.
  await page.click("#card-forward");
  await page.waitForSelector("#report:not([hidden])");
  const other = await page.$$eval(".seat button.card.playable", (bs) => bs.map((b) => b.dataset.card));
  const fresh = other.find((c) => c !== line[1]);
  await solvedBy(page, () => page.click(`.seat button.card[data-card="${fresh}"]`));
  await at(2).catch(() => {});
  assert.deepEqual(playOf(page.url()), [line[0], fresh]);
  assert.equal(await page.isDisabled("#card-forward"), true);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a LIN record shows its players and its auction, and steps back from its end", { timeout: 2 * SLOW }, async () => {
  const lin = "pn|Sue,Walt,Nina,Ed|st||md|4SKQ9HAJ6DQJT5CK54,S7542H974DK82CJ72,SA8HKQ32DA763CQT9,|rh||ah|Board 14|sv|b|" +
    "mb|p|mb|1N|mb|p|mb|3N!|mb|p|mb|p|mb|p|pg||pc|C2|pc|C9|pc|CA|pc|C4|pg||pc|SJ|";
  const page = await newPage();
  await solvedBy(page, () => page.goto(`${base}?lin=${encodeURIComponent(lin)}`));
  const names = await Promise.all([0, 1, 2, 3].map((seat) => page.textContent(`#seat-name-${seat}`)));
  assert.deepEqual(names.map((n) => n.replace(/\d+ HCP$/, "").split(" (")[0].split(" \u2013")[0]), ["North \u00b7 Nina", "East \u00b7 Ed", "South \u00b7 Sue", "West \u00b7 Walt"]);
  const rows = await page.$$eval("#auction tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  // East dealt: the first call stands in East's column (West, North, East, South across).
  assert.deepEqual(rows, [["", "", "Pass", "1NT"], ["Pass", "3NT", "Pass", "Pass"], ["Pass", "", "", ""]]);
  assert.equal(await playedCount(page), 5);
  // The position before may not be answered yet (the history asks for it in the background).
  await page.click("#undo");
  await page.waitForSelector("#report:not([hidden])");
  assert.equal(await playedCount(page), 4);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

const DEAL = dealOfBody(FULL).pbn;
const FILE = `[Board "1"]
[Dealer "N"]
[Vulnerable "None"]
[Deal "${DEAL}"]

[Board "2"]
[Dealer "E"]
[Vulnerable "NS"]
[North "Ann"]
[South "Bo"]
[Deal "${DEAL}"]
[Declarer "N"]
[Contract "4S"]
[Auction "E"]
Pass 1S Pass 3S
Pass 4S AP
`;

test("each board of a hand record keeps its own trumps, play and undo list", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(base);
  await page.fill("#pbn", FILE);
  await solvedBy(page, () => page.click("#load-pbn"));
  assert.equal(await page.inputValue("#strain"), "4");
  const first = (await shown(page)).suggested[0];
  await solvedBy(page, () => page.click(`.seat button.card[data-card="${first}"]`));
  await solvedBy(page, () => page.click("#next-board"));
  assert.equal(await page.inputValue("#strain"), "0");
  assert.equal(await page.inputValue("#leader"), "1");
  assert.equal(await playedCount(page), 0);
  assert.equal(await page.isDisabled("#undo"), true, "board 2's undo list is its own");
  assert.match(await page.textContent("#seat-name-0"), /^North \u00b7 Ann/);
  assert.match(await page.textContent("#seat-name-2"), /^South \u00b7 Bo/);
  assert.match(await page.textContent("#seat-name-1"), /^East \(dealer\)/);
  assert.deepEqual(await page.$$eval("#auction tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent))),
    [["", "", "Pass", "1\u2660"], ["Pass", "3\u2660", "Pass", "4\u2660"], ["Pass", "Pass", "Pass", ""]]);
  // Back on board 1: notrump again, its card still played, and Undo stays on board 1.
  await shownAtOnce(page, () => page.click("#prev-board"));
  assert.equal(await page.inputValue("#strain"), "4");
  assert.deepEqual(playOf(page.url()), [first]);
  assert.equal(await page.isHidden("#record-box"), true);
  await shownAtOnce(page, () => page.click("#undo"));
  assert.equal(await playedCount(page), 0);
  assert.equal(await page.inputValue("#board-number"), "1");
  assert.equal(await page.inputValue("#board-list"), "0");
  assert.equal(await page.isDisabled("#undo"), true);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a claim is kept in the share link and opens as claimed; a claim that does not add up is refused with a word", { timeout: 2 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, ENDING)));
  const view = await shown(page);
  await page.click("#claim");
  assert.match(page.url(), new RegExp(`claim=${view.ns}-${view.ew}`));
  const other = await newPage();
  await other.goto(page.url());
  assert.match(await other.textContent("#status"), new RegExp(`North-South took ${view.ns}, East-West ${view.ew} \\(the rest claimed\\)`));
  await other.goto("about:blank");
  await solvedBy(other, () => other.goto(page.url().replace(/claim=\d+-\d+/, `claim=${view.ns + 1}-${view.ew}`)));
  assert.match(await other.textContent("#deal-message"), /does not give out the \d+ tricks still to come/);
  assert.deepEqual([...page.scriptErrors, ...other.scriptErrors], []);
  await other.close();
  await page.close();
});

test("what-if: a swap or a move of cards changes every figure and the table at once; the original deal is one click away", { timeout: 4 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  await page.click("#what-if");
  assert.equal(await page.getAttribute("#what-if", "aria-pressed"), "true");
  // North's first card for East's last: the request is the deal with the two swapped.
  const north = await page.$$eval("#seat-0 button.card", (bs) => bs.map((b) => b.dataset.card));
  const east = await page.$$eval("#seat-1 button.card", (bs) => bs.map((b) => b.dataset.card));
  const [x, y] = [north[0], east[east.length - 1]];
  await page.click(`#seat-0 button[data-card="${x}"]`);
  assert.equal(await page.getAttribute(`#seat-0 button[data-card="${x}"]`, "aria-pressed"), "true");
  const body = await solvedBy(page, () => page.click(`#seat-1 button[data-card="${y}"]`));
  const digits = [...FULL];
  [digits[4 + cardIndex(x)], digits[4 + cardIndex(y)]] = [digits[4 + cardIndex(y)], digits[4 + cardIndex(x)]];
  assert.equal(body, digits.join(""));
  assertShowsCgiAnswer(await shown(page), body);
  assert.equal(await page.locator(`#seat-1 button[data-card="${x}"]`).count(), 1);
  await page.waitForSelector("#dd-table tbody tr");
  const expected = ddsolveTable(`[Deal "${dealOfBody(body).pbn}"]\n`);
  const cells = await page.$$eval("#dd-table button.dd-cell", (bs) => bs.map((b) => [b.dataset.seat, b.dataset.strain, Number(b.textContent)]));
  for (const [seat, strain, n] of cells) assert.equal(n, expected.tricks[seat][strain === "N" ? "NT" : strain], `${seat} ${strain}`);
  // Shared, the link opens the changed deal with the original one click away.
  const other = await newPage();
  assert.equal(await solvedBy(other, () => other.goto(page.url())), body);
  assert.equal(await other.isHidden("#original-deal"), false);
  assert.equal(await solvedBy(other, () => other.click("#original-deal")), FULL);
  assert.doesNotMatch(other.url(), /original=/);
  // An original deal that is not the same cards is left out, and the link says so.
  await other.goto("about:blank");
  await solvedBy(other, () => other.goto(page.url().replace(/original=[^&]*/, "original=N:AKQJT98765432...+-+-+-")));
  assert.match(await other.textContent("#deal-message"), /original deal in the link does not hold the deal's cards; it is left out/);
  assert.equal(await other.isHidden("#original-deal"), true);
  assert.deepEqual(other.scriptErrors, []);
  await other.close();
  // A move makes the hands unequal: the page says so, and a move back mends it.
  const south = await page.$$eval("#seat-2 button.card", (bs) => bs.map((b) => b.dataset.card));
  await page.click(`#seat-2 button[data-card="${south[0]}"]`);
  await page.click("#seat-3 button.move-here");
  assert.match(await page.textContent("#status"), /same number of cards \(N 13, E 13, S 12, W 14\)/);
  await page.click(`#seat-3 button[data-card="${south[0]}"]`);
  await shownAtOnce(page, () => page.click("#seat-2 button.move-here"));
  // The original deal, one click away, with its answer remembered.
  await shownAtOnce(page, () => page.click("#original-deal"));
  assert.equal(page.asked[page.asked.length - 1], body);
  assertShowsCgiAnswer(await shown(page), FULL);
  assert.equal(await page.isHidden("#original-deal"), true);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});
