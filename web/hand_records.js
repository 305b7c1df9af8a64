// Hand records and export: a board or the whole file as PBN (with the
// double-dummy tags once the tables are known) or as a text diagram, and the
// print view of every board with its table and par.
import { NOTRUMP, declarerOf } from "./cards.js";
import { fullDeal, replay } from "./deal.js";
import { formatBoardPBN, formatUnreadBoard, textDiagram } from "./records.js";
import { askTable, rememberedTable, tableKey } from "./answers.js";
import { boardState } from "./actions.js";
import { renderRecords } from "./render_records.js";
import { snapshot, state, view } from "./state.js";

const $ = (id) => document.getElementById(id);

// The board as it stands, for export: the result once the hand is over,
// the table when it is known.
function exportedBoard(from = state, pos = view.pos) {
  const declarer = declarerOf(from.leader);
  const result = pos && pos.over && !pos.error && from.contract ? pos.taken[declarer % 2] : null;
  const table = fullDeal(from.owners) ? rememberedTable(tableKey(replay({ owners: from.owners, strain: NOTRUMP, leader: 0, played: [] }), from.dealer, from.vul)) : null;
  return { ...from, declarer, result, table };
}

export function exportAs(kind) {
  const b = exportedBoard();
  $("export-text").value = kind === "pbn" ? formatBoardPBN(b) : textDiagram(b);
  $("export-box").hidden = false;
  $("export-text").select();
}

// ---- hand records: every board of the file with its table and par ----

// The state each board of the file stands in: as left, or as the record gives it.
const boardStates = () => view.boards.map((b, i) => (i === view.boardIndex ? snapshot() : b.saved ? b.saved.state : b.error ? null : boardState(b)));

// Asks for every full board's table, one after another (the engine spreads each
// over its workers); onProgress(done, total) after each.
async function askAllTables(states, signal, onProgress) {
  const full = states.filter((s) => s && fullDeal(s.owners));
  let done = 0;
  onProgress(done, full.length);
  for (const s of full) {
    await askTable(replay({ owners: s.owners, strain: NOTRUMP, leader: 0, played: [] }), s.dealer, s.vul, signal);
    if (signal.aborted) return false;
    onProgress(++done, full.length);
  }
  return true;
}

let recordsRun = null;

export async function showHandRecords() {
  recordsRun?.abort();
  const run = (recordsRun = new AbortController());
  const states = boardStates();
  $("records-view").hidden = false;
  // Printed from here, the page prints the records alone.
  document.body.classList.add("printing-records");
  renderRecords(states);
  $("records-title").focus();
  const progress = (done, total) => {
    $("records-progress").textContent = done < total ? `Solving the tables: ${done} of ${total}\u2026` : `${total} board${total === 1 ? "" : "s"}, every table solved.`;
    renderRecords(states);
  };
  await askAllTables(states, run.signal, progress);
}

export function closeHandRecords() {
  recordsRun?.abort();
  $("records-view").hidden = true;
  document.body.classList.remove("printing-records");
  $("show-records").focus();
}

export async function exportFile() {
  recordsRun?.abort();
  const run = (recordsRun = new AbortController());
  const states = boardStates();
  const note = $("records-note");
  const done = await askAllTables(states, run.signal, (n, total) => (note.textContent = n < total ? `Solving the tables: ${n} of ${total}\u2026` : ""));
  if (!done) return;
  const games = view.boards.map((b, i) => {
    const s = states[i];
    if (!s) return formatUnreadBoard(b);
    return formatBoardPBN(exportedBoard(s, i === view.boardIndex ? view.pos : replayOf(s)));
  });
  $("export-text").value = games.join("\n");
  $("export-box").hidden = false;
  $("export-text").select();
}

// The position of a state, a claim counted.
function replayOf(s) {
  const p = replay(s);
  if (s.claim && !p.error) {
    p.taken = [p.taken[0] + s.claim[0], p.taken[1] + s.claim[1]];
    p.over = true;
  }
  return p;
}
