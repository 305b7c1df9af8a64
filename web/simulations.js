// The page's simulations: a lead problem (every opening lead of a hand against
// a contract) and a contract comparison, over deals drawn at random among
// those that fit what is known of the hands, each solved in the browser's
// workers as `ddsolve lead` and `ddsolve simulate` solve them: the same
// numbers for the same seed.
import { PBN_RANKS, SEAT_LETTERS, SEAT_NAMES, SUIT_LETTERS, SUIT_SYMBOLS, cardLabel, declarerOf, isRedSuit, parseCardToken, placeOf, suitOf } from "./cards.js";
import { handOf } from "./deal.js";
import { VULNERABILITIES } from "./scoring.js";
import { state } from "./state.js";
import { simulate } from "./engine/client.js";

const $ = (id) => document.getElementById(id);
const TRICKS = [...Array(14).keys()];
const STRAINS = ["S", "H", "D", "C", "NT"];

let run = null; // {controller} while a simulation runs
let shown = null; // {kind, report, deals, chosen}: what the results show

// ---- the form, read as the command's arguments ----

const kind = () => document.querySelector('input[name="sim-kind"]:checked').value;

function contractsOf(text) {
  return text.split(/[\s,]+/).filter(Boolean);
}

// The constraints of the form in the command's words: N=AKQ2.K43.J92.A87,
// hcp:E=10-12, S:N=5+.
function constraintsOf() {
  const constraints = [];
  for (const seat of SEAT_LETTERS) {
    const hand = $(`sim-hand-${seat}`).value.trim();
    const points = $(`sim-points-${seat}`).value.trim();
    if (hand) constraints.push(`${seat}=${hand}`);
    if (points) constraints.push(`hcp:${seat}=${points}`);
    SUIT_LETTERS.split("").forEach((suit, i) => {
      const length = $(`sim-length-${seat}-${i}`).value.trim();
      if (length) constraints.push(`${suit}:${seat}=${length}`);
    });
  }
  return constraints;
}

function requestOf() {
  const vul = $("sim-vul").value;
  return {
    kind: kind(),
    contracts: contractsOf($("sim-contracts").value),
    vul: vul || undefined,
    constraints: constraintsOf(),
    // As typed: the command shown and the run both take the text itself.
    seed: $("sim-seed").value.trim(),
    count: $("sim-count").value.trim(),
  };
}

// The same run from the command line.
function commandOf(request) {
  const quote = (word) => (/^[\w.:=+\-]+$/.test(word) ? word : `'${word}'`);
  return [
    "ddsolve",
    request.kind,
    ...request.contracts.flatMap((contract) => ["--contract", contract]),
    ...(request.vul ? ["--vul", request.vul] : []),
    "--seed",
    String(request.seed),
    "--count",
    String(request.count),
    ...request.constraints,
  ]
    .map(quote)
    .join(" ");
}

// A hand as the form and PBN write it: AKQ2.K43.J92.A87.
function handText(owners, seat) {
  const cards = handOf(owners, seat);
  return [0, 1, 2, 3].map((suit) => cards.filter((c) => suitOf(c) === suit).map((c) => PBN_RANKS[placeOf(c)]).join("")).join(".");
}

// The board's contract and its opening leader's hand, the other hands left open.
function fromBoard() {
  const declarer = declarerOf(state.leader);
  const contract = state.contract
    ? `${state.contract.level}${STRAINS[state.contract.strain]}${"X".repeat(state.contract.doubled)}-${SEAT_LETTERS[declarer]}`
    : `3${STRAINS[state.strain]}-${SEAT_LETTERS[declarer]}`;
  $("sim-contracts").value = contract;
  $("sim-vul").value = VULNERABILITIES[state.vul];
  for (const seat of [0, 1, 2, 3]) {
    const letter = SEAT_LETTERS[seat];
    $(`sim-hand-${letter}`).value = seat === state.leader ? handText(state.owners, seat) : "";
  }
  document.querySelector('input[name="sim-kind"][value="lead"]').checked = true;
}

// ---- running ----

async function start() {
  run?.controller.abort();
  const request = requestOf();
  const controller = new AbortController();
  const mine = { controller };
  run = mine;
  showStatus({ running: true, done: 0, total: Number(request.count) || 0 });
  $("sim-error").hidden = true;
  $("sim-command").textContent = commandOf(request);
  try {
    const outcome = await simulate(request, {
      signal: controller.signal,
      onProgress: ({ done, total, report, deals }) => {
        if (run !== mine) return;
        showStatus({ running: true, done, total });
        showResults(request.kind, report, deals);
      },
    });
    if (run !== mine) return;
    if (outcome.error) {
      $("sim-error").textContent = outcome.error;
      $("sim-error").hidden = false;
      $("sim-results").hidden = true;
      showStatus({ running: false, message: "" });
      return;
    }
    showResults(request.kind, outcome.report, outcome.deals);
    showStatus({ running: false, message: `${outcome.deals.length} deals solved.` });
  } catch (e) {
    if (run !== mine) return;
    if (e.name !== "AbortError") {
      $("sim-error").textContent = `The simulation failed: ${e.message || e}`;
      $("sim-error").hidden = false;
    }
    const done = shown ? dealCount(shown) : 0;
    showStatus({ running: false, message: e.name === "AbortError" ? `Stopped: the results are of the ${done} deals solved.` : "" });
  } finally {
    if (run === mine) run = null;
  }
}

function cancel() {
  run?.controller.abort();
}

function showStatus({ running, done = 0, total = 0, message }) {
  $("sim-run").disabled = running;
  $("sim-cancel").disabled = !running;
  $("sim-progress").hidden = !running;
  if (running) {
    $("sim-progress").max = Math.max(total, 1);
    $("sim-progress").value = done;
    $("sim-status").textContent = `Solving: ${done} of ${total} deals…`;
  } else {
    $("sim-status").textContent = message;
  }
}

const dealCount = ({ kind, report }) => (kind === "lead" ? report.summary.deals : report.deals);

// ---- the results ----

const percent = (share) => `${(100 * share).toFixed(1)}%`;

function cardCell(token) {
  const card = parseCardToken(token);
  const span = document.createElement("span");
  span.className = isRedSuit(suitOf(card)) ? "red" : "black";
  span.textContent = cardLabel(card);
  return span;
}

function cell(row, content, header = false) {
  const td = document.createElement(header ? "th" : "td");
  if (header) td.scope = "row";
  if (content instanceof Node) td.append(content);
  else td.textContent = content;
  row.append(td);
  return td;
}

function showResults(kind, report, deals) {
  const chosen = shown && shown.kind === kind ? shown.chosen : null;
  shown = { kind, report, deals, chosen };
  $("sim-results").hidden = false;
  if (kind === "lead") showLeads();
  else showContracts();
}

function chooseRow(key) {
  shown.chosen = key;
  if (shown.kind === "lead") showLeads();
  else showContracts();
}

function headerRow(table, names) {
  const head = table.createTHead().insertRow();
  for (const name of names) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = name;
    head.append(th);
  }
}

// Each lead's average tricks for the defence, how often it sets the contract
// and (with the vulnerability) the defenders' average score, best first.
function showLeads() {
  const { report, deals } = shown;
  const { leads, summary } = report;
  const withScore = leads.some((lead) => lead.score !== undefined);
  $("sim-averages").hidden = true;
  const table = $("sim-table");
  table.replaceChildren();
  table.createCaption().textContent = `${summary.contract} led by ${SEAT_NAMES[SEAT_LETTERS.indexOf(summary.leader)]}, ${summary.deals} deals: the defenders' tricks`;
  headerRow(table, ["Lead", "Tricks", "Sets", "\u00b1", ...(withScore ? ["Score"] : []), ""]);
  const body = table.createTBody();
  const chosen = leads.some((lead) => lead.card === shown.chosen) ? shown.chosen : leads[0]?.card;
  for (const lead of leads) {
    const row = body.insertRow();
    row.dataset.card = lead.card;
    if (lead.card === chosen) row.classList.add("chosen");
    cell(row, cardCell(lead.card), true);
    cell(row, lead.tricks.toFixed(2));
    cell(row, percent(lead.set));
    cell(row, lead.se.toFixed(3));
    if (withScore) cell(row, lead.score.toFixed(1));
    const button = document.createElement("button");
    button.type = "button";
    button.className = "sim-show";
    button.textContent = "Chart";
    button.setAttribute("aria-label", `The trick distribution after the ${cardLabel(parseCardToken(lead.card))} lead`);
    button.addEventListener("click", () => chooseRow(lead.card));
    cell(row, button);
  }
  if (!chosen || !deals) return showChart(null);
  const card = parseCardToken(chosen);
  const contract = /^(\d)/.exec(summary.contract);
  const setFrom = 14 - (Number(contract[1]) + 6); // the defenders' tricks that set it
  showChart({
    counts: countTricks(deals.map((deal) => deal.values[card]).filter((tricks) => tricks >= 0)),
    caption: `The defenders' tricks after the ${cardLabel(card)} lead, over ${deals.length} deals`,
    good: (tricks) => tricks >= setFrom,
  });
}

// Each contract's odds of making and its average score, and the average
// tricks of every declarer and strain.
function showContracts() {
  const { report, deals } = shown;
  const table = $("sim-table");
  table.replaceChildren();
  table.createCaption().textContent = `${report.deals} deals`;
  headerRow(table, ["Contract", "Makes", "Score", ""]);
  const body = table.createTBody();
  const chosen = report.contracts.some((c) => c.contract === shown.chosen) ? shown.chosen : report.contracts[0]?.contract;
  for (const odds of report.contracts) {
    const row = body.insertRow();
    row.dataset.contract = odds.contract;
    if (odds.contract === chosen) row.classList.add("chosen");
    cell(row, odds.contract, true);
    cell(row, percent(odds.make));
    cell(row, odds.score.toFixed(1));
    const button = document.createElement("button");
    button.type = "button";
    button.className = "sim-show";
    button.textContent = "Chart";
    button.setAttribute("aria-label", `The trick distribution of ${odds.contract}`);
    button.addEventListener("click", () => chooseRow(odds.contract));
    cell(row, button);
  }
  const averages = $("sim-averages");
  averages.replaceChildren();
  averages.hidden = false;
  averages.createCaption().textContent = "Average tricks";
  headerRow(averages, ["", ...STRAINS.map((s, i) => (i < 4 ? SUIT_SYMBOLS[i] : s))]);
  const rows = averages.createTBody();
  for (const seat of SEAT_LETTERS) {
    const row = rows.insertRow();
    cell(row, SEAT_NAMES[SEAT_LETTERS.indexOf(seat)], true);
    for (const strain of STRAINS) cell(row, report.tricks[seat][strain].average.toFixed(2));
  }
  const contract = /^([1-7])(NT|[SHDC])X{0,2}-([NESW]{1,2})$/.exec(chosen || "");
  if (!contract || !deals) return showChart(null);
  const strain = STRAINS.indexOf(contract[2]);
  const declarers = [...contract[3]].map((s) => SEAT_LETTERS.indexOf(s));
  // A side's contract is played by whichever partner takes more tricks.
  const tricksOf = (deal) => Math.max(...(declarers.length === 2 ? declarers : [declarers[0]]).map((d) => deal.values[d * 5 + strain]));
  showChart({
    counts: countTricks(deals.map(tricksOf)),
    caption: `The declarer's tricks in ${chosen}, over ${deals.length} deals`,
    good: (tricks) => tricks >= Number(contract[1]) + 6,
  });
}

function countTricks(tricks) {
  const counts = TRICKS.map(() => 0);
  for (const n of tricks) counts[n]++;
  return counts;
}

// A bar for each number of tricks, filled where the side the chart is about
// reaches its goal.
function showChart(chart) {
  const svg = $("sim-chart");
  svg.replaceChildren();
  $("sim-chart-box").hidden = !chart;
  if (!chart) return;
  const NS = "http://www.w3.org/2000/svg";
  const width = 14 * 24;
  const height = 110;
  svg.setAttribute("viewBox", `0 0 ${width} ${height + 18}`);
  const most = Math.max(1, ...chart.counts);
  const total = chart.counts.reduce((a, b) => a + b, 0);
  chart.counts.forEach((count, tricks) => {
    const bar = document.createElementNS(NS, "rect");
    const h = Math.round((height - 4) * (count / most));
    bar.setAttribute("x", tricks * 24 + 3);
    bar.setAttribute("y", height - h);
    bar.setAttribute("width", 18);
    bar.setAttribute("height", h);
    bar.setAttribute("class", chart.good(tricks) ? "bar good" : "bar");
    bar.dataset.tricks = tricks;
    bar.dataset.deals = count;
    const title = document.createElementNS(NS, "title");
    title.textContent = `${tricks} tricks: ${count} deals (${percent(total ? count / total : 0)})`;
    bar.append(title);
    const label = document.createElementNS(NS, "text");
    label.setAttribute("x", tricks * 24 + 12);
    label.setAttribute("y", height + 14);
    label.setAttribute("text-anchor", "middle");
    label.textContent = tricks;
    svg.append(bar, label);
  });
  $("sim-chart-caption").textContent = chart.caption;
}

// ---- wiring ----

for (const radio of document.querySelectorAll('input[name="sim-kind"]')) {
  radio.addEventListener("change", () => {
    $("sim-contracts-hint").textContent = kind() === "lead" ? "one contract, e.g. 3NT-S" : "one or more, e.g. 4H-N 3NT-NS";
  });
}
$("sim-run").addEventListener("click", start);
$("sim-cancel").addEventListener("click", cancel);
$("sim-from-board").addEventListener("click", fromBoard);
