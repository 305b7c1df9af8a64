// The page's wiring: which control calls which action. The parts: cards.js
// (names and letters), deal.js (the deal and its play), scoring.js,
// records.js (PBN files, LIN), link.js, answer_format.js and answers.js
// (asking for figures and tables), state.js, render.js and render_records.js,
// actions.js, replay.js, what_if.js and hand_records.js.
import { parseCardToken, SEAT_LETTERS, STRAIN_LETTERS } from "./cards.js";
import * as act from "./actions.js";
import * as records from "./hand_records.js";
import * as replay from "./replay.js";
import * as whatIf from "./what_if.js";
import { chooseEngine, engineChoice } from "./answers.js";
import { view } from "./state.js";
import "./simulations.js";

const $ = (id) => document.getElementById(id);
const on = (id, event, handler) => $(id).addEventListener(event, handler);

on("solve", "click", act.solveClicked);
on("cancel", "click", act.cancelSolve);
on("undo", "click", act.undo);
on("redo", "click", act.redo);
on("restart", "click", replay.restart);
on("trick-back", "click", replay.trickBack);
on("card-back", "click", replay.cardBack);
on("card-forward", "click", replay.cardForward);
on("trick-forward", "click", replay.trickForward);
on("to-end", "click", replay.toEnd);
on("share", "click", act.share);
on("what-if", "click", whatIf.toggleWhatIf);
on("original-deal", "click", whatIf.originalDeal);
on("play-rest", "click", act.playRest);
on("claim", "click", act.claim);
on("load-pbn", "click", act.loadInput);
on("pbn", "input", act.textEdited);
on("pbn", "keydown", (e) => {
  if (e.key === "Enter" && !e.shiftKey && !/\n/.test($("pbn").value)) {
    e.preventDefault();
    act.loadInput();
  }
});
on("pbn-file", "change", async (e) => {
  const file = e.target.files[0];
  if (!file) return;
  $("pbn").value = await file.text();
  act.loadInput();
});
on("random", "click", act.randomBoard);
on("strain", "change", (e) => act.setStrain(Number(e.target.value)));
on("leader", "change", (e) => act.setLeader(Number(e.target.value)));
on("level", "change", act.setContractPart);
on("doubled", "change", act.setContractPart);
on("declarer", "change", act.setContractPart);
on("board-number", "change", (e) => act.setBoardNumber(e.target.value));
on("dealer", "change", (e) => act.setDealer(Number(e.target.value)));
on("vul", "change", (e) => act.setVulnerability(Number(e.target.value)));
on("board-list", "change", (e) => act.openBoard(Number(e.target.value)));
on("prev-board", "click", act.previousBoard);
on("next-board", "click", act.nextBoard);
on("show-original", "change", (e) => act.setShowOriginal(e.target.checked));
on("hide-defenders", "change", (e) => act.setHideDefenders(e.target.checked));
on("figure-mode", "change", (e) => act.setFigureMode(e.target.value));
on("bottom-seat", "change", (e) => act.setBottomSeat(Number(e.target.value)));
on("export-pbn", "click", () => records.exportAs("pbn"));
on("export-diagram", "click", () => records.exportAs("diagram"));
on("copy-export", "click", async () => {
  try {
    await navigator.clipboard.writeText($("export-text").value);
    $("export-note").textContent = "Copied.";
  } catch {
    $("export-text").select();
    $("export-note").textContent = "Selected: copy it with Ctrl+C.";
  }
});
on("clear-deal", "click", act.clearDeal);
on("show-records", "click", records.showHandRecords);
on("close-records", "click", records.closeHandRecords);
on("print-records", "click", () => window.print());
on("export-file", "click", records.exportFile);
$("engine").value = engineChoice();
on("engine", "change", (e) => chooseEngine(e.target.value));
on("fill-rest", "click", act.fillRest);

// The cards, the table's cells and the history's marks are drawn anew on
// every change; one listener each serves them all.
document.querySelector(".diagram").addEventListener("click", (e) => {
  const move = e.target.closest(".seat button.move-here");
  if (move) return whatIf.whatIfMove(Number(move.dataset.seat));
  const card = e.target.closest(".seat button.card");
  if (!card) return;
  if (view.whatIf) whatIf.whatIfCard(parseCardToken(card.dataset.card));
  else if (card.classList.contains("playable")) act.playCard(parseCardToken(card.dataset.card));
});
on("dd-table", "click", (e) => {
  const cell = e.target.closest("button.dd-cell");
  if (cell) act.chooseContract(SEAT_LETTERS.indexOf(cell.dataset.seat), STRAIN_LETTERS.indexOf(cell.dataset.strain.toLowerCase()), Number(cell.dataset.level));
});
on("history", "click", (e) => {
  const mark = e.target.closest("button.cost");
  if (mark) replay.goBackTo(Number(mark.dataset.index));
});
on("picker", "click", (e) => {
  const pick = e.target.closest("button.pick");
  if (pick) act.pickCard(parseCardToken(pick.dataset.card));
});

// The page's own replaceState never fires this; a pasted link does.
window.addEventListener("hashchange", act.linkPasted);
// Keys step through the play as the buttons do; in a text field they are the field's.
const KEYS = {
  ArrowLeft: replay.cardBack,
  ArrowRight: replay.cardForward,
  "Shift+ArrowLeft": replay.trickBack,
  "Shift+ArrowRight": replay.trickForward,
  PageUp: replay.trickBack,
  PageDown: replay.trickForward,
  Home: replay.restart,
  End: replay.toEnd,
  "Ctrl+z": act.undo,
  "Ctrl+y": act.redo,
  "Ctrl+Shift+Z": act.redo,
  // Esc leaves what-if, or stops waiting for an answer.
  Escape: () => (view.whatIf ? whatIf.toggleWhatIf() : act.cancelSolve()),
};
document.addEventListener("keydown", (e) => {
  if (e.target.closest("input, textarea, select")) return;
  const name = (e.ctrlKey || e.metaKey ? "Ctrl+" : "") + (e.shiftKey ? "Shift+" : "") + e.key;
  const action = KEYS[name];
  if (!action) return;
  e.preventDefault();
  action();
});

act.startPage();
