// Actions: what a click, a key or a link does to the state. Each ends in
// changed(), which renders the new position and asks about it.
import { SEAT_LETTERS, SEAT_NAMES, STRAIN_LETTERS, declarerOf, leaderOf } from "./cards.js";
import { requestBody } from "./answer_format.js";
import { dealProblem, emptyOwners, fillLastHand, formatPBN, fullDeal, handOf, parsePBN, randomDeal, replay } from "./deal.js";
import { decodeState, encodeState } from "./link.js";
import { formatBoardPBN, parseLIN, parsePBNFile, textDiagram } from "./records.js";
import { VULNERABILITIES, boardDealer, boardVulnerability } from "./scoring.js";
import { askFigures, askTable as askTableOf, rememberedFigures, rememberedTable, tablesAvailable } from "./answers.js";
import { dealPosition, position, prefixBody, restore, sameState, snapshot, solve, state, undoList, view } from "./state.js";
import { currentTableKey, hideDealMessage, render, renderControls, renderDDTable, renderHistory, renderStatus, showDealMessage, dealMessageShown } from "./render.js";

const $ = (id) => document.getElementById(id);
const { past, future } = undoList;

// ---- every change of the position goes through here ----

// Drop the pending answer, record the position in the URL, render, and ask
// about the new position.
export function changed({ solveNow = true } = {}) {
  view.pos = position();
  if (view.pos.error) {
    state.played = state.played.slice(0, view.pos.played);
    showDealMessage(view.pos.error);
  }
  abandonSolve();
  // The fragment holds the whole position; a lin= query has done its work.
  history.replaceState(null, "", location.pathname + "#" + encodeState(state) + boardFragment());
  if (solveNow) {
    startSolve();
  } else {
    render();
    askTable();
    fillCosts();
  }
}

function boardFragment() {
  let s = `&board=${encodeURIComponent(state.board)}&dealer=${SEAT_LETTERS[state.dealer].toLowerCase()}&vul=${VULNERABILITIES[state.vul].toLowerCase()}`;
  if (state.contract) s += "&contract=" + contractCode(state.contract);
  return s;
}

const contractCode = (c) => c.level + STRAIN_LETTERS[c.strain] + "x".repeat(c.doubled);

// Keeps the current state for undo; a new action forgets what was undone.
function record() {
  stopAutoplay();
  past.push(snapshot());
  future.length = 0;
}

// A player's own action ends "play the rest".
function stopAutoplay() {
  if (!view.autoplay) return;
  view.autoplay.controller.abort();
  view.autoplay = null;
}

function setProblem(owners, strain, leader, played = []) {
  view.pbnEdited = false;
  // A deal of the player's own is no board of the hand record.
  view.boards = [];
  view.boardIndex = -1;
  record();
  Object.assign(state, { owners, strain, leader, played, claim: null });
  changed();
}

// ---- asking about the position shown ----

function abandonSolve() {
  if (solve.controller) solve.controller.abort();
  clearInterval(solve.timer);
  Object.assign(solve, { status: "idle", body: null, report: null, message: null, controller: null, timer: null });
}

export async function startSolve() {
  abandonSolve();
  const pos = view.pos;
  const problem = dealProblem(state.owners);
  if (problem || pos.over) {
    render();
    askTable();
    fillCosts();
    return;
  }
  const controller = new AbortController();
  const body = requestBody(pos, state.strain);
  Object.assign(solve, { status: "solving", body, controller, started: performance.now() });
  const asking = askFigures(pos, state.strain, controller.signal);
  // A remembered answer shows at once, without a flash of "Solving".
  if (!rememberedFigures(body)) {
    solve.timer = setInterval(renderStatus, 500);
    render();
  }
  const outcome = await asking;
  // Anything that happened meanwhile (a card played, undo, a new deal) has
  // abandoned this request; its answer is about another position.
  if (solve.controller !== controller || controller.signal.aborted) return;
  clearInterval(solve.timer);
  const waited = (performance.now() - solve.started) / 1000;
  if (outcome.report) {
    Object.assign(solve, { status: "done", report: outcome.report, controller: null, waited, remembered: !!outcome.remembered });
  } else {
    Object.assign(solve, { status: "error", message: outcome.error, controller: null });
  }
  render();
  // The table and the history's marks wait for the figures, which a player waits for.
  askTable();
  if (outcome.report) fillCosts();
}

export function cancelSolve() {
  if (solve.status !== "solving" && !view.autoplay) return;
  stopAutoplay();
  abandonSolve();
  solve.status = "cancelled";
  render();
}

// ---- the double-dummy table of the deal, asked once per deal ----

let tableController = null;

async function askTable() {
  if (!fullDeal(state.owners) || !tablesAvailable()) {
    renderDDTable();
    return;
  }
  const key = currentTableKey();
  if (rememberedTable(key)) {
    renderDDTable();
    return;
  }
  if (tableController?.key === key) return;
  tableController?.abort();
  const controller = new AbortController();
  controller.key = key;
  tableController = controller;
  renderDDTable();
  await askTableOf(dealPosition(), state.dealer, state.vul, controller.signal);
  if (controller.signal.aborted) return;
  if (tableController === controller) tableController = null;
  renderDDTable();
}

// ---- what each played card cost, filled in the background ----

let costRun = null;

// Asks, one at a time, about every earlier position whose figures are not
// known yet, so that the history can mark the cards that lost tricks.
async function fillCosts() {
  if (costRun || dealProblem(state.owners) || !tablesAvailable()) return;
  const run = { controller: new AbortController() };
  costRun = run;
  try {
    for (;;) {
      if (solve.status === "solving" || view.autoplay) break;
      const owners = state.owners;
      const i = state.played.findIndex((_, k) => !rememberedFigures(prefixBody(k)));
      if (i < 0) break;
      const before = replay({ ...state, played: state.played.slice(0, i) });
      const outcome = await askFigures(before, state.strain, run.controller.signal, "history");
      if (outcome.aborted || outcome.error || owners !== state.owners) break;
      renderHistory();
    }
  } finally {
    costRun = null;
  }
}

// ---- play ----

export function playCard(card) {
  hideDealMessage();
  if (!view.pos.legal.includes(card)) return;
  stopAutoplay();
  const before = snapshot();
  state.played = [...state.played, card];
  past.push(before);
  // Playing the card that was taken back keeps the rest of the redo list.
  if (future.length && sameState(future[future.length - 1], state)) future.pop();
  else future.length = 0;
  view.focusAfterRender = true;
  changed();
}

export function undo() {
  hideDealMessage();
  if (!past.length) return;
  stopAutoplay();
  future.push(snapshot());
  restore(past.pop());
  changed();
}

export function redo() {
  hideDealMessage();
  if (!future.length) return;
  stopAutoplay();
  past.push(snapshot());
  restore(future.pop());
  changed();
}

export function restart() {
  hideDealMessage();
  if (!state.played.length && !state.claim) return;
  record();
  state.played = [];
  state.claim = null;
  changed();
}

export function goBackTo(i) {
  if (i >= state.played.length) return;
  record();
  state.played = state.played.slice(0, i);
  state.claim = null;
  changed();
}

// "Play the rest": the best card, again and again, to the end of the hand.
export async function playRest() {
  if (view.autoplay) return;
  const run = { controller: new AbortController() };
  view.autoplay = run;
  renderControls();
  try {
    while (!view.pos.over && view.autoplay === run) {
      const outcome = await askFigures(view.pos, state.strain, run.controller.signal);
      if (view.autoplay !== run) break;
      if (!outcome.report) {
        view.autoplay = null;
        Object.assign(solve, { status: "error", message: outcome.error || "No answer." });
        return;
      }
      const before = snapshot();
      state.played = [...state.played, outcome.report.best];
      past.push(before);
      future.length = 0;
      changed({ solveNow: false });
    }
  } finally {
    // Stopped by the player: whatever they did has taken over.
    const stopped = view.autoplay !== run;
    if (!stopped) view.autoplay = null;
    if (!stopped && !view.pos.over) startSolve();
    else render();
  }
}

// A claim: the tricks still to come go as best play gives them, at once.
export function claim() {
  if (solve.status !== "done" || view.pos.over) return;
  const { ns, ew } = solve.report;
  record();
  state.claim = [ns, ew];
  changed();
}

// ---- trumps, leader, contract, board ----

// Trumps or the leader change: the cards played stay as far as they can
// still be played, and Undo brings back the old ones.
export function setStrainLeader(strain, leader) {
  record();
  Object.assign(state, { strain, leader, claim: null });
  if (state.contract && state.contract.strain !== strain) state.contract = { ...state.contract, strain };
  const kept = replay(state);
  if (kept.error) {
    state.played = state.played.slice(0, kept.played);
    showDealMessage(`Only the first ${kept.played} card${kept.played === 1 ? "" : "s"} played still fit; Undo brings back the others.`);
  }
  changed();
}

export const setStrain = (strain) => setStrainLeader(strain, state.leader);
export const setLeader = (leader) => setStrainLeader(state.strain, leader);

export function chooseContract(declarer, strain, level) {
  hideDealMessage();
  record();
  const doubled = state.contract ? state.contract.doubled : 0;
  Object.assign(state, { contract: { level, strain, doubled }, strain, leader: leaderOf(declarer), played: [], claim: null });
  changed();
}

export function setContractPart() {
  const level = Number($("level").value);
  const declarer = Number($("declarer").value);
  record();
  state.contract = level ? { level, strain: state.strain, doubled: Number($("doubled").value) } : null;
  state.leader = leaderOf(declarer);
  const kept = replay(state);
  if (kept.error) state.played = state.played.slice(0, kept.played);
  changed();
}

export function setBoardNumber(text) {
  record();
  state.board = text.trim() || "1";
  state.dealer = boardDealer(state.board);
  state.vul = boardVulnerability(state.board);
  changed({ solveNow: solve.status !== "done" });
}

export function setDealer(dealer) {
  record();
  state.dealer = dealer;
  changed();
}

export function setVulnerability(vul) {
  record();
  state.vul = vul;
  changed();
}

// ---- the deal: picked by hand, random, typed or loaded ----

export function pickCard(card) {
  const seat = Number(document.querySelector('input[name="edit-seat"]:checked').value);
  const owners = state.owners.slice();
  if (owners[card] !== seat && handOf(owners, seat).length >= 13) {
    showDealMessage(`${SEAT_NAMES[seat]} already has 13 cards; take one back first.`);
    return;
  }
  owners[card] = owners[card] === seat ? -1 : seat;
  hideDealMessage();
  setProblem(owners, state.strain, state.leader);
}

export function fillRest() {
  const owners = state.owners.slice();
  const counts = [0, 1, 2, 3].map((s) => handOf(owners, s).length);
  const free = owners.map((o, c) => (o < 0 ? c : -1)).filter((c) => c >= 0);
  for (let i = free.length - 1; i > 0; i--) {
    const j = Math.floor(Math.random() * (i + 1));
    [free[i], free[j]] = [free[j], free[i]];
  }
  for (let seat = 0; seat < 4; seat++) {
    for (; counts[seat] < 13; counts[seat]++) owners[free.pop()] = seat;
  }
  hideDealMessage();
  setProblem(owners, state.strain, state.leader);
}

export function randomBoard() {
  hideDealMessage();
  setProblem(randomDeal(), state.strain, state.leader);
}

export function clearDeal() {
  setProblem(emptyOwners(), state.strain, state.leader);
}

// A board from a hand record: its deal, dealer, vulnerability, contract and play.
function boardState(b) {
  const contract = b.contract || null;
  const strain = contract ? contract.strain : state.strain;
  const leader = contract ? leaderOf(b.declarer) : b.playLeader >= 0 ? b.playLeader : state.leader;
  return { owners: b.owners, strain, leader, played: b.played || [], board: b.board, dealer: b.dealer, vul: b.vul, contract, tags: b.tags, claim: null };
}

export function openBoard(i) {
  const b = view.boards[i];
  if (!b) return;
  view.boardIndex = i;
  if (b.error) {
    showDealMessage(b.error);
    render();
    return;
  }
  hideDealMessage();
  view.pbnEdited = false;
  record();
  Object.assign(state, boardState(b));
  changed();
}

// Reads the text box: a PBN deal, a PBN file of one or many boards, or a
// LIN string or link. Returns false (and says why) when it cannot.
export function loadInput() {
  const text = $("pbn").value;
  try {
    if (/(^|\|)md\|/i.test(text) || /[?#&]lin=/.test(text)) {
      view.boards = [];
      const b = parseLIN(text);
      $("pbn").blur();
      hideDealMessage();
      view.pbnEdited = false;
      record();
      Object.assign(state, boardState(b));
      changed();
      return true;
    }
    if (/^\s*\[\s*\w+\s+"/m.test(text) && !/^\s*\[\s*Deal\s+"[^"]*"\s*\]\s*$/i.test(text)) {
      const found = parsePBNFile(text);
      if (!found.length) throw new Error("The PBN text holds no [Deal] tag.");
      view.boards = found;
      $("board-list").replaceChildren();
      $("pbn").blur();
      const first = found.findIndex((b) => !b.error);
      openBoard(first >= 0 ? first : 0);
      return first >= 0;
    }
    const owners = parsePBN(text);
    const problem = dealProblem(owners);
    if (problem) throw new Error(problem);
    hideDealMessage();
    $("pbn").blur();
    setProblem(owners, state.strain, state.leader);
    return true;
  } catch (e) {
    showDealMessage(e.message);
    abandonSolve();
    render();
    return false;
  }
}

// Solve uses the text box when it holds something else than the deal shown.
export function solveClicked() {
  const text = $("pbn").value.trim();
  if (view.pbnEdited && text !== formatPBN(state.owners)) {
    loadInput();
    return;
  }
  view.pbnEdited = false;
  if (dealMessageShown() && dealProblem(state.owners) === null) hideDealMessage();
  startSolve();
}

// ---- links ----

// Opening a link restores its position and solves it; a lin= link opens
// that hand record.
export function restoreFromUrl() {
  const hash = location.hash.replace(/^#/, "");
  const search = location.search;
  if (/[?&]lin=/.test(search) || /(^|&)lin=/.test(hash)) {
    try {
      const b = parseLIN(/lin=/.test(search) ? search : "#" + hash);
      Object.assign(state, boardState(b));
      past.length = 0;
      future.length = 0;
      changed();
      return true;
    } catch (e) {
      showDealMessage("This link could not be read: " + e.message);
      return false;
    }
  }
  if (!hash) return false;
  let shared;
  try {
    shared = decodeState(hash);
  } catch (e) {
    showDealMessage("This link could not be read: " + e.message);
    return false;
  }
  hideDealMessage();
  view.pbnEdited = false;
  const q = new URLSearchParams(hash);
  const board = q.get("board") || "1";
  const dealer = q.get("dealer") ? SEAT_LETTERS.indexOf(q.get("dealer").toUpperCase()) : -1;
  const vul = q.get("vul") ? VULNERABILITIES.map((v) => v.toLowerCase()).indexOf(q.get("vul").toLowerCase()) : -1;
  const c = /^([1-7])([shdcn])(x{0,2})$/.exec((q.get("contract") || "").toLowerCase());
  const contract = c ? { level: Number(c[1]), strain: STRAIN_LETTERS.indexOf(c[2]), doubled: c[3].length } : null;
  if (contract) shared.strain = contract.strain;
  Object.assign(state, shared, {
    board,
    dealer: dealer >= 0 ? dealer : boardDealer(board),
    vul: vul >= 0 ? vul : boardVulnerability(board),
    contract,
  });
  changed();
  return true;
}

// A pasted link replaces the position; what was undoable belonged to another deal.
export function linkPasted() {
  past.length = 0;
  future.length = 0;
  restoreFromUrl();
}

export function startPage() {
  if (!restoreFromUrl()) {
    state.owners = randomDeal();
    changed();
  }
}

export async function share() {
  const url = location.href;
  let note = "Link in the address bar.";
  try {
    await navigator.clipboard.writeText(url);
    note = "Link copied.";
  } catch {
    // Clipboard access needs permission; the address bar has the link anyway.
  }
  $("share-note").textContent = note;
  setTimeout(() => ($("share-note").textContent = ""), 3000);
}

export function exportAs(kind) {
  const b = { ...state, declarer: declarerOf(state.leader) };
  $("export-text").value = kind === "pbn" ? formatBoardPBN(b) : textDiagram(b);
  $("export-box").hidden = false;
  $("export-text").select();
}

export function setShowOriginal(on) {
  view.showOriginal = on;
  render();
}

export function textEdited() {
  view.pbnEdited = true;
}

export const previousBoard = () => view.boardIndex > 0 && openBoard(view.boardIndex - 1);
export const nextBoard = () => view.boardIndex < view.boards.length - 1 && openBoard(view.boardIndex + 1);
