// Browser tests of the solver page: the real lighttpd serving web/, the
// engine endpoint and the specified solver's CGI, driven through headless
// Chromium (see harness.mjs). What the page shows is checked against the
// specified solver's own answer for the same request, against `ddsolve table`
// and against independently known results.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { request as httpRequest } from "node:http";
import {
  SLOW,
  SEATS,
  cardIndex,
  known,
  knownRow,
  benchDeals,
  FULL,
  ENDING,
  dealOfBody,
  shareLink,
  askCgi,
  ddsolveTable,
  duplicateScore,
  server,
  base,
  newPage,
  solvedBy,
  shownAtOnce,
  shown,
  assertShowsCgiAnswer,
  mover,
  playedCount,
} from "./harness.mjs";

// ---- the deal, solving and the figures ----

test("a pasted deal is solved as pasted, even with Solve, and shown as the solver answers it", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(base);
  await page.selectOption("#strain", "4");
  await page.selectOption("#leader", "0");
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
  // Pasted and solved with Solve, not "Use this deal": the pasted deal is the one solved.
  await page.fill("#pbn", dealOfBody(FULL).pbn);
  const body = await solvedBy(page, () => page.click("#solve"));
  assert.equal(body, FULL);
  assert.equal(await page.isHidden("#deal-message"), true);
  const view = await shown(page);
  const row = knownRow(FULL);
  assert.deepEqual([view.ns, view.ew, view.line3, view.opt], [row.ns, row.ew, row.line3, row.opt]);
  assertShowsCgiAnswer(view, body);
  assert.match(await page.textContent("#stats"), /Answered in \d+\.\d\d s \(search \d+\.\d\d s, [\d,]+ nodes\)/);
  // Each hand sits in its place around the table: N top, W left, E right, S bottom.
  const box = async (seat) => page.locator(`#seat-${seat}`).boundingBox();
  const [n, e, s, w] = await Promise.all([0, 1, 2, 3].map(box));
  assert.ok(n.y + n.height <= w.y && w.y + w.height <= s.y && w.x + w.width <= n.x && n.x + n.width <= e.x);
  if (process.env.WEB_SCREENSHOT) await page.screenshot({ path: process.env.WEB_SCREENSHOT, fullPage: true });
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a refused deal, an empty deal or an empty hand says why and solves nothing", { timeout: 2 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  // A refused paste, then Solve: the message stays, no answer about the previous deal.
  await page.fill("#pbn", "hello world");
  await page.click("#load-pbn");
  const asked = page.asked.length;
  await page.click("#solve");
  await page.waitForTimeout(300);
  assert.equal(page.asked.length, asked, "nothing is asked about the old deal");
  assert.match(await page.textContent("#deal-message"), /A deal starts with the first seat/);
  assert.equal(await page.isHidden("#report"), true);
  assert.equal(await page.locator(".badge").count(), 0);

  // Clear all: the page asks for a deal; the hand is not "over".
  await page.click("#editor summary");
  await page.click("#clear-deal");
  assert.equal(await page.textContent("#status"), "Enter a deal first.");
  await page.click("#solve");
  assert.equal(await page.textContent("#status"), "Enter a deal first.");
  // One empty hand: the reason names the counts.
  for (const [seat, card] of [[0, "as"], [1, "ks"], [2, "qs"]]) {
    await page.check(`input[name="edit-seat"][value="${seat}"]`);
    await page.click(`#picker button[data-card="${card}"]`);
  }
  assert.match(await page.textContent("#status"), /Every hand needs the same number of cards \(N 1, E 1, S 1, W 0\)/);
  assert.doesNotMatch(await page.textContent("#result"), /Hand over/);
  assert.equal(page.asked.length, asked);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("the card picker stops a hand at 13 cards and says so", { timeout: SLOW }, async () => {
  const page = await newPage();
  await page.goto(base);
  await page.click("#editor summary");
  await page.click("#clear-deal");
  await page.check('input[name="edit-seat"][value="2"]');
  for (const card of [..."akqjt98765432"].map((r) => r + "s")) await page.click(`#picker button[data-card="${card}"]`);
  assert.equal(await page.isHidden("#deal-message"), true);
  await page.click('#picker button[data-card="ah"]');
  assert.match(await page.textContent("#deal-message"), /South already has 13 cards/);
  assert.match(await page.textContent("#picker-counts"), /South 13/);
  assert.equal(await page.getAttribute('#picker button[data-card="ah"]', "data-owner"), "");
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("playing best cards moves them to the trick; undo and redo show the answers at once", { timeout: 10 * SLOW }, async () => {
  const page = await newPage();
  const row = knownRow(FULL);
  let body = await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  const bodies = [body];
  // Four best cards make one trick; with best play the final result stays.
  for (let i = 0; i < 4; i++) {
    const prev = await shown(page);
    const seat = mover(body);
    const card = prev.suggested[0];
    body = await solvedBy(page, () => page.click(`#seat-${seat} button[data-card="${card}"]`));
    bodies.push(body);
    const now = await shown(page);
    assert.equal(await page.locator(`.seat button[data-card="${card}"]`).count(), 0, "card left the hand");
    const at = 4 + cardIndex(card);
    if (i < 3) {
      assert.equal(await page.locator(`#trick-${seat} [data-card="${card}"]`).count(), 1, "card is on the table");
      const expected = bodies[i].slice(0, 3) + ((seat + 1) % 4) + bodies[i].slice(4, at) + (seat + 5) + bodies[i].slice(at + 1);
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
  assert.equal(SEATS[mover(body)], winner);
  assert.match(await page.textContent(`#seat-${body[3]} .seat-name`), /to play/);

  // Undo and redo walk through positions already answered: no question, no wait.
  for (let i = 3; i >= 0; i--) await shownAtOnce(page, () => page.click("#undo"));
  const back = await shown(page);
  assert.deepEqual([back.ns, back.ew, back.line3, back.taken, back.table], [row.ns, row.ew, row.line3, [0, 0], []]);
  await shownAtOnce(page, () => page.click("#redo"));
  assertShowsCgiAnswer(await shown(page), bodies[1]);
  await shownAtOnce(page, () => page.click("#redo"));
  await shownAtOnce(page, () => page.click("#restart"));
  assert.equal(await playedCount(page), 0);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a shared link of today's form restores the deal, the trick on the table and the tricks taken", { timeout: 4 * SLOW }, async () => {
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

test("cards clicked into the hands make a deal that is played to the end, the deal and last trick still shown", { timeout: 4 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(base);
  await page.selectOption("#strain", "0");
  await page.selectOption("#leader", "3");
  await page.click("#editor summary");
  await page.click("#clear-deal");
  // Spades are trumps and West leads; North-South take both tricks, one of
  // them with North's trump, whatever West does.
  const hands = { 0: ["2s", "ah"], 1: ["3d", "kh"], 2: ["2d", "3h"], 3: ["kd", "qh"] };
  const seats = Object.entries(hands);
  for (const [seat, cards] of seats) {
    await page.check(`input[name="edit-seat"][value="${seat}"]`);
    for (const card of cards) {
      const last = seat === "3" && card === "qh";
      if (last) await solvedBy(page, () => page.click(`#picker button[data-card="${card}"]`));
      else await page.click(`#picker button[data-card="${card}"]`);
    }
  }
  // A second click takes a card back; a third gives it again (an answer already known).
  await page.click('#picker button[data-card="qh"]');
  assert.match(await page.textContent("#picker-counts"), /West 1$/);
  await shownAtOnce(page, () => page.click('#picker button[data-card="qh"]'));
  assert.equal(await page.inputValue("#pbn"), "N:2.A.. .K.3. .3.2. .Q.K.");
  const digits = new Array(52).fill(0);
  for (const [seat, cards] of seats) for (const c of cards) digits[cardIndex(c)] = Number(seat) + 1;
  let body = "xx03" + digits.join("");
  assert.equal(page.asked[page.asked.length - 1], body);
  assert.equal(assertShowsCgiAnswer(await shown(page), body).ns, 2);

  const playedCards = [];
  for (let left = 8; left > 0; left--) {
    const card = (await shown(page)).suggested[0];
    playedCards.push([mover(body), card]);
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
  // The original deal stays in view, the played cards marked as played.
  for (const [seat, cards] of seats) {
    const gone = await page.$$eval(`#seat-${seat} .card.gone`, (els) => els.map((e) => e.dataset.card).sort());
    assert.deepEqual(gone, [...cards].sort());
  }
  // The last trick says who played what, in playing order.
  const lastTrick = playedCards.slice(4).map(([seat, card]) => `${"NESW"[seat]} ${card}`);
  const shownLast = await page.$$eval("#last-trick .played-by", (els) => els.map((e) => e.textContent));
  const label = (t) => `${t[0]} ${"\u2660\u2665\u2666\u2663"["shdc".indexOf(t[3])]}${t[2] === "t" ? "10" : t[2].toUpperCase()}`;
  assert.deepEqual(shownLast, lastTrick.map(label));
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("changing trumps or the leader mid-play keeps what can be kept, and Undo brings back the rest", { timeout: 4 * SLOW }, async () => {
  const page = await newPage();
  const start = await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  const first = (await shown(page)).suggested[0];
  const second = await solvedBy(page, () => page.click(`#seat-${mover(start)} button[data-card="${first}"]`));
  const reply = (await shown(page)).suggested[0];
  await solvedBy(page, () => page.click(`#seat-${mover(second)} button[data-card="${reply}"]`));
  const linkBefore = page.url();
  // Hearts instead of notrump: the two cards can still be played.
  await solvedBy(page, () => page.selectOption("#strain", "1"));
  assert.equal(await playedCount(page), 2);
  assert.deepEqual((await shown(page)).table.sort(), [first, reply].sort());
  // Another leader: the first card is not that leader's, so the cards go, with a word.
  await solvedBy(page, () => page.selectOption("#leader", String((mover(start) + 1) % 4)));
  assert.equal(await playedCount(page), 0);
  assert.match(await page.textContent("#deal-message"), /Undo brings back the others/);
  // Undo twice: the old leader, then the old trumps, with both cards.
  await shownAtOnce(page, () => page.click("#undo"));
  await shownAtOnce(page, () => page.click("#undo"));
  assert.equal(page.url(), linkBefore);
  assert.equal(await page.inputValue("#strain"), "4");
  assert.deepEqual((await shown(page)).table.sort(), [first, reply].sort());
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("every card's accessible name carries its value, whether it is best and whether it is suggested; focus follows the play", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  const body = await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  const view = await shown(page);
  const cgi = askCgi(body);
  const best = Math.max(...cgi.figures.values());
  const side = mover(body) % 2 ? "East-West" : "North-South";
  const words = { a: "ace", k: "king", q: "queen", j: "jack", t: "10" };
  const suits = { s: "spades", h: "hearts", d: "diamonds", c: "clubs" };
  assert.equal(view.labels.length, cgi.figures.size);
  for (const [card, label] of view.labels) {
    const figure = cgi.figures.get(card);
    const name = `${words[card[0]] || card[0]} of ${suits[card[1]]}`;
    const tail = (figure === best ? ", a best card" : `, ${best - figure} fewer than best`) + (card === view.suggested[0] ? ", the suggested card" : "");
    assert.equal(label, `${name}: ${side} take ${figure} from this trick on${tail}`);
  }
  // Played from the keyboard: the focus moves to the next hand to play.
  await page.focus(`#seat-${mover(body)} button[data-card="${view.suggested[0]}"]`);
  const next = await solvedBy(page, () => page.keyboard.press("Enter"));
  const focused = await page.evaluate(() => [document.activeElement.closest(".seat")?.id, document.activeElement.classList.contains("playable")]);
  assert.deepEqual(focused, [`seat-${mover(next)}`, true]);
  // The table of the deal is a table with headers.
  await page.waitForSelector("#dd-table tbody tr");
  assert.equal(await page.locator("#dd-table thead th[scope=col]").count(), 6);
  assert.equal(await page.locator("#dd-table tbody th[scope=row]").count(), 4);
  assert.equal(await page.locator("#history thead th[scope=col]").count(), 5);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

// What a phone shows of the hands: each hand's box, how the suits lie, the
// cards' sizes and whether any two figures touch.
function phoneLayout() {
  const seats = [0, 1, 2, 3].map((s) => document.getElementById("seat-" + s).getBoundingClientRect());
  const badges = [...document.querySelectorAll(".seat .badge")].map((b) => b.getBoundingClientRect());
  const touching = badges.filter((a, i) => badges.some((b, k) => k !== i && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)).length;
  const playable = [...document.querySelectorAll(".seat button.card.playable")].map((b) => b.getBoundingClientRect());
  return {
    scrollWidth: document.documentElement.scrollWidth,
    seats: seats.map((r) => [r.left, r.right]),
    touching,
    badges: badges.length,
    targetHeight: Math.min(...playable.map((r) => r.height)),
    targetWidth: Math.min(...playable.map((r) => r.width)),
    cardWidth: Math.min(...[...document.querySelectorAll(".seat button.card")].map((b) => b.getBoundingClientRect().width)),
    legend: document.getElementById("legend").getBoundingClientRect().height,
  };
}

test("on a phone (390x844 and 320 wide) nothing scrolls sideways, figures never touch, cards to play are tall enough to touch, and at 390 each suit sits on one line with the result on the first screen", { timeout: 3 * SLOW }, async () => {
  const page = await newPage({ width: 390, height: 844 });
  // A deal of short suits, and one with ten spades in West and nine hearts in East, each of the three to play.
  const long = `${base}#deal=N:AK.AKQJ.AKQJ.AKQ+-.T98765432.T98.J+2.-.765432.T98765+QJT9876543.-.-.432&strain=s&leader=n`;
  for (const width of [390, 320]) {
    await page.setViewportSize({ width, height: 844 });
    for (const link of [shareLink(base, FULL), long, long.replace("leader=n", "leader=w"), long.replace("leader=n", "leader=e")]) {
      await page.goto("about:blank");
      await page.goto(link);
      await page.waitForSelector("#report:not([hidden])");
      await page.waitForSelector("#dd-table tbody tr");
      const layout = await page.evaluate(phoneLayout);
      assert.ok(layout.scrollWidth <= width, `page is ${layout.scrollWidth} px wide at ${width}`);
      for (const [left, right] of layout.seats) assert.ok(left >= 0 && right <= width, `a hand runs from ${left} to ${right}`);
      assert.ok(layout.badges > 0);
      assert.equal(layout.touching, 0, "no figure touches another");
      assert.ok(layout.targetHeight >= 44, `cards to play are ${layout.targetHeight} px tall`);
      assert.ok(layout.targetWidth >= 24, `cards to play are ${layout.targetWidth} px wide at ${width}: ${link}`);
      assert.ok(layout.cardWidth >= 11, `cards are ${layout.cardWidth} px wide, too narrow to read`);
      assert.ok(layout.legend > 0, "the legend is shown");
    }
  }
  await page.setViewportSize({ width: 390, height: 844 });
  for (const link of [shareLink(base, FULL), long]) {
    await page.goto(link);
    await page.waitForSelector("#report:not([hidden])");
    const layout = await page.evaluate(() => {
      const seats = [0, 1, 2, 3].map((s) => document.getElementById("seat-" + s).getBoundingClientRect());
      const rows = [...document.querySelectorAll(".seat .suit-row")].map((row) => {
        const tops = [...row.querySelectorAll(".card, .suit")].map((c) => Math.round(c.getBoundingClientRect().top + c.getBoundingClientRect().height / 2));
        return Math.max(...tops) - Math.min(...tops);
      });
      // How far the cards of a suit reach past their hand's box.
      const overflow = Math.max(...[...document.querySelectorAll(".seat .suit-row")].map((row) => {
        const box = row.closest(".seat").getBoundingClientRect();
        return Math.max(0, ...[...row.querySelectorAll(".card")].map((c) => c.getBoundingClientRect().right - box.right));
      }));
      const bottom = (id) => document.getElementById(id).getBoundingClientRect().bottom;
      return {
        scrollWidth: document.documentElement.scrollWidth,
        seats: seats.map((r) => [r.left, r.right]),
        rowSpread: Math.max(...rows),
        overflow,
        rows: rows.length,
        resultLine: bottom("result-line"),
        figures: bottom("report"),
        cardWidth: Math.min(...[...document.querySelectorAll(".seat button.card")].map((b) => b.getBoundingClientRect().width)),
      };
    });
    assert.ok(layout.scrollWidth <= 390, `page is ${layout.scrollWidth} px wide`);
    for (const [left, right] of layout.seats) assert.ok(left >= 0 && right <= 390, `a hand runs from ${left} to ${right}`);
    assert.equal(layout.rows, 16);
    assert.ok(layout.rowSpread <= 2, "every suit on one line");
    assert.ok(layout.overflow <= 0, `a suit runs ${layout.overflow} px out of its hand`);
    assert.ok(layout.cardWidth >= 11, "cards stay large enough to read");
    assert.ok(layout.resultLine <= 844 && layout.figures <= 844, `result ends at ${layout.figures} px`);
    assert.ok(await page.isVisible("#result-line"));
  }
  if (process.env.WEB_SCREENSHOT) await page.screenshot({ path: process.env.WEB_SCREENSHOT.replace(/\.png$/, "-phone.png") });
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

// ---- answers: failures, waits, abandoned and cancelled questions ----

test("refusals and failures show a message, never a result", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, ENDING)));
  assert.equal(ENDING[7], "0");
  const bad = ENDING.slice(0, 7) + "1" + ENDING.slice(8); // North gets an eleventh card
  const json = (status, body) => (route) => route.fulfill({ status, contentType: "application/json", body });
  const cases = [
    // The real endpoint refusing a body it is sent, in the request check's words.
    [(route) => route.continue({ postData: "position=" + bad }), /refused.*request error: hands differ/],
    [json(400, '{"error":"request error: no card is in play"}'), /refused.*no card is in play/],
    [(route) => route.fulfill({ status: 500, body: "oops" }), /HTTP 500/],
    [(route) => route.abort("failed"), /Could not reach the solver/],
    [json(200, "<html>maintenance</html>"), /could not be read/],
    // A well-formed report about other cards than the ones that can be played.
    [json(200, '{"ns":5,"ew":5,"best":"as","cards":{"as":5},"nodes":1,"ms":0.1}'), /does not fit/],
  ];
  for (const [i, [handler, message]] of cases.entries()) {
    await page.route("**/cgi-bin/answer.cgi", handler);
    // Another deal each time, so that no remembered answer stands in.
    await page.evaluate((link) => (location.hash = link.split("#")[1]), shareLink(base, benchDeals[i]));
    await page.waitForSelector("#error:not([hidden])");
    assert.match(await page.textContent("#error"), message);
    assert.equal(await page.isHidden("#report"), true);
    assert.equal(await page.locator(".badge").count(), 0);
    await page.unroute("**/cgi-bin/answer.cgi");
  }
  await shownAtOnce(page, () => page.evaluate((link) => (location.hash = link.split("#")[1]), shareLink(base, ENDING)));
  assertShowsCgiAnswer(await shown(page), ENDING);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a new action abandons the pending question and its late answer is never shown", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, ENDING)));
  const first = (await shown(page)).suggested[0];
  // Hold the first question; let the later ones through.
  let held;
  const holding = new Promise((ok) => (held = ok));
  let count = 0;
  await page.route("**/cgi-bin/answer.cgi", (route) => (count++ === 0 ? held(route) : route.continue()));
  await page.click(`#seat-1 button[data-card="${first}"]`);
  const route = await holding;
  assert.match(await page.textContent("#status"), /Solving/);
  // Undo while the answer is pending: the old position's answer is remembered.
  await shownAtOnce(page, () => page.click("#undo"));
  // Now the abandoned question gets a late answer, one that would even fit
  // the position on the table.
  await route
    .fulfill({ status: 200, contentType: "application/json", body: '{"ns":9,"ew":1,"best":"td","cards":{"qd":1,"jd":1,"td":1},"nodes":1,"ms":0.1}' })
    .catch(() => {}); // the page has dropped the request
  await page.waitForTimeout(300);
  assertShowsCgiAnswer(await shown(page), ENDING);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("the time shown is the wait, and a long answer can be cancelled", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await page.route("**/cgi-bin/answer.cgi", async (route) => {
    await new Promise((r) => setTimeout(r, 1500));
    await route.continue().catch(() => {});
  });
  await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  const stats = await page.textContent("#stats");
  const [, waited, search] = /Answered in (\d+\.\d\d) s \(search (\d+\.\d\d) s/.exec(stats).map(Number);
  assert.ok(waited >= 1.5, stats);
  assert.ok(search < waited, stats);
  // Cancel: the page stops waiting, says so, and shows no answer, not even a late one.
  const first = (await shown(page)).suggested[0];
  await page.click(`#seat-${mover(FULL)} button[data-card="${first}"]`);
  assert.equal(await page.isVisible("#cancel"), true);
  await page.click("#cancel");
  assert.match(await page.textContent("#status"), /Cancelled/);
  assert.equal(await page.isHidden("#cancel"), true);
  await page.waitForTimeout(1800);
  assert.match(await page.textContent("#status"), /Cancelled/);
  assert.equal(await page.isHidden("#report"), true);
  await page.unrouteAll({ behavior: "ignoreErrors" });
  const body = await solvedBy(page, () => page.click("#solve"));
  assertShowsCgiAnswer(await shown(page), body);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

// The endpoint's processes under the test's lighttpd.
// The endpoint's answering processes: the children of its FastCGI
// supervisor, the answer.cgi that lighttpd started.
function endpointProcesses() {
  const parent = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      parent.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // the process ended meanwhile
    }
  }
  const command = (pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, "utf8");
    } catch {
      return "";
    }
  };
  const supervisors = [...parent].filter(([pid, ppid]) => ppid === server.proc.pid && command(pid).includes("answer.cgi"));
  return [...parent].filter(([, ppid]) => supervisors.some(([s]) => s === ppid)).map(([pid]) => pid);
}

// CPU time (clock ticks) the processes have used so far.
function cpuTicks(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // the process ended
    }
  }
  return ticks;
}

// With leaveAfter (ms), leave(req) is called that long after the request
// went out, unless the answer came first.
function post(body, leave, leaveAfter) {
  return new Promise((ok, fail) => {
    const started = performance.now();
    const req = httpRequest(`${base}cgi-bin/answer.cgi`, { method: "POST", headers: { "Content-Type": "application/x-www-form-urlencoded" } }, (res) => {
      let text = "";
      res.on("data", (d) => (text += d));
      res.on("end", () => ok({ ms: performance.now() - started, text }));
    });
    req.on("error", (e) => (req.destroyed ? ok({ ms: performance.now() - started }) : fail(e)));
    req.end(body);
    if (leave) setTimeout(() => leave(req) && ok({ ms: performance.now() - started }), leaveAfter);
  });
}

test("an abandoned question stops on the server", { timeout: 4 * SLOW }, async (t) => {
  // The longest question there is: the figures and the table of the slowest full deal.
  const tableOf = (deal) => `position=${deal.slice(0, 2)}40${deal.slice(4)}&table=1&dealer=N&vul=None`;
  const full = benchDeals.filter((d) => !/[5-8]/.test(d.slice(4)));
  let slowest = { ms: 0 };
  for (const deal of full) {
    const run = await post(tableOf(deal));
    assert.match(run.text, /"tricks":\{"N":\{"S":\d+/);
    if (run.ms > slowest.ms) slowest = { ms: run.ms, body: tableOf(deal) };
    if (slowest.ms > 1000) break; // long enough to tell a stop from an end
  }
  // Stopping is only seen where answering takes a while.
  if (slowest.ms < 500) {
    t.skip(`every full deal's figures and table come within ${slowest.ms.toFixed(0)} ms`);
    return;
  }
  // Ask again and go away while the engine searches.
  const pids = endpointProcesses();
  assert.ok(pids.length > 0, "the endpoint's answering processes run");
  const idle = cpuTicks(pids);
  await post(slowest.body, (req) => {
    req.destroy();
    return true;
  }, 300);
  const abandoned = performance.now();
  assert.ok(cpuTicks(pids) > idle, "the endpoint was searching when the client went away");
  // Stopped once no CPU time goes to the endpoint for 200 ms.
  let last = cpuTicks(pids);
  let lastChange = performance.now();
  while (performance.now() - lastChange < 200 && performance.now() - abandoned < SLOW) {
    await new Promise((r) => setTimeout(r, 20));
    const now = cpuTicks(pids);
    if (now !== last) [last, lastChange] = [now, performance.now()];
  }
  const stoppedAfter = lastChange - abandoned;
  console.log(`# abandoned table question: stopped ${stoppedAfter.toFixed(0)} ms after the client left; a full answer takes ${slowest.ms.toFixed(0)} ms`);
  assert.ok(stoppedAfter < slowest.ms / 2, `the endpoint ran on for ${stoppedAfter.toFixed(0)} ms`);
  // The server still answers.
  assert.match((await post(slowest.body)).text, /"tricks"/);
});

// ---- bridge: board, contract, table, par, result ----

const PBN_DEAL = dealOfBody(FULL).pbn;

test("the table and par equal ddsolve's; a contract chosen from the table sets the leader and the result line", { timeout: 4 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(`${base}#deal=${PBN_DEAL.replace(/ /g, "+")}&strain=n&leader=w&board=6&dealer=e&vul=ew`);
  await page.waitForSelector("#dd-table tbody tr");
  const expected = ddsolveTable(`[Board "6"]\n[Dealer "E"]\n[Vulnerable "EW"]\n[Deal "${PBN_DEAL}"]\n`);
  const cells = await page.$$eval("#dd-table button.dd-cell", (bs) => bs.map((b) => [b.dataset.seat, b.dataset.strain, Number(b.textContent)]));
  assert.equal(cells.length, 20);
  for (const [seat, strain, n] of cells) assert.equal(n, expected.tricks[seat][strain === "N" ? "NT" : strain], `${seat} ${strain}`);
  const par = await page.textContent("#par");
  const score = expected.par.score;
  assert.match(par, new RegExp(`^Par: ${score > 0 ? "NS \\+" + score : score < 0 ? "EW \\+" + -score : "0"}`));
  assert.equal((par.match(/[1-7](NT|[\u2660\u2665\u2666\u2663])/g) || []).length, expected.par.contracts.length);
  assert.match(await page.textContent("#contract"), /Board 6/);
  assert.match(await page.textContent("#contract"), /Dealer East, vul\. E-W/);

  // Choose North's best suit contract: the level is what the table makes, East leads.
  const suits = ["S", "H", "D", "C"];
  const strain = suits.reduce((a, b) => (expected.tricks.N[b] > expected.tricks.N[a] ? b : a));
  const tricks = expected.tricks.N[strain];
  const level = Math.max(1, tricks - 6);
  await solvedBy(page, () => page.click(`#dd-table button[data-seat="N"][data-strain="${strain}"]`));
  assert.equal(await page.inputValue("#leader"), "1");
  assert.equal(await page.inputValue("#strain"), String(suits.indexOf(strain)));
  const symbol = "\u2660\u2665\u2666\u2663"[suits.indexOf(strain)];
  const signed = (n) => (n < 0 ? "\u2212" + -n : String(n));
  const line = (t) => {
    const diff = t - level - 6;
    return `${level}${symbol} by North: ${t} tricks, ${diff === 0 ? "made" : diff > 0 ? "+" + diff : signed(diff)}, ${signed(duplicateScore(level, strain, 0, false, t))} with best play`;
  };
  assert.equal(await page.textContent("#result-line"), line(tricks));
  // East leads a card that gives a trick away: the line follows the play.
  const view = await shown(page);
  const worst = [...view.figures].reduce((a, b) => (b[1] < a[1] ? b : a));
  if (worst[1] < Math.max(...view.figures.values())) {
    await solvedBy(page, () => page.click(`#seat-1 button[data-card="${worst[0]}"]`));
    const loss = Math.max(...view.figures.values()) - worst[1];
    assert.equal(await page.textContent("#result-line"), line(tricks + loss));
  }
  assert.match(page.url(), new RegExp(`contract=${level}${strain.toLowerCase()}`));
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

const PBN_FILE = `% A club's hand record
[Event "Club night"]
[Site "Here"]
[Board "1"]
[Dealer "N"]
[Vulnerable "None"]
[Deal "${PBN_DEAL}"]

[Event "Club night"]
[Board "2"]
[Dealer "E"]
[Vulnerable "NS"]
[Deal "E:${PBN_DEAL.slice(2)}"]
[Declarer "S"]
[Contract "3NT"]
{ West led a spade. }
[Play "W"]
S3 S7 S5 S2
*

[Event "Club night"]
[Board "3"]
[Dealer "S"]
[Vulnerable "EW"]
[Deal "N:AKQ2.K83.T96.A54 J76.QJ4.AK2.J832 T95.A72.QJ83.K76 843.T965.754.QT"]

[Event "Club night"]
[Board "4"]
[Deal "W:- ${PBN_DEAL.slice(2).split(" ").slice(0, 3).join(" ")}"]
`;

test("a PBN file of several boards opens as a board list with each board's tags and play", { timeout: 4 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(base);
  await page.setInputFiles("#pbn-file", { name: "club.pbn", mimeType: "text/plain", buffer: Buffer.from(PBN_FILE) });
  await page.waitForSelector("#boards:not([hidden])");
  assert.deepEqual(await page.$$eval("#board-list option", (os) => os.map((o) => o.textContent)), ["Board 1", "Board 2", "Board 3 (unreadable)", "Board 4"]);
  assert.equal(await page.inputValue("#pbn"), PBN_DEAL);
  assert.deepEqual([await page.inputValue("#board-number"), await page.inputValue("#dealer"), await page.inputValue("#vul")], ["1", "0", "0"]);
  await page.waitForSelector("#report:not([hidden])");

  // Board 2: the deal given from East, South declares 3NT, West has led and three followed.
  await page.click("#next-board");
  await page.waitForSelector("#report:not([hidden])");
  const d = dealOfBody(FULL).pbn.slice(2).split(" ");
  const rotated = "N:" + [d[3], d[0], d[1], d[2]].join(" ");
  assert.equal(await page.inputValue("#pbn"), rotated);
  assert.deepEqual([await page.inputValue("#board-number"), await page.inputValue("#dealer"), await page.inputValue("#vul")], ["2", "1", "1"]);
  assert.match(await page.textContent("#contract"), /3NT by South/);
  assert.equal(await page.inputValue("#leader"), "3");
  assert.match(page.url(), /play=3s,7s,5s,2s/);
  assert.match(await page.textContent("#history"), /West.*W \u26603.*N \u26607.*E \u26605.*S \u26602.*North/s);
  // Board 3 is short of a card: it says so, names the card, and shows no deal.
  await page.click("#next-board");
  assert.match(await page.textContent("#deal-message"), /Board 3: Every hand needs the same number of cards \(N 13, E 13, S 13, W 12\)\. \u26639 is in no hand\./);
  assert.equal(await page.inputValue("#board-number"), "3");
  assert.equal(await page.locator(".seat .card").count(), 0);
  // Board 4 leaves out West's hand: West holds the rest; without the tags North deals and nobody is vulnerable, as ddsolve reads it.
  await page.selectOption("#board-list", "3");
  assert.equal(await page.inputValue("#pbn"), PBN_DEAL);
  assert.deepEqual([await page.inputValue("#board-number"), await page.inputValue("#dealer"), await page.inputValue("#vul")], ["4", "0", "0"]);
  await page.selectOption("#board-list", "0");
  assert.equal(await page.inputValue("#board-number"), "1");
  // Exported, the board keeps the record's own tags.
  await page.click("#export-pbn");
  assert.match(await page.inputValue("#export-text"), /^\[Event "Club night"\]\n\[Site "Here"\]\n\[Board "1"\]\n\[Dealer "N"\]\n\[Vulnerable "None"\]\n/);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a record's claim (LIN mc, or a PBN Result after the play given) ends the hand there, one step back from best play", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  // North's 3NT: East leads the ace of hearts and wins the trick; declarer then claims 8 tricks in all.
  const lin = "md|3S765HJ65DAKQCAKQJ,S432H432D7432CT98,SAKQJHT987D65C432,|rh||ah|Board 1|sv|o|mb|3N|mb|p|mb|p|mb|p|pg||pc|HA|pc|H5|pc|H2|pc|H7|pg||mc|8|";
  const pbn = '[Board "1"]\n[Dealer "N"]\n[Vulnerable "None"]\n[Deal "N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98"]\n' +
    '[Declarer "N"]\n[Contract "3NT"]\n[Result "8"]\n[Play "E"]\nHA H5 H2 H7\n*\n';
  for (const open of [() => page.goto(`${base}?lin=${encodeURIComponent(lin)}`), async () => {
    await page.goto(base);
    await page.waitForSelector("#report:not([hidden])");
    await page.fill("#pbn", pbn);
    await page.click("#load-pbn");
  }]) {
    await page.goto("about:blank");
    await open();
    await page.waitForSelector("#status:has-text('Hand over')");
    assert.match(await page.textContent("#status"), /North-South took 8, East-West 5 \(the rest claimed\)/);
    assert.equal(await page.textContent("#result-line"), "3NT by North: 8 tricks, \u22121, \u221250");
    assert.match(page.url(), /play=ah,5h,2h,7h.*claim=8-4/);
    // One step back: the trick played, declarer to lead, best play's figures.
    await solvedBy(page, () => page.click("#card-back"));
    assert.doesNotMatch(page.url(), /claim=/);
    assert.equal(await playedCount(page), 4);
    assert.match(await page.textContent("#result-line"), /with best play/);
  }
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("a LIN hand-viewer link opens its deal, board, vulnerability, contract and play", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  // LIN lists the hands from South on; the dealer digit 1-4 means S, W, N, E.
  const lin = "pn|S,W,N,E|st||md|4SKQ9HAJ6DQJT5CK54,S7542H974DK82CJ72,SA8HKQ32DA763CQT9,|rh||ah|Board 14|sv|b|" +
    "mb|p|mb|1N|mb|p|mb|3N|mb|p|mb|p|mb|p|pg||pc|C2|pc|C9|pc|CA|pc|C4|pg||";
  const body = await solvedBy(page, () => page.goto(`${base}?lin=${encodeURIComponent(lin)}`));
  assert.equal(await page.inputValue("#pbn"), "N:A8.KQ32.A763.QT9 JT63.T85.94.A863 KQ9.AJ6.QJT5.K54 7542.974.K82.J72");
  assert.deepEqual([await page.inputValue("#board-number"), await page.inputValue("#dealer"), await page.inputValue("#vul")], ["14", "1", "3"]);
  // East dealt and passed, South opened 1NT, North raised: South declares, West leads.
  assert.match(await page.textContent("#contract"), /3NT by South/);
  assert.equal(await page.inputValue("#leader"), "3");
  assert.equal(await playedCount(page), 4);
  assert.equal(body.slice(2, 4), "41"); // notrump, East (who won the ace of clubs) to lead
  assertShowsCgiAnswer(await shown(page), body);
  // The LIN string itself, pasted, opens the same position.
  const other = await newPage();
  await other.goto(base);
  await other.fill("#pbn", lin);
  assert.equal(await solvedBy(other, () => other.click("#load-pbn")), body);
  assert.equal(other.url().split("#")[1], page.url().split("#")[1]);
  assert.deepEqual([...page.scriptErrors, ...other.scriptErrors], []);
  await other.close();
  await page.close();
});

test("export as PBN keeps the play so far and opens again as the same position; the text diagram shows the hands", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  const start = await solvedBy(page, () => page.goto(`${shareLink(base, FULL)}&board=7&contract=3nx`));
  const card = (await shown(page)).suggested[0];
  await solvedBy(page, () => page.click(`#seat-${mover(start)} button[data-card="${card}"]`));
  await page.click("#export-pbn");
  const pbn = await page.inputValue("#export-text");
  assert.match(pbn, /\[Board "7"\]\n\[Dealer "S"\]\n\[Vulnerable "All"\]/);
  assert.match(pbn, new RegExp(`\\[Deal "${PBN_DEAL}"\\]`));
  assert.match(pbn, /\[Declarer "W"\]\n\[Contract "3NTX"\]\n\[Play "N"\]\n/);
  const link = page.url();
  const other = await newPage();
  await other.goto(base);
  await other.fill("#pbn", pbn);
  await solvedBy(other, () => other.click("#load-pbn"));
  assert.equal(decodeURIComponent(other.url().split("#")[1]), decodeURIComponent(link.split("#")[1]));
  await page.click("#export-diagram");
  const diagram = await page.inputValue("#export-text");
  const north = dealOfBody(FULL).pbn.slice(2).split(" ")[0].split(".");
  assert.match(diagram, /^Board 7, dealer South, vulnerable: all/);
  for (let s = 0; s < 4; s++) {
    const cards = north[s] ? [...north[s]].map((r) => (r === "T" ? "10" : r)).join(" ") : "\u2013";
    assert.ok(diagram.includes(`${"\u2660\u2665\u2666\u2663"[s]} ${cards}`), diagram);
  }
  assert.deepEqual([...page.scriptErrors, ...other.scriptErrors], []);
  await other.close();
  await page.close();
});

// ---- play: history, costly cards, play the rest, claim ----

test("the history marks a card that lost tricks, and one click goes back to before it", { timeout: 5 * SLOW }, async () => {
  const page = await newPage();
  let body = await solvedBy(page, () => page.goto(shareLink(base, FULL)));
  // Best, then a card that costs a trick when there is one, then best again.
  const cardsPlayed = [];
  let costly = null;
  for (let i = 0; i < 6; i++) {
    const view = await shown(page);
    const best = Math.max(...view.figures.values());
    const worse = [...view.figures].find(([, f]) => f < best);
    const pick = costly === null && i >= 1 && worse ? worse[0] : view.suggested[0];
    if (pick !== view.suggested[0]) costly = { index: i, card: pick, cost: best - view.figures.get(pick), body };
    cardsPlayed.push(pick);
    body = await solvedBy(page, () => page.click(`#seat-${mover(body)} button[data-card="${pick}"]`));
  }
  assert.ok(costly, "some card gives a trick away");
  // The original deal, shown during play: every played card back in its hand, marked as played.
  await page.check("#show-original");
  assert.deepEqual((await page.$$eval(".seat .card.gone", (els) => els.map((e) => e.dataset.card))).sort(), [...cardsPlayed].sort());
  assert.equal(await page.locator(".seat .card").count(), 52);
  await page.uncheck("#show-original");
  assert.equal(await page.locator(".seat .card.gone").count(), 0);
  const rows = await page.$$eval("#history tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  assert.equal(rows.length, 2);
  assert.match(rows[0][1], /North|East|South|West/);
  assert.match(rows[0][4], /^\d+\u2013\d+$/);
  const mark = page.locator(`#history .played-by.costly[data-card="${costly.card}"] button.cost`);
  await mark.waitFor();
  assert.equal(await mark.textContent(), `\u2212${costly.cost}`);
  assert.equal(await page.locator("#history button.cost").count(), 1, "only the card that lost is marked");
  await shownAtOnce(page, () => mark.click());
  assert.equal(await playedCount(page), costly.index);
  assert.equal(await page.evaluate(() => document.activeElement.matches(".seat button.card.playable")), true, "the focus goes to the card to play, not to the page");
  assert.deepEqual(page.asked.filter((b) => b === costly.body).length, 1);
  assertShowsCgiAnswer(await shown(page), costly.body);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("play the rest plays best cards to the end; a claim ends the hand with the tricks best play gives", { timeout: 5 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(shareLink(base, ENDING)));
  const expected = await shown(page);
  await page.click("#play-rest");
  await page.waitForSelector("#status:has-text('Hand over')");
  const taken = (await shown(page)).taken;
  assert.deepEqual(taken, [expected.ns, expected.ew]);
  const tricksLeft = [...ENDING.slice(4)].filter((d) => d !== "0").length / 4;
  assert.equal(await page.locator("#history tbody tr").count(), tricksLeft);
  // Only the link's own cards can have given tricks away; best play loses nothing.
  const marked = await page.$$eval("#history .costly", (els) => els.map((e) => e.dataset.card));
  for (const card of marked) assert.ok(dealOfBody(ENDING).trick.includes(card), `${card} was played by best play`);

  // Back to the link's position (remembered), then claim there.
  await shownAtOnce(page, () => page.evaluate((link) => (location.hash = link.split("#")[1]), shareLink(base, ENDING)));
  await page.click("#claim");
  assert.match(await page.textContent("#status"), new RegExp(`Hand over: North-South took ${expected.ns}, East-West ${expected.ew} \\(the rest claimed\\)`));
  await shownAtOnce(page, () => page.click("#undo"));
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

// ---- how long a click waits for the figures (printed, not asserted) ----

test("time from a click to the figures", { timeout: 20 * SLOW }, async () => {
  const page = await newPage();
  await page.goto(base);
  const stats = (ms) => {
    const s = [...ms].sort((a, b) => a - b);
    return `median ${s[Math.floor(s.length / 2)].toFixed(0)} ms, max ${s[s.length - 1].toFixed(0)} ms over ${s.length}`;
  };
  const timed = async (action) => {
    const t0 = performance.now();
    await solvedBy(page, action);
    return performance.now() - t0;
  };
  const deals = [];
  for (const deal of benchDeals) {
    deals.push(await timed(() => page.evaluate((link) => (location.hash = link.split("#")[1]), shareLink(base, deal))));
  }
  let body = await solvedBy(page, () => page.evaluate((link) => (location.hash = link.split("#")[1]), shareLink(base, FULL)));
  const cards = [];
  for (let i = 0; i < 51; i++) {
    const card = (await shown(page)).suggested[0];
    const seat = mover(body);
    const t0 = performance.now();
    body = await solvedBy(page, () => page.click(`#seat-${seat} button[data-card="${card}"]`));
    cards.push(performance.now() - t0);
  }
  console.log(`# click to figures, bench full deals: ${stats(deals)}`);
  console.log(`# click to figures, a deal played through card by card: ${stats(cards)}`);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});
