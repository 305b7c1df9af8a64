// The page: keeps the board and the cards played, renders the table, asks the
// engine endpoint about the current position and shows its answer.
import {
  SEAT_LETTERS, SEAT_NAMES, SUIT_NAMES, SUIT_SYMBOLS, STRAIN_NAMES, VULNERABILITIES,
  boardDealer, boardVulnerability, cardLabel, cardToken, contractLabel, dealProblem,
  decodeState, emptyOwners, encodeState, formatBoardPBN, formatPBN, handOf, isVulnerable, parseAnswer,
  parseFigures, parseLIN, parsePBN, parsePBNFile, parseTable, playCosts, randomDeal, rankLabel, replay,
  requestBody, resultLine, suitOf, textDiagram, trickHistory,
} from "./deal.js";

const ANSWER_URL = "cgi-bin/answer.cgi";
const SOLVER_URL = "cgi-bin/solver.cgi";
const $ = (id) => document.getElementById(id);

const state = {
  owners: emptyOwners(),
  strain: 4,
  leader: 3,
  played: [],
  board: "1",
  dealer: 0,
  vul: 0,
  contract: null, // {level, strain, doubled}; its declarer sits at the leader's right
  tags: [],
  claim: null, // [ns, ew]: the tricks still to come, claimed as best play gives them
};
let pos = position();
// Undo and redo step through whole snapshots of the state, so that a change
// of trumps or leader mid-play can be taken back like a card.
const past = [];
const future = [];
// The hand record loaded from a PBN file, and which of its boards is shown.
let boards = [];
let boardIndex = -1;

// ---- answers: asked once, remembered for the page's life ----

const answers = new Map(); // request body -> report
const tables = new Map(); // full deal PBN + dealer + vul -> {tricks, par} or {error}
let endpoint = ANSWER_URL; // falls back to the specified solver when the endpoint is not served

// The answer shown belongs to exactly one request body; anything else that
// arrives is stale and dropped.
const solve = { status: "idle", body: null, report: null, message: null, controller: null, started: 0, timer: null, waited: 0, remembered: false };
let focusAfterRender = false;
// True while the text box holds the player's own text, not yet used: it is
// then never overwritten with the deal shown.
let pbnEdited = false;
let showOriginal = false;
let autoplay = null; // {controller} while "play the rest" runs

// purpose "history" marks the background questions behind the history's marks.
async function fetchFigures(body, signal, purpose) {
  if (endpoint === ANSWER_URL) {
    const response = await fetch(ANSWER_URL + (purpose ? "?for=" + purpose : ""), {
      method: "POST",
      body: "position=" + body,
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      cache: "no-store",
      signal,
    });
    if (response.status === 404) {
      endpoint = SOLVER_URL;
      return fetchFigures(body, signal, purpose);
    }
    // A refusal comes as 400 with the reason in JSON.
    if (!response.ok && response.status !== 400) return { error: `The server failed: HTTP ${response.status} ${response.statusText}`.trim() };
    const text = await response.text();
    let json;
    try {
      json = JSON.parse(text);
    } catch {
      return { answer: { kind: "garbled", message: "The answer is not from the solver." } };
    }
    return { answer: parseFigures(json) };
  }
  const response = await fetch(SOLVER_URL, {
    method: "POST",
    body,
    headers: { "Content-Type": "text/plain" },
    cache: "no-store",
    signal,
  });
  const text = await response.text();
  return response.ok
    ? { answer: parseAnswer(text) }
    : { error: `The server failed: HTTP ${response.status} ${response.statusText}`.trim() };
}

// A report must speak about exactly the cards that may be played there.
function checkAnswer(answer, legalCards) {
  if (answer.kind === "refusal") return { error: `The solver refused the request: ${answer.message}` };
  if (answer.kind === "garbled") return { error: `The solver's answer could not be read. ${answer.message}` };
  const legal = new Set(legalCards);
  const fits = answer.figures.size === legal.size && [...answer.figures.keys()].every((c) => legal.has(c)) && legal.has(answer.best);
  if (!fits) return { error: "The solver's answer does not fit this position." };
  return { report: answer };
}

// Asks about a position (a replay result) and remembers the answer.
async function ask(position, signal, purpose) {
  const body = requestBody(position, state.strain);
  if (answers.has(body)) return { report: answers.get(body), remembered: true };
  let outcome;
  try {
    outcome = await fetchFigures(body, signal, purpose);
  } catch (e) {
    if (signal.aborted) return { aborted: true };
    return { error: `Could not reach the solver (${e.message || e}).` };
  }
  if (signal.aborted) return { aborted: true };
  if (outcome.answer) outcome = checkAnswer(outcome.answer, position.legal);
  if (outcome.report) answers.set(body, outcome.report);
  return outcome;
}

function setProblem(owners, strain, leader, played = []) {
  pbnEdited = false;
  // A deal of the player's own is no board of the hand record.
  boards = [];
  boardIndex = -1;
  record();
  Object.assign(state, { owners, strain, leader, played, claim: null });
  changed();
}

// Keeps the current state for undo; a new action forgets what was undone.
function record() {
  stopAutoplay();
  past.push(snapshot());
  future.length = 0;
}

// A player's own action ends "play the rest".
function stopAutoplay() {
  if (!autoplay) return;
  autoplay.controller.abort();
  autoplay = null;
}

const snapshot = () => JSON.parse(JSON.stringify(state));
const sameState = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// The position of the state; a claim ends the hand with the claimed tricks.
function position() {
  const p = replay(state);
  if (state.claim && !p.error) {
    p.taken = [p.taken[0] + state.claim[0], p.taken[1] + state.claim[1]];
    p.claimed = true;
    p.over = true;
    p.legal = [];
  }
  return p;
}

// Every change of the position goes through here: drop the pending answer,
// record the position in the URL, render, and ask about the new position.
function changed({ solveNow = true } = {}) {
  pos = position();
  if (pos.error) {
    state.played = state.played.slice(0, pos.played);
    showDealMessage(pos.error);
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

const contractCode = (c) => c.level + "shdcn"[c.strain] + "x".repeat(c.doubled);

function abandonSolve() {
  if (solve.controller) solve.controller.abort();
  clearInterval(solve.timer);
  Object.assign(solve, { status: "idle", body: null, report: null, message: null, controller: null, timer: null });
}

async function startSolve() {
  abandonSolve();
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
  const asking = ask(pos, controller.signal);
  // A remembered answer shows at once, without a flash of "Solving".
  if (!answers.has(body)) {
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

function cancelSolve() {
  if (solve.status !== "solving" && !autoplay) return;
  stopAutoplay();
  abandonSolve();
  solve.status = "cancelled";
  render();
}

// ---- the double-dummy table of the deal, asked once per deal ----

const fullDeal = () => [0, 1, 2, 3].every((s) => handOf(state.owners, s).length === 13);
const tableKey = () => `${formatPBN(state.owners)}|${state.dealer}|${state.vul}`;
let tableController = null;

async function askTable() {
  if (!fullDeal() || endpoint !== ANSWER_URL) {
    renderDDTable();
    return;
  }
  const key = tableKey();
  if (tables.has(key)) {
    renderDDTable();
    return;
  }
  if (tableController?.key === key) return;
  tableController?.abort();
  const controller = new AbortController();
  controller.key = key;
  tableController = controller;
  renderDDTable();
  const deal = replay({ owners: state.owners, strain: 4, leader: 0, played: [] });
  const body = `position=${requestBody(deal, 4)}&table=1&figures=0&dealer=${SEAT_LETTERS[state.dealer]}&vul=${VULNERABILITIES[state.vul]}`;
  let entry;
  try {
    const response = await fetch(ANSWER_URL, {
      method: "POST",
      body,
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      cache: "no-store",
      signal: controller.signal,
    });
    if (response.status === 404) {
      endpoint = SOLVER_URL;
      entry = null;
    } else if (!response.ok && response.status !== 400) {
      entry = { error: `HTTP ${response.status} ${response.statusText}`.trim() };
    } else {
      entry = parseTable(JSON.parse(await response.text()));
    }
  } catch (e) {
    if (controller.signal.aborted) return;
    entry = { error: e.message || String(e) };
  }
  if (tableController === controller) tableController = null;
  if (entry) tables.set(key, entry);
  renderDDTable();
}

// ---- what each played card cost, filled in the background ----

let costRun = null;

// Asks, one at a time, about every earlier position whose figures are not
// known yet, so that the history can mark the cards that lost tricks.
async function fillCosts() {
  if (costRun || dealProblem(state.owners) || endpoint !== ANSWER_URL) return;
  const run = { controller: new AbortController() };
  costRun = run;
  try {
    for (;;) {
      if (solve.status === "solving" || autoplay) break;
      const owners = state.owners;
      const i = state.played.findIndex((_, k) => !answers.has(prefixBody(k)));
      if (i < 0) break;
      const before = replay({ ...state, played: state.played.slice(0, i) });
      const outcome = await ask(before, run.controller.signal, "history");
      if (outcome.aborted || outcome.error || owners !== state.owners) break;
      renderHistory();
    }
  } finally {
    costRun = null;
  }
}

function prefixBody(k) {
  return requestBody(replay({ ...state, played: state.played.slice(0, k) }), state.strain);
}

function costs() {
  return playCosts(state.played, (i) => answers.get(prefixBody(i))?.figures);
}

// ---- rendering ----

function cardFace(card) {
  const el = document.createElement("span");
  el.className = "face " + (suitOf(card) === 1 || suitOf(card) === 2 ? "red" : "black");
  el.textContent = cardLabel(card);
  return el;
}

const RANK_WORDS = { A: "ace", K: "king", Q: "queen", J: "jack" };
const cardWords = (card) => `${RANK_WORDS[rankLabel(card)] || rankLabel(card)} of ${SUIT_NAMES[suitOf(card)].toLowerCase()}`;
const sideName = (seat) => (seat % 2 === 0 ? "North-South" : "East-West");

function renderHand(seat) {
  const box = $("seat-" + seat);
  box.replaceChildren();
  const problem = dealProblem(state.owners);
  const toMove = !problem && !pos.over && pos.toMove === seat;
  box.classList.toggle("to-move", toMove);
  const name = document.createElement("div");
  name.className = "seat-name";
  name.id = "seat-name-" + seat;
  const vulnerable = isVulnerable(state.vul, seat);
  name.textContent = SEAT_NAMES[seat] + (state.dealer === seat ? " (dealer)" : "") + (toMove ? " \u2013 to play" : "");
  if (vulnerable) name.classList.add("vulnerable");
  box.append(name);
  box.setAttribute("role", "group");
  box.setAttribute("aria-labelledby", name.id);
  const report = solve.status === "done" ? solve.report : null;
  const best = report ? Math.max(...report.figures.values()) : null;
  const original = showOriginal || pos.over;
  const cards = original ? handOf(state.owners, seat) : handOf(pos.hands, seat);
  for (let suit = 0; suit < 4; suit++) {
    const row = document.createElement("div");
    row.className = "suit-row";
    const sym = document.createElement("span");
    sym.className = "suit " + (suit === 1 || suit === 2 ? "red" : "black");
    sym.textContent = SUIT_SYMBOLS[suit];
    sym.setAttribute("aria-label", SUIT_NAMES[suit]);
    row.append(sym);
    const inSuit = cards.filter((c) => suitOf(c) === suit);
    // A long suit packs tighter on a phone, so that it stays on one line.
    row.classList.toggle("long", inSuit.length >= 8);
    if (inSuit.length === 0) {
      const dash = document.createElement("span");
      dash.className = "void";
      dash.textContent = "\u2013";
      row.append(dash);
    }
    for (const card of inSuit) {
      if (pos.hands[card] !== seat) {
        const gone = document.createElement("span");
        gone.className = "card gone " + (suit === 1 || suit === 2 ? "red" : "black");
        gone.dataset.card = cardToken(card);
        gone.textContent = rankLabel(card);
        gone.setAttribute("aria-label", cardWords(card) + ", played");
        row.append(gone);
        continue;
      }
      const playable = toMove && pos.legal.includes(card);
      const btn = document.createElement("button");
      btn.type = "button";
      btn.className = "card " + (suit === 1 || suit === 2 ? "red" : "black");
      btn.dataset.card = cardToken(card);
      btn.textContent = rankLabel(card);
      btn.disabled = !playable;
      let label = cardWords(card);
      if (playable) {
        btn.classList.add("playable");
        btn.addEventListener("click", () => playCard(card));
      }
      if (report && report.figures.has(card)) {
        const figure = report.figures.get(card);
        const badge = document.createElement("span");
        badge.className = "badge";
        badge.textContent = figure;
        badge.setAttribute("aria-hidden", "true");
        btn.append(badge);
        if (figure === best) btn.classList.add("optimal");
        if (card === report.best) btn.classList.add("suggested");
        label += `: ${sideName(seat)} take ${figure} from this trick on` + (figure === best ? ", a best card" : `, ${best - figure} fewer than best`);
        btn.title = label;
      }
      btn.setAttribute("aria-label", label);
      row.append(btn);
    }
    box.append(row);
  }
}

function renderTable() {
  for (let seat = 0; seat < 4; seat++) $("trick-" + seat).replaceChildren();
  for (const { seat, card } of pos.trick) {
    const c = cardFace(card);
    c.classList.add("table-card");
    c.dataset.card = cardToken(card);
    c.setAttribute("aria-label", `${SEAT_NAMES[seat]}: ${cardWords(card)}`);
    $("trick-" + seat).append(c);
  }
  const last = pos.tricks[pos.tricks.length - 1];
  const lt = $("last-trick");
  lt.replaceChildren();
  if (last) {
    const faces = block("faces");
    for (const { seat, card } of last.cards) faces.append(block("played-by", SEAT_LETTERS[seat] + " ", cardFace(card)));
    lt.append(block("", `Last trick (won by ${SEAT_NAMES[last.winner]}):`), faces);
  }
  const contract = state.contract
    ? block("", "Contract: ", bold(`${contractLabel(state.contract)} by ${SEAT_NAMES[(state.leader + 3) % 4]}`, "contract-shown"))
    : block("", "Trumps: " + (state.strain === 4 ? "Notrump" : SUIT_SYMBOLS[state.strain] + " " + STRAIN_NAMES[state.strain]));
  $("contract").replaceChildren(
    block("", `Board ${state.board}`),
    block("small", `Dealer ${SEAT_NAMES[state.dealer]}, vul. ${["none", "N-S", "E-W", "all"][state.vul]}`),
    contract,
    block("", "Opening lead: " + SEAT_NAMES[state.leader]),
  );
  const trickNo = pos.tricks.length + (pos.over ? 0 : 1);
  const problem = dealProblem(state.owners);
  $("taken").replaceChildren(
    block("", "Tricks taken"),
    block("", "NS ", bold(pos.taken[0], "taken-ns"), " \u00b7 EW ", bold(pos.taken[1], "taken-ew")),
    block("small", problem ? "" : pos.over ? "Hand over" : `Playing trick ${trickNo}`),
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
  if (id) b.id = id;
  b.textContent = text;
  return b;
}

function renderStatus() {
  const st = $("status");
  st.replaceChildren();
  st.className = "status";
  const problem = dealProblem(state.owners);
  $("cancel").hidden = solve.status !== "solving" && !autoplay;
  if (problem) {
    st.append(problem);
  } else if (solve.status === "solving") {
    const secs = Math.floor((performance.now() - solve.started) / 1000);
    const spinner = document.createElement("span");
    spinner.className = "spinner";
    spinner.setAttribute("aria-hidden", "true");
    st.append(spinner, "Solving\u2026" + (secs >= 1 ? ` ${secs} s` : ""));
    st.classList.add("busy");
  } else if (pos.over) {
    st.append(`Hand over: North-South took ${pos.taken[0]}, East-West ${pos.taken[1]}` + (pos.claimed ? " (the rest claimed)." : "."));
  } else if (autoplay) {
    st.append("Playing the rest with best play\u2026");
  } else if (solve.status === "cancelled") {
    st.append("Cancelled. Press Solve to ask again.");
  } else if (solve.status === "idle") {
    st.append("Press Solve to see every card's result.");
  }
}

// The final tricks of each side: taken so far plus the best-play rest.
function finalTricks() {
  if (pos.over) return pos.taken;
  const report = solve.status === "done" ? solve.report : null;
  return report ? [pos.taken[0] + report.ns, pos.taken[1] + report.ew] : null;
}

function renderResult() {
  renderStatus();
  const err = $("error");
  err.hidden = solve.status !== "error";
  err.textContent = solve.status === "error" ? solve.message : "";
  const report = solve.status === "done" ? solve.report : null;
  const final = finalTricks();
  const line = $("result-line");
  if (final && !dealProblem(state.owners)) {
    const declarer = (state.leader + 3) % 4;
    line.textContent = state.contract
      ? resultLine(state.contract, declarer, state.vul, final[declarer % 2]) + (pos.over ? "" : " with best play")
      : `North-South ${final[0]}, East-West ${final[1]}` + (pos.over ? "" : " with best play");
    line.hidden = false;
  } else {
    line.hidden = true;
  }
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
  const search = Number.isFinite(report.seconds) ? `search ${report.seconds.toFixed(2)} s, ` : "";
  $("stats").textContent = solve.remembered
    ? `Answered at once (remembered from before); ${search}${report.nodes.toLocaleString("en-US")} nodes`
    : `Answered in ${solve.waited.toFixed(2)} s (${search}${report.nodes.toLocaleString("en-US")} nodes)`;
}

function renderDDTable() {
  const box = $("dd-table-box");
  const entry = fullDeal() ? tables.get(tableKey()) : undefined;
  const note = $("dd-note");
  const body = $("dd-table").tBodies[0];
  body.replaceChildren();
  $("par").textContent = "";
  if (!fullDeal()) {
    note.textContent = "The table needs a full deal of 13 cards each.";
    box.classList.add("empty");
    return;
  }
  if (!entry) {
    note.textContent = endpoint === ANSWER_URL ? "Solving the table\u2026" : "The table needs the engine endpoint, which this server lacks.";
    box.classList.add("empty");
    return;
  }
  if (entry.error) {
    note.textContent = "The table could not be solved: " + entry.error;
    box.classList.add("empty");
    return;
  }
  note.textContent = "Tricks each declarer takes with best play. Choose one to play that contract.";
  box.classList.remove("empty");
  const declarer = (state.leader + 3) % 4;
  for (const seat of [0, 2, 1, 3]) {
    const tr = document.createElement("tr");
    const th = document.createElement("th");
    th.scope = "row";
    th.textContent = SEAT_NAMES[seat];
    tr.append(th);
    for (const strain of [3, 2, 1, 0, 4]) {
      const td = document.createElement("td");
      const tricks = entry.tricks[seat][strain];
      const btn = document.createElement("button");
      btn.type = "button";
      btn.className = "dd-cell";
      btn.dataset.seat = SEAT_LETTERS[seat];
      btn.dataset.strain = "SHDCN"[strain];
      btn.textContent = tricks;
      btn.setAttribute("aria-label", `${SEAT_NAMES[seat]} declares ${STRAIN_NAMES[strain].toLowerCase()}: ${tricks} tricks`);
      if (state.contract && state.contract.strain === strain && declarer === seat) btn.classList.add("chosen");
      if (tricks >= 7) btn.classList.add("makes");
      btn.addEventListener("click", () => chooseContract(seat, strain, Math.max(1, tricks - 6)));
      td.append(btn);
      tr.append(td);
    }
    body.append(tr);
  }
  const par = entry.par;
  if (!par) return;
  $("par").textContent =
    par.contracts.length === 0
      ? "Par: passed out, 0"
      : `Par: ${par.score > 0 ? "NS +" + par.score : par.score < 0 ? "EW +" + -par.score : "0"} (${par.contracts.map(parLabel).join(", ")})`;
}

// "4H-NS" -> "4♥ N-S", "3NTX-E" -> "3NTX E"
function parLabel(text) {
  const m = /^([1-7])(NT|[SHDC])(X{0,2})-?(.*)$/.exec(text);
  if (!m) return text;
  const strain = m[2] === "NT" ? "NT" : SUIT_SYMBOLS["SHDC".indexOf(m[2])];
  return `${m[1]}${strain}${m[3]} ${m[4].split("").join("-")}`.trim();
}

function renderHistory() {
  const body = $("history").tBodies[0];
  body.replaceChildren();
  const rows = trickHistory(pos);
  const cost = costs();
  $("history-box").hidden = rows.length === 0;
  let played = 0;
  rows.forEach((row, n) => {
    const tr = document.createElement("tr");
    const th = document.createElement("th");
    th.scope = "row";
    th.textContent = n + 1;
    tr.append(th, cell(SEAT_NAMES[row.leader]));
    const cards = document.createElement("td");
    cards.className = "history-cards";
    for (const { seat, card } of row.cards) {
      const i = played++;
      const span = block("played-by", SEAT_LETTERS[seat] + " ", cardFace(card));
      span.dataset.card = cardToken(card);
      if (cost[i] > 0) {
        span.classList.add("costly");
        const back = document.createElement("button");
        back.type = "button";
        back.className = "cost";
        back.textContent = `\u2212${cost[i]}`;
        back.title = `${cardLabel(card)} cost ${cost[i]} trick${cost[i] > 1 ? "s" : ""}; back to before it`;
        back.setAttribute("aria-label", `${SEAT_NAMES[seat]}'s ${cardWords(card)} cost ${cost[i]} trick${cost[i] > 1 ? "s" : ""}: go back to before it`);
        back.addEventListener("click", () => goBackTo(i));
        span.append(back);
      }
      cards.append(span);
    }
    tr.append(cards, cell(row.winner >= 0 ? SEAT_NAMES[row.winner] : "\u2026"), cell(`${row.ns}\u2013${row.ew}`));
    body.append(tr);
  });
}

function cell(text) {
  const td = document.createElement("td");
  td.textContent = text;
  return td;
}

function renderControls() {
  $("undo").disabled = past.length === 0;
  $("restart").disabled = state.played.length === 0 && !state.claim;
  $("redo").disabled = future.length === 0;
  const problem = dealProblem(state.owners);
  $("solve").disabled = solve.status === "solving";
  $("play-rest").disabled = !!problem || pos.over || !!autoplay;
  $("claim").disabled = !!problem || pos.over || solve.status !== "done";
  $("strain").value = String(state.strain);
  $("leader").value = String(state.leader);
  $("board-number").value = state.board;
  $("dealer").value = String(state.dealer);
  $("vul").value = String(state.vul);
  $("level").value = state.contract ? String(state.contract.level) : "0";
  $("doubled").value = state.contract ? String(state.contract.doubled) : "0";
  $("declarer").value = String((state.leader + 3) % 4);
  $("show-original").checked = showOriginal || pos.over;
  $("show-original").disabled = pos.over;
  if (!pbnEdited && document.activeElement !== $("pbn")) $("pbn").value = formatPBN(state.owners);
  $("boards").hidden = boards.length < 2;
  if (boards.length >= 2) {
    const list = $("board-list");
    if (list.options.length !== boards.length) {
      list.replaceChildren(...boards.map((b, i) => new Option(`Board ${b.board}${b.error ? " (unreadable)" : ""}`, String(i))));
    }
    list.value = String(boardIndex);
    $("prev-board").disabled = boardIndex <= 0;
    $("next-board").disabled = boardIndex >= boards.length - 1;
  }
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
    btn.setAttribute("aria-label", cardWords(card) + (owner < 0 ? "" : " (" + SEAT_NAMES[owner] + ")"));
  });
  $("picker-counts").textContent = [0, 1, 2, 3].map((s) => `${SEAT_NAMES[s]} ${handOf(state.owners, s).length}`).join(" \u00b7 ");
}

function render() {
  // The hands are built anew; a card that had the focus gets it back.
  const focusedCard = document.activeElement?.closest?.(".seat button.card")?.dataset.card;
  for (let seat = 0; seat < 4; seat++) renderHand(seat);
  renderTable();
  renderResult();
  renderControls();
  renderPicker();
  renderDDTable();
  renderHistory();
  if (focusAfterRender) {
    focusAfterRender = false;
    const next = document.querySelector(`#seat-${pos.toMove} button.card.playable`);
    if (next) next.focus();
    else $("status").focus();
  } else if (focusedCard) {
    document.querySelector(`.seat button.card[data-card="${focusedCard}"]:not(:disabled)`)?.focus();
  }
}

// ---- actions ----

function playCard(card) {
  hideDealMessage();
  if (!pos.legal.includes(card)) return;
  stopAutoplay();
  const before = snapshot();
  state.played = [...state.played, card];
  past.push(before);
  // Playing the card that was taken back keeps the rest of the redo list.
  if (future.length && sameState(future[future.length - 1], state)) future.pop();
  else future.length = 0;
  focusAfterRender = true;
  changed();
}

function restore(snap) {
  Object.assign(state, JSON.parse(JSON.stringify(snap)));
}

function undo() {
  hideDealMessage();
  if (!past.length) return;
  stopAutoplay();
  future.push(snapshot());
  restore(past.pop());
  changed();
}

function redo() {
  hideDealMessage();
  if (!future.length) return;
  stopAutoplay();
  past.push(snapshot());
  restore(future.pop());
  changed();
}

function restart() {
  hideDealMessage();
  if (!state.played.length && !state.claim) return;
  record();
  state.played = [];
  state.claim = null;
  changed();
}

function goBackTo(i) {
  if (i >= state.played.length) return;
  record();
  state.played = state.played.slice(0, i);
  state.claim = null;
  changed();
}

// Trumps or the leader change: the cards played stay as far as they can
// still be played, and Undo brings back the old ones.
function setStrainLeader(strain, leader) {
  record();
  Object.assign(state, { strain, leader, claim: null });
  if (state.contract && (state.contract.strain !== strain)) state.contract = { ...state.contract, strain };
  const kept = replay(state);
  if (kept.error) {
    state.played = state.played.slice(0, kept.played);
    showDealMessage(`Only the first ${kept.played} card${kept.played === 1 ? "" : "s"} played still fit; Undo brings back the others.`);
  }
  changed();
}

function chooseContract(declarer, strain, level) {
  hideDealMessage();
  record();
  const doubled = state.contract ? state.contract.doubled : 0;
  Object.assign(state, { contract: { level, strain, doubled }, strain, leader: (declarer + 1) % 4, played: [], claim: null });
  changed();
}

function setContractPart() {
  const level = Number($("level").value);
  const declarer = Number($("declarer").value);
  record();
  state.contract = level ? { level, strain: state.strain, doubled: Number($("doubled").value) } : null;
  state.leader = (declarer + 1) % 4;
  const kept = replay(state);
  if (kept.error) state.played = state.played.slice(0, kept.played);
  changed();
}

function pickCard(card) {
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

function fillRest() {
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

function showDealMessage(text) {
  $("deal-message").textContent = text;
  $("deal-message").hidden = false;
}

function hideDealMessage() {
  $("deal-message").hidden = true;
}

// A board from a hand record: its deal, dealer, vulnerability, contract and play.
function boardState(b) {
  const contract = b.contract || null;
  const strain = contract ? contract.strain : state.strain;
  const leader = contract ? (b.declarer + 1) % 4 : b.playLeader >= 0 ? b.playLeader : state.leader;
  return { owners: b.owners, strain, leader, played: b.played || [], board: b.board, dealer: b.dealer, vul: b.vul, contract, tags: b.tags, claim: null };
}

function openBoard(i) {
  const b = boards[i];
  boardIndex = i;
  if (b.error) {
    showDealMessage(b.error);
    render();
    return;
  }
  hideDealMessage();
  pbnEdited = false;
  record();
  Object.assign(state, boardState(b));
  changed();
}

// Reads the text box: a PBN deal, a PBN file of one or many boards, or a
// LIN string or link. Returns false (and says why) when it cannot.
function loadInput() {
  const text = $("pbn").value;
  try {
    if (/(^|\|)md\|/i.test(text) || /[?#&]lin=/.test(text)) {
      boards = [];
      const b = parseLIN(text);
      $("pbn").blur();
      hideDealMessage();
      pbnEdited = false;
      record();
      Object.assign(state, boardState(b));
      changed();
      return true;
    }
    if (/^\s*\[\s*\w+\s+"/m.test(text) && !/^\s*\[\s*Deal\s+"[^"]*"\s*\]\s*$/i.test(text)) {
      const found = parsePBNFile(text);
      if (!found.length) throw new Error("The PBN text holds no [Deal] tag.");
      boards = found;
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
function solveClicked() {
  const text = $("pbn").value.trim();
  if (pbnEdited && text !== formatPBN(state.owners)) {
    loadInput();
    return;
  }
  pbnEdited = false;
  if (!$("deal-message").hidden && dealProblem(state.owners) === null) hideDealMessage();
  startSolve();
}

// "Play the rest": the best card, again and again, to the end of the hand.
async function playRest() {
  if (autoplay) return;
  const run = { controller: new AbortController() };
  autoplay = run;
  renderControls();
  try {
    while (!pos.over && autoplay === run) {
      const outcome = await ask(pos, run.controller.signal);
      if (autoplay !== run) break;
      if (!outcome.report) {
        autoplay = null;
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
    const stopped = autoplay !== run;
    if (!stopped) autoplay = null;
    if (!stopped && !pos.over) startSolve();
    else render();
  }
}

// A claim: the tricks still to come go as best play gives them, at once.
function claim() {
  if (solve.status !== "done" || pos.over) return;
  const { ns, ew } = solve.report;
  record();
  state.claim = [ns, ew];
  changed();
}

// Opening a link restores its position and solves it; a lin= link opens
// that hand record.
function restoreFromUrl() {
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
  pbnEdited = false;
  const q = new URLSearchParams(hash);
  const board = q.get("board") || "1";
  const dealer = q.get("dealer") ? "nesw".indexOf(q.get("dealer").toLowerCase()) : -1;
  const vul = q.get("vul") ? VULNERABILITIES.map((v) => v.toLowerCase()).indexOf(q.get("vul").toLowerCase()) : -1;
  const c = /^([1-7])([shdcn])(x{0,2})$/.exec((q.get("contract") || "").toLowerCase());
  const contract = c ? { level: Number(c[1]), strain: "shdcn".indexOf(c[2]), doubled: c[3].length } : null;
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

function exportAs(kind) {
  const b = { ...state, declarer: (state.leader + 3) % 4 };
  $("export-text").value = kind === "pbn" ? formatBoardPBN(b) : textDiagram(b);
  $("export-box").hidden = false;
  $("export-text").select();
}

$("solve").addEventListener("click", solveClicked);
$("cancel").addEventListener("click", cancelSolve);
$("undo").addEventListener("click", undo);
$("redo").addEventListener("click", redo);
$("restart").addEventListener("click", restart);
$("share").addEventListener("click", share);
$("play-rest").addEventListener("click", playRest);
$("claim").addEventListener("click", claim);
$("load-pbn").addEventListener("click", loadInput);
$("pbn").addEventListener("input", () => (pbnEdited = true));
$("pbn").addEventListener("keydown", (e) => {
  if (e.key === "Enter" && !e.shiftKey && !/\n/.test($("pbn").value)) {
    e.preventDefault();
    loadInput();
  }
});
$("pbn-file").addEventListener("change", async (e) => {
  const file = e.target.files[0];
  if (!file) return;
  $("pbn").value = await file.text();
  loadInput();
});
$("random").addEventListener("click", () => {
  hideDealMessage();
  setProblem(randomDeal(), state.strain, state.leader);
});
$("strain").addEventListener("change", (e) => setStrainLeader(Number(e.target.value), state.leader));
$("leader").addEventListener("change", (e) => setStrainLeader(state.strain, Number(e.target.value)));
$("level").addEventListener("change", setContractPart);
$("doubled").addEventListener("change", setContractPart);
$("declarer").addEventListener("change", setContractPart);
$("board-number").addEventListener("change", (e) => {
  record();
  state.board = e.target.value.trim() || "1";
  state.dealer = boardDealer(state.board);
  state.vul = boardVulnerability(state.board);
  changed({ solveNow: solve.status !== "done" });
});
$("dealer").addEventListener("change", (e) => {
  record();
  state.dealer = Number(e.target.value);
  changed();
});
$("vul").addEventListener("change", (e) => {
  record();
  state.vul = Number(e.target.value);
  changed();
});
$("board-list").addEventListener("change", (e) => openBoard(Number(e.target.value)));
$("prev-board").addEventListener("click", () => boardIndex > 0 && openBoard(boardIndex - 1));
$("next-board").addEventListener("click", () => boardIndex < boards.length - 1 && openBoard(boardIndex + 1));
$("show-original").addEventListener("change", (e) => {
  showOriginal = e.target.checked;
  render();
});
$("export-pbn").addEventListener("click", () => exportAs("pbn"));
$("export-diagram").addEventListener("click", () => exportAs("diagram"));
$("copy-export").addEventListener("click", async () => {
  try {
    await navigator.clipboard.writeText($("export-text").value);
    $("export-note").textContent = "Copied.";
  } catch {
    $("export-text").select();
    $("export-note").textContent = "Selected: copy it with Ctrl+C.";
  }
});
$("clear-deal").addEventListener("click", () => setProblem(emptyOwners(), state.strain, state.leader));
$("fill-rest").addEventListener("click", fillRest);
window.addEventListener("hashchange", () => {
  // The page's own replaceState never fires this; a pasted link does.
  past.length = 0;
  future.length = 0;
  restoreFromUrl();
});
document.addEventListener("keydown", (e) => {
  if (e.target.closest("input, textarea, select")) return;
  if (e.key === "ArrowLeft") undo();
  if (e.key === "ArrowRight") redo();
  if (e.key === "Escape") cancelSolve();
});

if (!restoreFromUrl()) {
  state.owners = randomDeal();
  changed();
}
