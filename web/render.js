// Rendering: the page shows the state, the position and the answer; it
// changes nothing. The controls' handlers are wired in app.js, and the cards
// and cells carry what a click on them means in data attributes.
import {
  SEAT_LETTERS, SEAT_NAMES, STRAIN_LETTERS, SUIT_LETTERS, STRAIN_NAMES, SUIT_NAMES, SUIT_SYMBOLS,
  cardLabel, cardToken, cardWords, declarerOf, highCardPoints, rankLabel, sideName, suitColour, suitOf,
} from "./cards.js";
import { dealProblem, formatPBN, fullDeal, handOf, playCosts, trickHistory } from "./deal.js";
import { contractLabel, isVulnerable, parText, resultLine } from "./scoring.js";
import { rememberedFigures, rememberedTable, tableKey, tablesAvailable } from "./answers.js";
import { dealPosition, isPlayStep, prefixBody, solve, state, undoList, view } from "./state.js";

const canStepForward = () => {
  const next = undoList.future[undoList.future.length - 1];
  return !!next && isPlayStep(state, next);
};

const $ = (id) => document.getElementById(id);

function cardFace(card) {
  const el = document.createElement("span");
  el.className = "face " + suitColour(suitOf(card));
  el.textContent = cardLabel(card);
  return el;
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

function cell(text) {
  const td = document.createElement("td");
  td.textContent = text;
  return td;
}

// Whether a defender's hand is hidden: playing as declarer, until the hand is over.
export const defenderHidden = (seat) => view.hideDefenders && !view.pos.over && seat % 2 !== declarerOf(state.leader) % 2;

// The figure as the player chose to see it: tricks from this trick on, the
// side's total, or declarer's result against the contract.
function figureValues(seat, figure, report) {
  const side = seat % 2;
  const total = view.pos.taken[side] + figure;
  if (view.figureMode !== "contract" || !state.contract) return { total };
  const declarerSide = declarerOf(state.leader) % 2;
  const left = report.ns + report.ew;
  const declarerTotal = side === declarerSide ? total : view.pos.taken[declarerSide] + left - figure;
  return { total, over: declarerTotal - state.contract.level - 6 };
}

function shownFigure(seat, figure, report) {
  if (view.figureMode === "rest") return String(figure);
  const { total, over } = figureValues(seat, figure, report);
  if (over === undefined) return String(total);
  return over === 0 ? "=" : over > 0 ? "+" + over : "\u2212" + -over;
}

function figureWords(seat, figure, report) {
  const { total, over } = figureValues(seat, figure, report);
  if (over === undefined) return `${total} tricks in all`;
  const contract = `${contractLabel(state.contract)} ${over === 0 ? "made exactly" : over > 0 ? `made with ${over} over` : `down ${-over}`}`;
  return contract;
}

const tricksWord = (n) => `${n} trick${n === 1 ? "" : "s"}`;

const shownReport = () => (solve.status === "done" ? solve.report : null);

// The place of a seat around the table, the seat chosen to sit at the bottom.
const PLACES = ["n", "e", "s", "w"];
const placeOfSeat = (seat) => PLACES[(seat - view.bottom + 6) % 4];

function renderHand(seat) {
  const pos = view.pos;
  const box = $("seat-" + seat);
  box.replaceChildren();
  box.className = "seat place-" + placeOfSeat(seat);
  const problem = dealProblem(state.owners);
  const toMove = !problem && !pos.over && pos.toMove === seat;
  box.classList.toggle("to-move", toMove);
  const name = document.createElement("div");
  name.className = "seat-name";
  name.id = "seat-name-" + seat;
  const player = state.names?.[seat];
  name.textContent = SEAT_NAMES[seat] + (player ? ` \u00b7 ${player}` : "") + (state.dealer === seat ? " (dealer)" : "") + (toMove ? " \u2013 to play" : "");
  const points = document.createElement("span");
  points.className = "points";
  points.textContent = `${highCardPoints(handOf(state.owners, seat))} HCP`;
  points.title = "high-card points: ace 4, king 3, queen 2, jack 1";
  name.append(points);
  if (isVulnerable(state.vul, seat)) name.classList.add("vulnerable");
  box.append(name);
  box.setAttribute("role", "group");
  box.setAttribute("aria-labelledby", name.id);
  const report = shownReport();
  const best = report ? Math.max(...report.figures.values()) : null;
  const original = view.showOriginal || pos.over;
  const cards = original ? handOf(state.owners, seat) : handOf(pos.hands, seat);
  if (defenderHidden(seat)) {
    const hidden = document.createElement("div");
    hidden.className = "hidden-hand";
    const left = handOf(pos.hands, seat).length;
    hidden.textContent = `${left} card${left === 1 ? "" : "s"}, hidden: the defence plays best cards.`;
    box.append(hidden);
    return;
  }
  for (let suit = 0; suit < 4; suit++) {
    const row = document.createElement("div");
    row.className = "suit-row";
    const sym = document.createElement("span");
    sym.className = "suit " + suitColour(suit);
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
        gone.className = "card gone " + suitColour(suit);
        gone.dataset.card = cardToken(card);
        gone.textContent = rankLabel(card);
        gone.setAttribute("aria-label", cardWords(card) + ", played");
        row.append(gone);
        continue;
      }
      const playable = toMove && pos.legal.includes(card);
      const btn = document.createElement("button");
      btn.type = "button";
      btn.className = "card " + suitColour(suit);
      btn.dataset.card = cardToken(card);
      btn.textContent = rankLabel(card);
      btn.disabled = !playable && !view.whatIf;
      let label = cardWords(card);
      if (playable) btn.classList.add("playable");
      if (view.whatIf) {
        btn.setAttribute("aria-pressed", String(view.whatIf.picked === card));
        if (view.whatIf.picked === card) btn.classList.add("picked");
      }
      if (report && report.figures.has(card)) {
        const figure = report.figures.get(card);
        const badge = document.createElement("span");
        badge.className = "badge";
        badge.textContent = shownFigure(seat, figure, report);
        badge.setAttribute("aria-hidden", "true");
        btn.append(badge);
        if (figure === best) btn.classList.add("optimal");
        if (card === report.best) btn.classList.add("suggested");
        label += `: ${sideName(seat)} take ${figure} from this trick on` + (figure === best ? ", a best card" : `, ${best - figure} fewer than best`);
        if (card === report.best) label += ", the suggested card";
        if (view.figureMode !== "rest") label += `; ${figureWords(seat, figure, report)}`;
        btn.title = label;
      }
      btn.setAttribute("aria-label", label);
      row.append(btn);
    }
    box.append(row);
  }
  const picked = view.whatIf?.picked ?? -1;
  if (picked >= 0 && state.owners[picked] !== seat) {
    const move = document.createElement("button");
    move.type = "button";
    move.className = "move-here";
    move.dataset.seat = String(seat);
    move.textContent = `Move ${cardLabel(picked)} here`;
    move.setAttribute("aria-label", `Move the ${cardWords(picked)} to ${SEAT_NAMES[seat]}`);
    box.append(move);
  }
}

function renderTable() {
  const pos = view.pos;
  for (let seat = 0; seat < 4; seat++) {
    $("trick-" + seat).replaceChildren();
    $("trick-" + seat).className = "slot place-" + placeOfSeat(seat);
  }
  const at = (place) => SEAT_LETTERS[[0, 1, 2, 3].find((s) => placeOfSeat(s) === place)];
  $("compass").replaceChildren(at("n"), document.createElement("br"), `${at("w")}\u00a0\u00a0\u00a0${at("e")}`, document.createElement("br"), at("s"));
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
    ? block("", "Contract: ", bold(`${contractLabel(state.contract)} by ${SEAT_NAMES[declarerOf(state.leader)]}`, "contract-shown"))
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
  const meaning = {
    rest: "Number on a card: tricks its side takes from this trick on if it is played now.",
    total: "Number on a card: tricks its side takes in all if it is played now.",
    contract: state.contract
      ? `On a card: ${contractLabel(state.contract)} made exactly (=), with tricks over (+) or down (\u2212) if it is played now.`
      : "Number on a card: tricks its side takes in all (no contract to measure against).",
  }[view.figureMode];
  $("legend").replaceChildren(
    block("small", meaning),
    block("small", "Green: the best cards. \u2605: the suggested card."),
  );
}

export function renderStatus() {
  const pos = view.pos;
  const st = $("status");
  st.replaceChildren();
  st.className = "status";
  const problem = dealProblem(state.owners);
  $("cancel").hidden = solve.status !== "solving" && !view.autoplay;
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
  } else if (view.autoplay) {
    st.append("Playing the rest with best play\u2026");
  } else if (solve.status === "cancelled") {
    st.append("Cancelled. Press Solve to ask again.");
  } else if (solve.status === "idle") {
    st.append("Press Solve to see every card's result.");
  }
}

// The final tricks of each side: taken so far plus the best-play rest.
function finalTricks() {
  const pos = view.pos;
  if (pos.over) return pos.taken;
  const report = shownReport();
  return report ? [pos.taken[0] + report.ns, pos.taken[1] + report.ew] : null;
}

function renderResult() {
  const pos = view.pos;
  renderStatus();
  const err = $("error");
  err.hidden = solve.status !== "error";
  err.textContent = solve.status === "error" ? solve.message : "";
  const report = shownReport();
  const final = finalTricks();
  const line = $("result-line");
  if (final && !dealProblem(state.owners)) {
    const declarer = declarerOf(state.leader);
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
  $("suggested").replaceChildren(cardFace(report.best), ` by ${SEAT_NAMES[pos.toMove]}`);
  const search = Number.isFinite(report.seconds) ? `search ${report.seconds.toFixed(2)} s, ` : "";
  const where = report.engine === "browser" ? ", in this browser" : report.engine === "server" ? ", on the server" : "";
  $("stats").textContent = solve.remembered
    ? `Answered at once (remembered from before); ${search}${report.nodes.toLocaleString("en-US")} nodes${where}`
    : `Answered in ${solve.waited.toFixed(2)} s (${search}${report.nodes.toLocaleString("en-US")} nodes)${where}`;
}

export const currentTableKey = () => tableKey(dealPosition(), state.dealer, state.vul);

export function renderDDTable() {
  const box = $("dd-table-box");
  const full = fullDeal(state.owners);
  const entry = full ? rememberedTable(currentTableKey()) : undefined;
  const note = $("dd-note");
  const body = $("dd-table").tBodies[0];
  body.replaceChildren();
  $("par").textContent = "";
  if (!full) {
    note.textContent = "The table needs a full deal of 13 cards each.";
    box.classList.add("empty");
    return;
  }
  if (!entry) {
    note.textContent = !tablesAvailable()
      ? "The table needs the engine (in this browser or the server's endpoint); this server has neither."
      : solve.status === "cancelled"
        ? "Cancelled: Solve asks for the table too."
        : "Solving the table\u2026";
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
  const declarer = declarerOf(state.leader);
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
      btn.dataset.strain = STRAIN_LETTERS[strain].toUpperCase();
      btn.dataset.level = String(Math.max(1, tricks - 6));
      btn.textContent = tricks;
      btn.setAttribute("aria-label", `${SEAT_NAMES[seat]} declares ${STRAIN_NAMES[strain].toLowerCase()}: ${tricksWord(tricks)}`);
      if (state.contract && state.contract.strain === strain && declarer === seat) btn.classList.add("chosen");
      if (tricks >= 7) btn.classList.add("makes");
      td.append(btn);
      tr.append(td);
    }
    body.append(tr);
  }
  if (entry.par) $("par").textContent = parText(entry.par);
}

const costs = () => playCosts(state.played, (i) => rememberedFigures(prefixBody(i))?.figures);

export function renderHistory() {
  const body = $("history").tBodies[0];
  body.replaceChildren();
  const rows = trickHistory(view.pos);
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
        back.dataset.index = String(i);
        back.textContent = `\u2212${cost[i]}`;
        back.title = `${cardLabel(card)} cost ${cost[i]} trick${cost[i] > 1 ? "s" : ""}; back to before it`;
        back.setAttribute("aria-label", `${SEAT_NAMES[seat]}'s ${cardWords(card)} cost ${cost[i]} trick${cost[i] > 1 ? "s" : ""}: go back to before it`);
        span.append(back);
      }
      cards.append(span);
    }
    tr.append(cards, cell(row.winner >= 0 ? SEAT_NAMES[row.winner] : "\u2026"), cell(`${row.ns}\u2013${row.ew}`));
    body.append(tr);
  });
}

// The auction as players write it: West, North, East, South across.
function renderAuction() {
  const auction = state.auction;
  $("record-box").hidden = !auction;
  const body = $("auction").tBodies[0];
  body.replaceChildren();
  if (!auction) return;
  const column = (seat) => (seat + 1) % 4; // West first
  const cells = [...new Array(column(auction.dealer)).fill(""), ...auction.calls.map(callLabel)];
  for (let i = 0; i < cells.length; i += 4) {
    const tr = document.createElement("tr");
    for (let k = 0; k < 4; k++) tr.append(cell(cells[i + k] ?? ""));
    body.append(tr);
  }
}

// "1S" -> "1♠"
const callLabel = (call) => call.replace(/^([1-7])([SHDC])$/, (_, level, suit) => level + SUIT_SYMBOLS[SUIT_LETTERS.indexOf(suit)]);

export function renderControls() {
  const pos = view.pos;
  $("undo").disabled = undoList.past.length === 0;
  $("redo").disabled = undoList.future.length === 0;
  const back = state.played.length === 0 && !state.claim;
  for (const id of ["restart", "trick-back", "card-back"]) $(id).disabled = back;
  const forward = !canStepForward();
  for (const id of ["card-forward", "trick-forward", "to-end"]) $(id).disabled = forward;
  const problem = dealProblem(state.owners);
  $("solve").disabled = solve.status === "solving";
  $("play-rest").disabled = !!problem || pos.over || !!view.autoplay;
  $("claim").disabled = !!problem || pos.over || solve.status !== "done";
  $("strain").value = String(state.strain);
  $("leader").value = String(state.leader);
  $("board-number").value = state.board;
  $("dealer").value = String(state.dealer);
  $("vul").value = String(state.vul);
  $("level").value = state.contract ? String(state.contract.level) : "0";
  $("doubled").value = state.contract ? String(state.contract.doubled) : "0";
  $("declarer").value = String(declarerOf(state.leader));
  $("what-if").setAttribute("aria-pressed", String(!!view.whatIf));
  $("what-if-help").hidden = !view.whatIf;
  $("what-if-help").textContent = !view.whatIf
    ? ""
    : view.whatIf.picked < 0
      ? "Pick a card; then a card of another hand to swap them, or Move here to give it to another hand."
      : `${cardLabel(view.whatIf.picked)} picked: pick a card of another hand to swap, or Move here.`;
  $("original-deal").hidden = !state.original;
  $("show-original").checked = view.showOriginal || pos.over;
  $("figure-mode").value = view.figureMode;
  $("bottom-seat").value = String(view.bottom);
  $("hide-defenders").checked = view.hideDefenders;
  $("show-original").disabled = pos.over;
  if (!view.pbnEdited && document.activeElement !== $("pbn")) $("pbn").value = formatPBN(state.owners);
  const boards = view.boards;
  $("boards").hidden = boards.length < 2;
  $("records-row").hidden = boards.length === 0;
  if (boards.length >= 2) {
    const list = $("board-list");
    if (list.options.length !== boards.length) {
      list.replaceChildren(...boards.map((b, i) => new Option(`Board ${b.board}${b.error ? " (unreadable)" : ""}`, String(i))));
    }
    list.value = String(view.boardIndex);
    $("prev-board").disabled = view.boardIndex <= 0;
    $("next-board").disabled = view.boardIndex >= boards.length - 1;
  }
}

function renderPicker() {
  const picker = $("picker");
  if (!picker.childElementCount) {
    for (let suit = 0; suit < 4; suit++) {
      const row = document.createElement("div");
      row.className = "picker-row";
      const sym = document.createElement("span");
      sym.className = "suit " + suitColour(suit);
      sym.textContent = SUIT_SYMBOLS[suit];
      row.append(sym);
      for (let i = 0; i < 13; i++) {
        const card = suit * 13 + i;
        const btn = document.createElement("button");
        btn.type = "button";
        btn.className = "pick " + suitColour(suit);
        btn.dataset.card = cardToken(card);
        row.append(btn);
      }
      picker.append(row);
    }
  }
  picker.querySelectorAll("button.pick").forEach((btn, card) => {
    const owner = state.owners[card];
    btn.replaceChildren(rankLabel(card));
    btn.dataset.owner = owner < 0 ? "" : SEAT_LETTERS[owner];
    if (owner >= 0) {
      const tag = document.createElement("small");
      tag.textContent = SEAT_LETTERS[owner];
      btn.append(tag);
    }
    btn.setAttribute("aria-label", cardWords(card) + (owner < 0 ? "" : " (" + SEAT_NAMES[owner] + ")"));
  });
  $("picker-counts").textContent = [0, 1, 2, 3].map((s) => `${SEAT_NAMES[s]} ${handOf(state.owners, s).length}`).join(" \u00b7 ");
}

export function render() {
  // The hands are built anew; a card that had the focus gets it back.
  const focusedCard = document.activeElement?.closest?.(".seat button.card")?.dataset.card;
  // The regions drawn anew: a focus there must not fall to the page.
  const focusWasOnPlay = !!document.activeElement?.closest?.(".diagram, #history, #dd-table, #status");
  for (let seat = 0; seat < 4; seat++) renderHand(seat);
  renderTable();
  renderResult();
  renderControls();
  renderPicker();
  renderDDTable();
  renderHistory();
  renderAuction();
  if (view.focusAfterRender) {
    view.focusAfterRender = false;
    focusNextPlay();
  } else if (focusWasOnPlay) {
    const same = focusedCard && document.querySelector(`.seat button.card[data-card="${focusedCard}"]:not(:disabled)`);
    if (same) same.focus();
    else if (!document.activeElement || document.activeElement === document.body || document.activeElement === $("status")) focusNextPlay();
  }
}

// The focus goes to a card that can be played next, or to the status when none can.
function focusNextPlay() {
  const next = document.querySelector(`#seat-${view.pos.toMove} button.card.playable`);
  if (next) next.focus();
  else $("status").focus();
}

export function showDealMessage(text) {
  $("deal-message").textContent = text;
  $("deal-message").hidden = false;
}

export function hideDealMessage() {
  $("deal-message").hidden = true;
}

export const dealMessageShown = () => !$("deal-message").hidden;
