// The page: keeps the deal and the cards played, renders the table, asks the
// solver CGI about the current position and shows its answer.
import {
  SEAT_NAMES, SUIT_SYMBOLS, STRAIN_NAMES,
  cardLabel, cardToken, decodeState, dealProblem, emptyOwners, encodeState, formatPBN,
  handOf, parseAnswer, parsePBN, randomDeal, rankLabel, replay, requestBody, suitOf,
} from "./deal.js";

const SOLVER_URL = "cgi-bin/solver.cgi";
const $ = (id) => document.getElementById(id);

const state = {
  owners: emptyOwners(),
  strain: 4,
  leader: 3,
  played: [],
  redo: [],
};
let pos = replay(state);

// The answer shown belongs to exactly one request body; anything else that
// arrives is stale and dropped.
const solve = { status: "idle", body: null, report: null, message: null, controller: null, started: 0, timer: null };

function setProblem(owners, strain, leader, played = []) {
  Object.assign(state, { owners, strain, leader, played, redo: [] });
  changed({ solveNow: false });
}

// Every change of the position goes through here: drop the pending answer,
// record the position in the URL, render, and solve when asked.
function changed({ solveNow }) {
  pos = replay(state);
  if (pos.error) {
    state.played = state.played.slice(0, pos.played);
    showDealMessage(pos.error);
  }
  abandonSolve();
  history.replaceState(null, "", "#" + encodeState(state));
  if (solveNow) startSolve();
  render();
}

function abandonSolve() {
  if (solve.controller) solve.controller.abort();
  clearInterval(solve.timer);
  Object.assign(solve, { status: "idle", body: null, report: null, message: null, controller: null, timer: null });
}

function currentBody() {
  return requestBody(pos, state.strain);
}

async function startSolve() {
  abandonSolve();
  const problem = dealProblem(state.owners);
  if (problem) {
    Object.assign(solve, { status: "error", message: problem });
    render();
    return;
  }
  if (pos.over) return;
  const body = currentBody();
  const controller = new AbortController();
  Object.assign(solve, { status: "solving", body, controller, started: Date.now() });
  solve.timer = setInterval(renderStatus, 500);
  render();
  let outcome;
  try {
    const response = await fetch(SOLVER_URL, {
      method: "POST",
      body,
      headers: { "Content-Type": "text/plain" },
      cache: "no-store",
      signal: controller.signal,
    });
    const text = await response.text();
    outcome = response.ok
      ? { answer: parseAnswer(text) }
      : { error: `The server failed: HTTP ${response.status} ${response.statusText}`.trim() };
  } catch (e) {
    outcome = { error: `Could not reach the solver (${e.message || e}).` };
  }
  // Anything that happened meanwhile (a card played, undo, a new deal) has
  // abandoned this request; its answer is about another position.
  if (solve.controller !== controller || controller.signal.aborted) return;
  if (outcome.answer) outcome = answerFor(outcome.answer);
  clearInterval(solve.timer);
  if (outcome.report) Object.assign(solve, { status: "done", report: outcome.report, controller: null });
  else Object.assign(solve, { status: "error", message: outcome.error, controller: null });
  render();
}

function answerFor(answer) {
  if (answer.kind === "refusal") return { error: `The solver refused the request: ${answer.message}` };
  if (answer.kind === "garbled") return { error: `The solver's answer could not be read. ${answer.message}` };
  // A report must speak about exactly the cards that may be played now.
  const legal = new Set(pos.legal);
  const fits = answer.figures.size === legal.size && [...answer.figures.keys()].every((c) => legal.has(c)) && legal.has(answer.best);
  if (!fits) return { error: "The solver's answer does not fit this position." };
  return { report: answer };
}

// ---- rendering ----

function cardFace(card) {
  const el = document.createElement("span");
  el.className = "face " + (suitOf(card) === 1 || suitOf(card) === 2 ? "red" : "black");
  el.textContent = cardLabel(card);
  return el;
}

function renderHand(seat) {
  const box = $("seat-" + seat);
  box.replaceChildren();
  const toMove = !pos.over && pos.toMove === seat;
  box.classList.toggle("to-move", toMove);
  const name = document.createElement("div");
  name.className = "seat-name";
  name.textContent = SEAT_NAMES[seat] + (toMove ? " \u2013 to play" : "");
  box.append(name);
  const report = solve.status === "done" ? solve.report : null;
  const best = report ? Math.max(...report.figures.values()) : null;
  const cards = handOf(pos.hands, seat);
  for (let suit = 0; suit < 4; suit++) {
    const row = document.createElement("div");
    row.className = "suit-row";
    const sym = document.createElement("span");
    sym.className = "suit " + (suit === 1 || suit === 2 ? "red" : "black");
    sym.textContent = SUIT_SYMBOLS[suit];
    row.append(sym);
    const inSuit = cards.filter((c) => suitOf(c) === suit);
    if (inSuit.length === 0) {
      const dash = document.createElement("span");
      dash.className = "void";
      dash.textContent = "\u2013";
      row.append(dash);
    }
    for (const card of inSuit) {
      const playable = toMove && pos.legal.includes(card);
      const btn = document.createElement("button");
      btn.type = "button";
      btn.className = "card " + (suit === 1 || suit === 2 ? "red" : "black");
      btn.dataset.card = cardToken(card);
      btn.textContent = rankLabel(card);
      btn.disabled = !playable;
      btn.setAttribute("aria-label", cardLabel(card));
      if (playable) {
        btn.classList.add("playable");
        btn.addEventListener("click", () => playCard(card));
      }
      if (report && report.figures.has(card)) {
        const figure = report.figures.get(card);
        const badge = document.createElement("span");
        badge.className = "badge";
        badge.textContent = figure;
        btn.append(badge);
        if (figure === best) btn.classList.add("optimal");
        if (card === report.best) btn.classList.add("suggested");
        btn.title = `${cardLabel(card)}: ${sideName(seat)} take ${figure} from this trick on`;
      }
      row.append(btn);
    }
    box.append(row);
  }
}

const sideName = (seat) => (seat % 2 === 0 ? "North-South" : "East-West");

function renderTable() {
  for (let seat = 0; seat < 4; seat++) $("trick-" + seat).replaceChildren();
  for (const { seat, card } of pos.trick) {
    const c = cardFace(card);
    c.classList.add("table-card");
    c.dataset.card = cardToken(card);
    $("trick-" + seat).append(c);
  }
  const last = pos.tricks[pos.tricks.length - 1];
  const lt = $("last-trick");
  lt.replaceChildren();
  if (last) {
    const faces = block("faces");
    for (const { card } of last.cards) faces.append(cardFace(card));
    lt.append(block("", `Last trick (won by ${SEAT_NAMES[last.winner]}):`), faces);
  }
  $("contract").replaceChildren(
    block("", "Trumps: " + (state.strain === 4 ? "Notrump" : SUIT_SYMBOLS[state.strain] + " " + STRAIN_NAMES[state.strain])),
    block("", "Opening lead: " + SEAT_NAMES[state.leader]),
  );
  const trickNo = pos.tricks.length + (pos.over ? 0 : 1);
  $("taken").replaceChildren(
    block("", "Tricks taken"),
    block("", "NS ", bold(pos.taken[0], "taken-ns"), " \u00b7 EW ", bold(pos.taken[1], "taken-ew")),
    block("small", pos.over ? "Hand over" : `Playing trick ${trickNo}`),
  );
  $("legend").replaceChildren(
    block("small", "Number on a card: tricks its side takes from this trick on if it is played now."),
    block("small", "Green: the best cards. Ringed: the suggested card."),
  );
}

// A <div> with an optional class and the given children.
function block(cls, ...children) {
  const el = document.createElement("div");
  if (cls) el.className = cls;
  el.append(...children);
  return el;
}

function bold(text, id) {
  const b = document.createElement("b");
  b.id = id;
  b.textContent = text;
  return b;
}

function renderStatus() {
  const st = $("status");
  st.replaceChildren();
  st.className = "status";
  if (solve.status === "solving") {
    const secs = Math.floor((Date.now() - solve.started) / 1000);
    const spinner = document.createElement("span");
    spinner.className = "spinner";
    spinner.setAttribute("aria-hidden", "true");
    st.append(spinner, "Solving\u2026" + (secs >= 1 ? ` ${secs} s` : ""));
    st.classList.add("busy");
  } else if (pos.over) {
    st.append(`Hand over: North-South took ${pos.taken[0]}, East-West ${pos.taken[1]}.`);
  } else if (solve.status === "idle") {
    st.append(dealProblem(state.owners) || "Press Solve to see every card's result.");
  }
}

function renderResult() {
  renderStatus();
  const err = $("error");
  err.hidden = solve.status !== "error";
  err.textContent = solve.status === "error" ? solve.message : "";
  const report = solve.status === "done" ? solve.report : null;
  $("report").hidden = !report;
  if (!report) return;
  $("result-ns").textContent = report.ns;
  $("result-ew").textContent = report.ew;
  const played = pos.tricks.length;
  $("totals").textContent = played
    ? `Tricks taken so far: NS ${pos.taken[0]}, EW ${pos.taken[1]}. Final result: NS ${pos.taken[0] + report.ns}, EW ${pos.taken[1] + report.ew}.`
    : `Final result: NS ${report.ns}, EW ${report.ew}.`;
  const sug = $("suggested");
  sug.replaceChildren(cardFace(report.best), ` by ${SEAT_NAMES[pos.toMove]}`);
  $("stats").textContent = `Search time ${report.seconds.toFixed(2)} s, ${report.nodes.toLocaleString("en-US")} nodes`;
}

function renderControls() {
  $("undo").disabled = state.played.length === 0;
  $("restart").disabled = state.played.length === 0;
  $("redo").disabled = state.redo.length === 0;
  $("solve").disabled = solve.status === "solving" || pos.over || dealProblem(state.owners) !== null;
  $("strain").value = String(state.strain);
  $("leader").value = String(state.leader);
  if (document.activeElement !== $("pbn")) $("pbn").value = formatPBN(state.owners);
}

function renderPicker() {
  const picker = $("picker");
  if (!picker.childElementCount) {
    for (let suit = 0; suit < 4; suit++) {
      const row = document.createElement("div");
      row.className = "picker-row";
      const sym = document.createElement("span");
      sym.className = "suit " + (suit === 1 || suit === 2 ? "red" : "black");
      sym.textContent = SUIT_SYMBOLS[suit];
      row.append(sym);
      for (let i = 0; i < 13; i++) {
        const card = suit * 13 + i;
        const btn = document.createElement("button");
        btn.type = "button";
        btn.className = "pick " + (suit === 1 || suit === 2 ? "red" : "black");
        btn.dataset.card = cardToken(card);
        btn.addEventListener("click", () => pickCard(card));
        row.append(btn);
      }
      picker.append(row);
    }
  }
  picker.querySelectorAll("button.pick").forEach((btn, card) => {
    const owner = state.owners[card];
    btn.replaceChildren(rankLabel(card));
    btn.dataset.owner = owner < 0 ? "" : "NESW"[owner];
    if (owner >= 0) {
      const tag = document.createElement("small");
      tag.textContent = "NESW"[owner];
      btn.append(tag);
    }
    btn.setAttribute("aria-label", cardLabel(card) + (owner < 0 ? "" : " (" + SEAT_NAMES[owner] + ")"));
  });
  $("picker-counts").textContent = [0, 1, 2, 3].map((s) => `${SEAT_NAMES[s]} ${handOf(state.owners, s).length}`).join(" \u00b7 ");
}

function render() {
  for (let seat = 0; seat < 4; seat++) renderHand(seat);
  renderTable();
  renderResult();
  renderControls();
  renderPicker();
}

// ---- actions ----

function playCard(card) {
  hideDealMessage();
  if (!pos.legal.includes(card)) return;
  if (state.redo.length && state.redo[state.redo.length - 1] === card) state.redo.pop();
  else state.redo = [];
  state.played = [...state.played, card];
  changed({ solveNow: true });
}

function undo() {
  hideDealMessage();
  if (!state.played.length) return;
  state.redo.push(state.played[state.played.length - 1]);
  state.played = state.played.slice(0, -1);
  changed({ solveNow: true });
}

function redo() {
  hideDealMessage();
  if (!state.redo.length) return;
  state.played = [...state.played, state.redo.pop()];
  changed({ solveNow: true });
}

function restart() {
  hideDealMessage();
  if (!state.played.length) return;
  state.redo = state.redo.concat(state.played.slice().reverse());
  state.played = [];
  changed({ solveNow: true });
}

function pickCard(card) {
  const seat = Number(document.querySelector('input[name="edit-seat"]:checked').value);
  const owners = state.owners.slice();
  owners[card] = owners[card] === seat ? -1 : seat;
  hideDealMessage();
  setProblem(owners, state.strain, state.leader);
}

function fillRest() {
  const owners = state.owners.slice();
  const counts = [0, 1, 2, 3].map((s) => handOf(owners, s).length);
  if (counts.some((n) => n > 13)) {
    showDealMessage("A hand has more than 13 cards.");
    return;
  }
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

function showDealMessage(text) {
  $("deal-message").textContent = text;
  $("deal-message").hidden = false;
}

function hideDealMessage() {
  $("deal-message").hidden = true;
}

function loadPBN() {
  let owners;
  try {
    owners = parsePBN($("pbn").value);
  } catch (e) {
    showDealMessage(e.message);
    return;
  }
  const problem = dealProblem(owners);
  if (problem) {
    showDealMessage(problem);
    return;
  }
  hideDealMessage();
  $("pbn").blur();
  setProblem(owners, state.strain, state.leader);
}

// Opening a link restores its position and solves it.
function restoreFromUrl() {
  const hash = location.hash.replace(/^#/, "");
  if (!hash) return false;
  let shared;
  try {
    shared = decodeState(hash);
  } catch (e) {
    showDealMessage("This link could not be read: " + e.message);
    return false;
  }
  hideDealMessage();
  Object.assign(state, shared, { redo: [] });
  changed({ solveNow: dealProblem(state.owners) === null });
  return true;
}

async function share() {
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

$("solve").addEventListener("click", startSolve);
$("undo").addEventListener("click", undo);
$("redo").addEventListener("click", redo);
$("restart").addEventListener("click", restart);
$("share").addEventListener("click", share);
$("load-pbn").addEventListener("click", loadPBN);
$("pbn").addEventListener("keydown", (e) => {
  if (e.key === "Enter" && !e.shiftKey) {
    e.preventDefault();
    loadPBN();
  }
});
$("random").addEventListener("click", () => {
  hideDealMessage();
  setProblem(randomDeal(), state.strain, state.leader);
});
$("strain").addEventListener("change", (e) => setProblem(state.owners, Number(e.target.value), state.leader));
$("leader").addEventListener("change", (e) => setProblem(state.owners, state.strain, Number(e.target.value)));
$("clear-deal").addEventListener("click", () => setProblem(emptyOwners(), state.strain, state.leader));
$("fill-rest").addEventListener("click", fillRest);
window.addEventListener("hashchange", restoreFromUrl);
document.addEventListener("keydown", (e) => {
  if (e.target.closest("input, textarea, select")) return;
  if (e.key === "ArrowLeft") undo();
  if (e.key === "ArrowRight") redo();
});

if (!restoreFromUrl()) {
  state.owners = randomDeal();
  changed({ solveNow: false });
}
