// The hand records' print view: every board of the file as a small diagram
// with dealer, vulnerability, the double-dummy table and par.
import { NOTRUMP, SEAT_NAMES, SUIT_NAMES, SUIT_SYMBOLS, rankLabel, suitColour, suitOf } from "./cards.js";
import { fullDeal, handOf, replay } from "./deal.js";
import { parText } from "./scoring.js";
import { rememberedTable, tableKey } from "./answers.js";

const $ = (id) => document.getElementById(id);
const VUL_WORDS = ["none", "N-S", "E-W", "all"];

function element(tag, cls, ...children) {
  const el = document.createElement(tag);
  if (cls) el.className = cls;
  el.append(...children);
  return el;
}

function handBlock(owners, seat) {
  const box = element("div", `record-hand record-${"nesw"[seat]}`);
  box.append(element("div", "record-seat", SEAT_NAMES[seat]));
  for (let suit = 0; suit < 4; suit++) {
    const cards = handOf(owners, seat).filter((c) => suitOf(c) === suit).map(rankLabel).join(" ") || "\u2013";
    const symbol = element("span", suitColour(suit), SUIT_SYMBOLS[suit]);
    symbol.setAttribute("aria-label", SUIT_NAMES[suit]);
    box.append(element("div", "", symbol, " ", cards));
  }
  return box;
}

function tableBlock(entry) {
  if (!entry) return element("p", "small", "Solving the table\u2026");
  if (entry.error) return element("p", "small", "The table could not be solved: " + entry.error);
  const table = element("table", "record-table");
  const head = element("tr", "", element("th", "", ""));
  const order = [3, 2, 1, 0, NOTRUMP];
  for (const s of order) {
    const th = element("th", s === 1 || s === 2 ? "red" : "", s === NOTRUMP ? "NT" : SUIT_SYMBOLS[s]);
    th.scope = "col";
    if (s !== NOTRUMP) th.setAttribute("aria-label", SUIT_NAMES[s]);
    head.append(th);
  }
  table.append(element("thead", "", head));
  const body = element("tbody", "");
  for (const d of [0, 2, 1, 3]) {
    const th = element("th", "", SEAT_NAMES[d][0]);
    th.scope = "row";
    th.setAttribute("aria-label", SEAT_NAMES[d]);
    body.append(element("tr", "", th, ...order.map((s) => element("td", "", String(entry.tricks[d][s])))));
  }
  table.append(body);
  const parts = [table];
  if (entry.par) parts.push(element("p", "record-par", parText(entry.par)));
  return element("div", "record-dd", ...parts);
}

// states[i]: board i's state, or null for a board that could not be read.
export function renderRecords(states) {
  const list = $("records-boards");
  list.replaceChildren();
  states.forEach((s, i) => {
    if (!s) return;
    const card = element("article", "record");
    card.dataset.board = s.board;
    card.setAttribute("aria-label", `Board ${s.board}`);
    const head = element("div", "record-head", element("b", "", `Board ${s.board}`), element("div", "small", `Dealer ${SEAT_NAMES[s.dealer]}`), element("div", "small", `Vul. ${VUL_WORDS[s.vul]}`));
    const grid = element("div", "record-grid", head, handBlock(s.owners, 0), handBlock(s.owners, 3), element("div", "record-middle", ""), handBlock(s.owners, 1), handBlock(s.owners, 2));
    const entry = fullDeal(s.owners) ? rememberedTable(tableKey(replay({ owners: s.owners, strain: NOTRUMP, leader: 0, played: [] }), s.dealer, s.vul)) : { error: "not a full deal" };
    card.append(grid, tableBlock(entry));
    list.append(card);
  });
}
