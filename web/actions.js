// Actions: what a click, a key or a link does to the state. Each ends in
// changed(), which renders the new position and asks about it.
import { NOTRUMP, SEAT_NAMES, cardWords, declarerOf, leaderOf } from "./cards.js";
import { requestBody } from "./answer_format.js";
import { dealProblem, emptyOwners, fillLastHand, formatPBN, fullDeal, handOf, parsePBN, randomDeal, replay } from "./deal.js";
import { BOARD_NAME_LIMIT, decodeBoard, decodeState, encodeBoard, encodeState } from "./link.js";
import { parseLIN, parsePBNFile, recordClaim } from "./records.js";
import { boardDealer, boardVulnerability } from "./scoring.js";
import { askFigures, askTable as askTableOf, rememberedFigures, rememberedTable, tablesAvailable } from "./answers.js";
import { BOARD_DEFAULTS, dealPosition, isPlayStep, openLine, position, prefixBody, restore, sameState, snapshot, solve, state, undoList, view } from "./state.js";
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
  announcePlay();
  // The fragment holds the whole position; a lin= query has done its work.
  history.replaceState(null, "", location.pathname + "#" + encodeState({ ...state, ahead: cardsAhead() }) + "&" + encodeBoard(state));
  // Board number, dealer or vulnerability: the cards are the same, and so is their answer.
  if (solve.body !== null && solve.body === currentBody() && (solve.status === "done" || solve.status === "solving")) {
    render();
    askTable();
    if (solve.status === "done") fillCosts();
    return;
  }
  abandonSolve();
  if (solveNow) {
    startSolve();
  } else {
    render();
    askTable();
    fillCosts();
  }
}

// Says what the play did, for a screen reader: the card played, or how far
// the play went back or forward.
let announcedPlay = null; // [the deal, trumps and leader, the cards played] when last said

function announcePlay() {
  const before = announcedPlay;
  announcedPlay = [formatPBN(state.owners) + state.strain + state.leader, state.played.slice()];
  if (!before || before[0] !== announcedPlay[0]) return;
  const [, was] = before;
  const now = state.played;
  const same = (n) => now.slice(0, n).every((c, i) => c === was[i]);
  const who = (k) => SEAT_NAMES[replay({ ...state, played: now.slice(0, k) }).toMove];
  const at = () => (now.length === 0 ? "the first card" : `trick ${Math.floor(now.length / 4) + (now.length % 4 ? 1 : 0)}, card ${((now.length - 1) % 4) + 1}`);
  let text = "";
  if (now.length === was.length + 1 && same(was.length)) text = `${who(was.length)} plays the ${cardWords(now[now.length - 1])}.`;
  else if (now.length + 1 === was.length && same(now.length)) text = `Back: ${who(now.length)}'s ${cardWords(was[now.length])} taken back.`;
  else if (now.length < was.length && same(now.length)) text = `Back to ${at()}.`;
  else if (now.length > was.length && same(was.length)) text = `Forward to ${at()}.`;
  if (text) $("announce").textContent = text;
}

// The cards of the line of play after the ones played: the redo list's play steps.
function cardsAhead() {
  const ahead = [];
  let at = state;
  for (let i = future.length - 1; i >= 0 && isPlayStep(at, future[i]) && !future[i].claim; i--) {
    at = future[i];
    ahead.push(at.played[at.played.length - 1]);
  }
  return ahead;
}

// Puts the cards ahead of a link into the redo list, as far as they can be played.
function openAhead(ahead, notes) {
  const line = [...state.played, ...ahead];
  const fits = replay({ ...state, played: line });
  const usable = fits.error ? fits.played - state.played.length : ahead.length;
  if (usable < ahead.length) notes.push(`Only the first ${usable} of the link's cards ahead can be played; the others are left out.`);
  for (let k = state.played.length + usable; k > state.played.length; k--) future.push({ ...snapshot(), played: line.slice(0, k), claim: null });
}

// The question about the position shown, or null when there is none to ask.
const currentBody = () => (dealProblem(state.owners) || view.pos.over ? null : requestBody(view.pos, state.strain));

// Keeps the current state for undo; a new action forgets what was undone.
export function record() {
  stopAutoplay();
  view.defendNext = false;
  past.push(snapshot());
  future.length = 0;
}

// A player's own action ends "play the rest".
export function stopAutoplay() {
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
  defendIfHidden();
}

// Playing as declarer: once the figures come, a hidden defender plays the
// suggested card, a moment later so that the card can be seen arriving.
function defendIfHidden() {
  const pos = view.pos;
  if (!view.hideDefenders || !view.defendNext || pos.over || solve.status !== "done") return;
  if (pos.toMove % 2 === declarerOf(state.leader) % 2) return;
  const body = solve.body;
  setTimeout(() => {
    if (view.hideDefenders && view.defendNext && solve.status === "done" && solve.body === body) playCard(solve.report.best);
  }, 400);
}

export function setHideDefenders(on) {
  view.hideDefenders = on;
  view.defendNext = on;
  render();
  defendIfHidden();
}

export function setFigureMode(mode) {
  view.figureMode = mode;
  render();
}

export function setBottomSeat(seat) {
  view.bottom = seat;
  render();
}

export function cancelSolve() {
  if (solve.status !== "solving" && !view.autoplay) return;
  stopAutoplay();
  abandonSolve();
  // The table waits for the figures; cancelled, it is not asked either.
  tableController?.abort();
  tableController = null;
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
  view.defendNext = true;
  changed();
}

export function undo() {
  hideDealMessage();
  if (!past.length) return;
  stopAutoplay();
  view.defendNext = false;
  future.push(snapshot());
  restore(past.pop());
  changed();
}

export function redo() {
  hideDealMessage();
  if (!future.length) return;
  stopAutoplay();
  view.defendNext = false;
  past.push(snapshot());
  restore(future.pop());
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
  state.board = text.trim().slice(0, BOARD_NAME_LIMIT) || "1";
  state.dealer = boardDealer(state.board);
  state.vul = boardVulnerability(state.board);
  changed();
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

// A board from a hand record: its deal, dealer, vulnerability, contract,
// play and its claim, players and auction. Without a contract it is played in notrump
// with West on lead, whatever the board before had.
export function boardState(b) {
  const contract = b.contract || null;
  const strain = contract ? contract.strain : NOTRUMP;
  const leader = contract ? leaderOf(b.declarer) : b.playLeader >= 0 ? b.playLeader : 3;
  return {
    ...BOARD_DEFAULTS,
    owners: b.owners, strain, leader, played: b.played || [], board: b.board, dealer: b.dealer, vul: b.vul, contract,
    tags: b.tags || [], names: b.names || null, auction: b.auction || null, claim: recordClaim(b),
  };
}

// Each board of a hand record keeps its own state and its own undo list:
// coming back shows it as it was left.
export function openBoard(i) {
  const b = view.boards[i];
  if (!b) return;
  stopAutoplay();
  const shown = view.boards[view.boardIndex];
  if (shown) shown.saved = { state: snapshot(), past: past.slice(), future: future.slice() };
  view.boardIndex = i;
  view.pbnEdited = false;
  if (b.saved) {
    restore(b.saved.state);
    past.splice(0, past.length, ...b.saved.past);
    future.splice(0, future.length, ...b.saved.future);
  } else {
    past.length = 0;
    Object.assign(state, b.error ? { ...BOARD_DEFAULTS, owners: emptyOwners(), played: [], board: b.board } : boardState(b));
    openLine();
  }
  changed();
  if (b.error) showDealMessage(b.error);
  else hideDealMessage();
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
      openLine();
      changed();
      return true;
    }
    if (/^\s*\[\s*\w+\s+"/m.test(text) && !/^\s*\[\s*Deal\s+"[^"]*"\s*\]\s*$/i.test(text)) {
      const found = parsePBNFile(text);
      if (!found.length) throw new Error("The PBN text holds no [Deal] tag.");
      view.boards = found;
      view.boardIndex = -1;
      $("board-list").replaceChildren();
      $("pbn").blur();
      const first = found.findIndex((b) => !b.error);
      openBoard(first >= 0 ? first : 0);
      return first >= 0;
    }
    const owners = parsePBN(text);
    fillLastHand(owners);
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
// that hand record. A link that cannot be read stays in the address bar,
// beside the reason, and nothing is solved. Returns false without a link.
export function restoreFromUrl() {
  const hash = location.hash.replace(/^#/, "");
  const search = location.search;
  view.pbnEdited = false;
  if (/[?&]lin=/.test(search) || /(^|&)lin=/.test(hash)) {
    try {
      const b = parseLIN(/lin=/.test(search) ? search : "#" + hash);
      hideDealMessage();
      Object.assign(state, boardState(b));
      past.length = 0;
      openLine();
      changed();
    } catch (e) {
      unreadableLink(e);
    }
    return true;
  }
  if (!hash) return false;
  let shared;
  try {
    shared = decodeState(hash);
  } catch (e) {
    unreadableLink(e);
    return true;
  }
  const { notes, ...board } = decodeBoard(hash);
  if (board.contract) shared.strain = board.contract.strain;
  const { ahead, ...position } = shared;
  Object.assign(state, BOARD_DEFAULTS, position, board);
  // A claim must give out exactly the tricks still to come.
  const left = replay(state);
  const tricksLeft = left.error ? -1 : state.owners.filter((o) => o >= 0).length / 4 - left.tricks.length;
  if (state.claim && (left.over || state.claim[0] + state.claim[1] !== tricksLeft)) {
    notes.push(`The claim ${state.claim.join("-")} in the link does not give out the ${Math.max(0, tricksLeft)} tricks still to come; it is left out.`);
    state.claim = null;
  }
  openLine();
  if (!state.claim) openAhead(ahead, notes);
  if (notes.length) showDealMessage(notes.join(" "));
  else hideDealMessage();
  changed();
  return true;
}

function unreadableLink(e) {
  abandonSolve();
  Object.assign(state, BOARD_DEFAULTS, { owners: emptyOwners(), played: [] });
  past.length = 0;
  future.length = 0;
  view.pos = position();
  render();
  showDealMessage("This link could not be read: " + e.message);
  $("status").textContent = "Nothing is solved: the link holds no deal that can be read.";
}

// A pasted link replaces the position; what was undoable, and the hand record, belonged to another deal.
export function linkPasted() {
  past.length = 0;
  future.length = 0;
  view.boards = [];
  view.boardIndex = -1;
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

export function setShowOriginal(on) {
  view.showOriginal = on;
  render();
}

export function textEdited() {
  view.pbnEdited = true;
}

export const previousBoard = () => view.boardIndex > 0 && openBoard(view.boardIndex - 1);
export const nextBoard = () => view.boardIndex < view.boards.length - 1 && openBoard(view.boardIndex + 1);
