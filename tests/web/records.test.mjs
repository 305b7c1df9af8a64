// Browser tests of hand records: the print view of every board with its
// table and par, the whole file exported as PBN with the double-dummy tags
// (checked against `ddsolve table --pbn`), and one board's export and text
// diagram with its result, play, table and par.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { FULL, SLOW, base, benchDeals, dealOfBody, ddsolveTable, newPage, shareLink, solvedBy } from "./harness.mjs";

const DDSOLVE = process.env.DDSOLVE;
const deals = [FULL, ...benchDeals.filter((d) => !/[5-8]/.test(d.slice(4))).slice(0, 2)].map((b) => dealOfBody(b).pbn);
const FILE = deals
  .map((deal, i) => `[Event "Club night"]\n[Board "${i + 1}"]\n[Dealer "${"NESW"[i % 4]}"]\n[Vulnerable "${["None", "NS", "EW"][i]}"]\n[Deal "${deal}"]\n` +
    (i === 1 ? '[Declarer "S"]\n[Contract "3NT"]\n[Result "9"]\n' : ""))
  .join("\n");

// The double-dummy tags of each game, as ddsolve writes them.
const ddTags = (pbn) =>
  pbn.split(/\n\s*\n/).filter((g) => /\[Deal /.test(g)).map((g) => {
    const lines = g.split("\n");
    const at = lines.findIndex((l) => l.startsWith("[DoubleDummyTricks"));
    return at < 0 ? [] : lines.slice(at, at + 23);
  });

function ddsolvePbn(text) {
  const run = spawnSync(process.env.DDSOLVE || "build-web/ddsolve", ["table", "--pbn", "--threads", "1"], { input: text, encoding: "utf8", timeout: SLOW });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

test("the hand records show every board with its table and par, print several a page, and export as PBN with ddsolve's double-dummy tags", { timeout: 4 * SLOW }, async () => {
  const page = await newPage({ width: 1366, height: 900 });
  await page.goto(base);
  await page.fill("#pbn", FILE);
  await solvedBy(page, () => page.click("#load-pbn"));
  await page.click("#show-records");
  await page.waitForSelector("#records-progress:has-text('every table solved')");
  const records = await page.$$eval("#records-boards .record", (rs) =>
    rs.map((r) => ({
      board: r.dataset.board,
      head: r.querySelector(".record-head").textContent,
      cells: [...r.querySelectorAll(".record-table tbody tr")].map((tr) => [...tr.querySelectorAll("td")].map((c) => Number(c.textContent))),
      par: r.querySelector(".record-par")?.textContent,
      north: r.querySelector(".record-n").textContent,
    })),
  );
  assert.equal(records.length, 3);
  records.forEach((r, i) => {
    const expected = ddsolveTable(`[Board "${i + 1}"]\n[Dealer "${"NESW"[i]}"]\n[Vulnerable "${["None", "NS", "EW"][i]}"]\n[Deal "${deals[i]}"]\n`);
    assert.equal(r.board, String(i + 1));
    assert.match(r.head, new RegExp(`Board ${i + 1}Dealer ${["North", "East", "South"][i]}Vul\\. ${["none", "N-S", "E-W"][i]}`));
    // Rows N, S, E, W; columns clubs, diamonds, hearts, spades, notrump.
    const rows = ["N", "S", "E", "W"].map((d) => ["C", "D", "H", "S", "NT"].map((s) => expected.tricks[d][s]));
    assert.deepEqual(r.cells, rows, `board ${i + 1}`);
    const score = expected.par.score;
    assert.match(r.par, new RegExp(`^Par: ${score > 0 ? "NS \\+" + score : score < 0 ? "EW \\+" + -score : "0"}`));
    assert.match(r.north, /North.*\u2660/);
  });
  // Printed: the records alone, two boards across.
  await page.emulateMedia({ media: "print" });
  assert.equal(await page.isHidden("main"), true);
  const tops = await page.$$eval("#records-boards .record", (rs) => rs.map((r) => Math.round(r.getBoundingClientRect().top)));
  assert.equal(tops[0], tops[1], "two boards side by side");
  await page.emulateMedia({ media: "screen" });
  await page.click("#close-records");

  await page.click("#export-file");
  await page.waitForFunction(() => /DoubleDummyTricks/.test(document.getElementById("export-text").value));
  const exported = await page.inputValue("#export-text");
  assert.deepEqual(ddTags(exported), ddTags(ddsolvePbn(FILE)));
  assert.equal(ddTags(exported).length, 3);
  assert.match(exported, /\[Board "2"\][^]*\[Contract "3NT"\]\n\[Result "9"\]/, "the record's result is kept");
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

// Boards 2 to 4 without Dealer and Vulnerable tags: North deals and nobody is
// vulnerable, as ddsolve reads them, not the board numbers' E/NS, S/EW, W/All.
const UNTAGGED = deals
  .map((deal, i) => {
    const hands = deal.slice(2).split(" ");
    const given = i === 2 ? `W:- ${hands.slice(0, 3).join(" ")}` : deal;
    return `${i === 0 ? '[Event "Club night"]\n' : ""}[Board "${i + 2}"]\n[Deal "${given}"]\n`;
  })
  .join("\n");

test("a file without Dealer and Vulnerable tags: North and nobody vulnerable, shown and exported with ddsolve's par, its games' own tags and its '-' hand kept", { timeout: 4 * SLOW }, async () => {
  // The case tells the two rules apart: with the board numbers' dealer and vulnerability, ddsolve's par differs.
  const rotated = UNTAGGED.replace(/\[Board "(\d)"\]\n/g, (line, n) => `${line}[Dealer "${"NESW"[(n - 1) % 4]}"]\n[Vulnerable "${["None", "NS", "EW", "All"][n - 1]}"]\n`);
  const scores = (pbn) => ddTags(pbn).map((tags) => tags.find((l) => l.startsWith("[OptimumScore")));
  const expected = ddsolvePbn(UNTAGGED);
  assert.notDeepEqual(scores(expected), scores(ddsolvePbn(rotated)));

  const page = await newPage({ width: 1366, height: 900 });
  await page.goto(base);
  await page.fill("#pbn", UNTAGGED);
  await solvedBy(page, () => page.click("#load-pbn"));
  assert.deepEqual([await page.inputValue("#board-number"), await page.inputValue("#dealer"), await page.inputValue("#vul")], ["2", "0", "0"]);
  await page.click("#show-records");
  await page.waitForSelector("#records-progress:has-text('every table solved')");
  assert.deepEqual(
    await page.$$eval("#records-boards .record .record-head", (hs) => hs.map((h) => h.textContent)),
    ["Board 2Dealer NorthVul. none", "Board 3Dealer NorthVul. none", "Board 4Dealer NorthVul. none"],
  );
  const pars = await page.$$eval("#records-boards .record-par", (ps) => ps.map((p) => p.textContent));
  assert.deepEqual(
    pars.map((p) => /^Par: (?:0|(NS|EW) \+(\d+))/.exec(p)).map((m) => `[OptimumScore "NS ${!m[1] ? 0 : m[1] === "NS" ? m[2] : -m[2]}"]`),
    scores(expected),
  );
  await page.click("#close-records");

  await page.click("#export-file");
  await page.waitForFunction(() => /DoubleDummyTricks/.test(document.getElementById("export-text").value));
  const exported = await page.inputValue("#export-text");
  assert.deepEqual(ddTags(exported), ddTags(expected));
  const games = exported.split(/\n\s*\n/);
  assert.equal(games.length, 3);
  // The first game keeps its Event; the others get none.
  assert.deepEqual(games.map((g) => (g.match(/\[Event "[^"]*"\]/g) || []).join()), ['[Event "Club night"]', "", ""]);
  for (const game of games) assert.match(game, /\[Dealer "N"\]\n\[Vulnerable "None"\]\n/);
  assert.match(games[2], new RegExp(`\\[Deal "W:- ${deals[2].slice(2).split(" ").slice(0, 3).join(" ")}"\\]`));
  // Read back, the export is the same file to ddsolve.
  assert.deepEqual(ddTags(ddsolvePbn(exported)), ddTags(expected));
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test("one board exported: the result of the hand played, the double-dummy tags, and a text diagram with contract, play, table and par", { timeout: 3 * SLOW }, async () => {
  const page = await newPage();
  await solvedBy(page, () => page.goto(`${shareLink(base, FULL)}&board=5&contract=3n`));
  await page.waitForSelector("#dd-table tbody tr");
  await page.click("#play-rest");
  await page.waitForSelector("#status:has-text('Hand over')");
  await page.click("#export-pbn");
  const pbn = await page.inputValue("#export-text");
  const declarer = /by (\w+)/.exec(await page.textContent("#contract-shown"))[1];
  const taken = /North-South took (\d+), East-West (\d+)/.exec(await page.textContent("#status")).slice(1).map(Number);
  const declarerTricks = taken[["North", "South"].includes(declarer) ? 0 : 1];
  assert.match(pbn, new RegExp(`\\[Declarer "${declarer[0]}"\\]\\n\\[Contract "3NT"\\]\\n\\[Result "${declarerTricks}"\\]`));
  const board = `[Board "5"]\n[Dealer "N"]\n[Vulnerable "NS"]\n[Deal "${dealOfBody(FULL).pbn}"]\n`;
  assert.deepEqual(ddTags(pbn), ddTags(ddsolvePbn(board)));
  await page.click("#export-diagram");
  const diagram = await page.inputValue("#export-text");
  const leader = ["North", "East", "South", "West"][(["North", "East", "South", "West"].indexOf(declarer) + 1) % 4];
  assert.ok(diagram.startsWith(`Board 5, dealer North, vulnerable: North-South\nContract: 3NT by ${declarer}, ${leader} leads\n`), diagram);
  assert.match(diagram, new RegExp(`\\nPlay:\\n 1\\. ${leader[0]} [^\\n]+\\(won by \\w+\\)\\n`));
  assert.match(diagram, /\n13\. /);
  assert.match(diagram, new RegExp(`Result: 3NT by ${declarer}: ${declarerTricks} tricks`));
  assert.match(diagram, /Double-dummy tricks:\n +\u2663 +\u2666 +\u2665 +\u2660 +NT\nNorth( +\d+){5}\n/);
  assert.match(diagram, /\nPar: /);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});
