// The one place that asks for answers: a position's figures and a deal's
// table. They come from the engine in the browser (engine/client.js, the
// endpoint's answers computed in Web Workers) or, as the player chooses or
// when the browser cannot run it, from the server's endpoint; the specified
// solver's CGI stands in where the endpoint is not served. Every answer is
// remembered for the page's life, so that undo, redo and a return to a board
// show theirs at once.
import { SEAT_LETTERS } from "./cards.js";
import { answerRequest, engineChoice, setEngine } from "./engine/client.js";
import { parseAnswer, parseFigures, parseTable, requestBody } from "./answer_format.js";
import { VULNERABILITIES } from "./scoring.js";

const ANSWER_URL = "cgi-bin/answer.cgi";
const SOLVER_URL = "cgi-bin/solver.cgi";

export { engineChoice };

// "auto" (in the browser, else the server), "browser" or "server"; kept for the next visit.
export function chooseEngine(engine) {
  setEngine(engine);
  endpoint = ANSWER_URL;
}

const figures = new Map(); // request body -> report
const tables = new Map(); // tableKey -> {tricks, par} or {error}
let endpoint = ANSWER_URL; // falls back to the specified solver when the endpoint is not served

// Whether the table and the history's marks can be asked for: the
// specified solver answers one position at a time and nothing else.
export const tablesAvailable = () => endpoint === ANSWER_URL;

export const rememberedFigures = (body) => figures.get(body);

// purpose "history" marks the background questions behind the history's marks.
async function fetchFigures(body, signal, purpose) {
  if (endpoint === ANSWER_URL) {
    const response = await answerRequest("position=" + body, { signal, purpose });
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
    const answer = parseFigures(json);
    answer.engine = response.engine;
    return { answer };
  }
  const response = await fetch(SOLVER_URL, { method: "POST", body, headers: { "Content-Type": "text/plain" }, cache: "no-store", signal });
  const text = await response.text();
  return response.ok
    ? { answer: { ...parseAnswer(text), engine: "server" } }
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

// The figures of a position (a replay result) with the given trumps:
// {report, remembered} or {error} or {aborted}.
export async function askFigures(position, strain, signal, purpose) {
  const body = requestBody(position, strain);
  if (figures.has(body)) return { report: figures.get(body), remembered: true };
  let outcome;
  try {
    outcome = await fetchFigures(body, signal, purpose);
  } catch (e) {
    if (signal.aborted) return { aborted: true };
    return { error: `Could not reach the solver (${e.message || e}).` };
  }
  if (signal.aborted) return { aborted: true };
  if (outcome.answer) outcome = checkAnswer(outcome.answer, position.legal);
  if (outcome.report) figures.set(body, outcome.report);
  return outcome;
}

// A full deal's table and par: `deal` is the replay of the deal with no card
// played, dealer and vul as the board has them.
export const tableKey = (dealPosition, dealer, vul) => `${requestBody(dealPosition, 4)}|${dealer}|${vul}`;
export const rememberedTable = (key) => tables.get(key);

// {tricks, par} or {error}, or null when the server has no endpoint for it
// or the question was abandoned.
export async function askTable(dealPosition, dealer, vul, signal) {
  const key = tableKey(dealPosition, dealer, vul);
  if (tables.has(key)) return tables.get(key);
  const body = `position=${requestBody(dealPosition, 4)}&table=1&figures=0&dealer=${SEAT_LETTERS[dealer]}&vul=${VULNERABILITIES[vul]}`;
  let entry;
  try {
    const response = await answerRequest(body, { signal });
    if (response.status === 404) {
      endpoint = SOLVER_URL;
      return null;
    }
    if (!response.ok && response.status !== 400) entry = { error: `HTTP ${response.status} ${response.statusText}`.trim() };
    else entry = parseTable(JSON.parse(await response.text()));
  } catch (e) {
    if (signal.aborted) return null;
    entry = { error: e.message || String(e) };
  }
  tables.set(key, entry);
  return entry;
}
