// The page's engine: answers the requests of the endpoint answer.cgi (its form
// body in, its JSON out) with the engine built to WebAssembly, run in Web
// Workers, one per core the browser reports; the server's endpoint when the
// browser cannot run it, or when asked.
//
//   const response = await answerRequest("position=xx40...&table=1&dealer=N&vul=None", { signal });
//   response.status   200, or 400 with {"error":"..."} for a refusal (the endpoint's own words)
//   await response.json()
//   response.engine   "browser" or "server": which one answered
//
// The answer is a Response, so that it reads like the endpoint's fetched one.
// Aborting the signal rejects with an AbortError, as fetch does, and ends the
// workers' searches at once.

const SERVER_URL = "cgi-bin/answer.cgi";
// Beside the page; as a saved copy (file:) the worker's source comes in a
// script of its own, since a file page may start no worker from a file.
const WORKER_URL = "engine/worker.js";
const WORKER_SOURCE_URL = "engine/worker-source.js";
// Notrump first: it is most often the slowest strain of a deal.
const TABLE_STRAINS = [4, 0, 1, 2, 3];

const ENGINES = ["auto", "browser", "server"];
// The player's choice is kept in the browser (localStorage "engine") for the next visit.
const STORAGE_KEY = "engine";

let choice = storedChoice();
let browserFailure = null; // why the engine cannot run in this browser, once known

function storedChoice() {
  try {
    const stored = globalThis.localStorage?.getItem(STORAGE_KEY);
    return ENGINES.includes(stored) ? stored : "auto";
  } catch {
    return "auto"; // storage refused (a privacy setting)
  }
}

// "auto" (the browser's engine, the server's when that cannot run), "browser" or
// "server"; kept for the next visit.
export function setEngine(engine) {
  if (!ENGINES.includes(engine)) throw new Error(`no engine "${engine}"`);
  choice = engine;
  try {
    globalThis.localStorage?.setItem(STORAGE_KEY, engine);
  } catch {
    // not kept: this visit only
  }
}

export function engineChoice() {
  return choice;
}

// The workers a table or a simulation may keep busy at once.
export function engineWorkers() {
  return Math.max(1, Math.min(navigator.hardwareConcurrency || 2, 32));
}

// Answers one request as answer.cgi does. purpose (e.g. "history") is passed to
// the server for its logs only.
export async function answerRequest(body, { signal, purpose, engine } = {}) {
  const use = engine || choice;
  if (use !== "server" && (use === "browser" || browserUsable())) {
    try {
      return await browserAnswer(body, signal);
    } catch (e) {
      if (isAbort(e) || signal?.aborted) throw abortError();
      if (use === "browser") return jsonResponse(500, { error: `The engine in the browser failed: ${e.message || e}` }, "browser");
      browserFailure = e;
    }
  }
  return serverAnswer(body, signal, purpose);
}

// ---- the server ----

async function serverAnswer(body, signal, purpose) {
  const response = await fetch(SERVER_URL + (purpose ? "?for=" + purpose : ""), {
    method: "POST",
    body,
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    cache: "no-store",
    signal,
  });
  response.engine = "server";
  return response;
}

// ---- the browser's engine ----

function browserUsable() {
  if (browserFailure) return false;
  return typeof Worker !== "undefined" && typeof WebAssembly === "object";
}

function jsonResponse(status, json, engine) {
  const response = new Response(typeof json === "string" ? json + "\n" : JSON.stringify(json) + "\n", {
    status,
    headers: { "Content-Type": "application/json" },
  });
  response.engine = engine;
  return response;
}

const isAbort = (e) => e && e.name === "AbortError";
const abortError = () => new DOMException("The request was aborted.", "AbortError");

async function browserAnswer(body, signal) {
  if (signal?.aborted) throw abortError();
  // Only a hint of the route: the engine reads the body itself.
  const hint = new URLSearchParams(body);
  if (hint.get("table") === "1") {
    const kindText = await onWorker(signal, (w) => w.call("requestKind", [body]));
    const kind = JSON.parse(kindText);
    if (kind.error) return jsonResponse(400, kindText, "browser");
    if (kind.table) return jsonResponse(200, await spreadTable(body, kind.figures, signal), "browser");
  }
  const text = await onWorker(signal, (w) => w.call("answer", [body]));
  return jsonResponse(JSON.parse(text).error ? 400 : 200, text, "browser");
}

// A table's strains on as many workers as there are cores (its figures on one
// more), put together as one worker would have answered.
async function spreadTable(body, withFigures, signal) {
  // The figures and the five strains are all queued at once, to share out the workers.
  const start = performance.now();
  const figures = withFigures ? onWorker(signal, (w) => w.call("figures", [body])) : null;
  figures?.catch(() => {}); // a failure is reported where it is awaited
  const columns = TABLE_STRAINS.map((strain) =>
    onWorker(signal, (w) => w.call("column", [body, strain])).then((text) => ({ strain, ...JSON.parse(text) })),
  );
  const solved = await Promise.all(columns);
  const milliseconds = performance.now() - start;
  const tricks = [0, 1, 2, 3].map(() => []);
  for (const { strain, tricks: byDeclarer } of solved) byDeclarer.forEach((n, declarer) => (tricks[declarer][strain] = n));
  const fields = await onWorker(signal, (w) => w.call("tableFields", [body, tricks.flat().join(" "), milliseconds]));
  if (!figures) return `{${fields}}`;
  const figuresText = await figures;
  return `{${figuresText.slice(1, -1)},${fields}}`;
}

// ---- simulations ----

// How often the report of a running simulation is brought up to date.
const REPORT_INTERVAL_MS = 250;

// Runs a simulation in the browser as `ddsolve lead` (kind "lead", one
// contract) or `ddsolve simulate` (kind "simulate") would with the same
// arguments, on all the workers but one (kept for the page's answers), and
// gives the command's own report:
//
//   const run = await simulate(
//     { kind: "lead", contracts: ["3NT-S"], vul: "NS", seed: 1, count: 1000,
//       constraints: ["W=AKQ2.K43.J92.A87", "hcp:E=10+"] },
//     { signal, onProgress: ({ done, total, report, deals }) => ... });
//   run.text     the command's output, its JSON lines
//   run.report   lead: {leads: [{card, tricks, set, se, score}, ...], summary: {...}};
//                simulate: its summary {deals, seed, vul, tricks, contracts} (the seed as
//                decimal text)
//   run.deals    [{number, deal, values}]: each deal (PBN) and its leads' 52 figures
//                (-1: not led) or its table's 20 tricks (declarer N, E, S, W; S H D C NT)
//   run.error    instead, the command's refusal of the arguments, or the dealer's
//
// vul is left out for none given (a lead problem then reports no scores). The
// seed (0 to 2^64-1) and the count may be numbers, BigInts or decimal text.
// Aborting the signal rejects with an AbortError and ends the workers at once.
export async function simulate(request, { signal, onProgress } = {}) {
  if (signal?.aborted) throw abortError();
  // Without a count, the commands' own: 1,000 deals for a lead problem, 100 for a comparison.
  const { kind, contracts = [], vul = "", constraints = [], seed = 1, count = kind === "lead" ? 1000 : 100 } = request;
  // The seed and count go as their decimal text, read as the commands read
  // them: a seed above 2^53 keeps every digit.
  const setup = [kind, contracts.join("\n"), vul, constraints.join("\n"), String(seed), String(count)];
  // The summary is kept by a worker of its own, which never searches.
  const summary = new EngineWorker(await workerScript());
  try {
    const checked = JSON.parse(await summary.call("simulationSetup", setup));
    if (checked.error) return { error: checked.error };
    const total = checked.deals;
    const start = performance.now();
    const deals = [];
    let pending = [];
    let reporting = Promise.resolve();
    let lastReport = 0;
    const report = () => {
      const lines = pending.join("\n");
      pending = [];
      const done = deals.length;
      reporting = reporting
        .then(() => summary.call("simulationAdd", [lines]))
        .then(() => summary.call("simulationReport", [(performance.now() - start) / 1000]));
      return reporting.then((text) => ({ done, text }));
    };
    const onDeal = (line) => {
      const [number, north, east, south, west, ...values] = line.split(" ");
      deals.push({ number: Number(number), deal: `${north} ${east} ${south} ${west}`, values: values.map(Number) });
      pending.push(line);
      const now = performance.now();
      if (onProgress && now - lastReport >= REPORT_INTERVAL_MS) {
        lastReport = now;
        report().then(
          ({ done, text }) => signal?.aborted || onProgress({ done, total, report: readReport(kind, text), deals: deals.slice(0, done) }),
          () => {}, // the run was abandoned
        );
      }
    };
    // A shard that fails (the dealer gave up) ends the others, as the signal does.
    const stop = new AbortController();
    signal?.addEventListener("abort", () => stop.abort(), { once: true });
    let failure = null;
    // One worker stays for the page's answers.
    const shards = Math.max(1, engineWorkers() - 1);
    const runs = [];
    for (let shard = 1; shard <= shards; shard++) {
      const job = async (worker) => {
        const ready = JSON.parse(await worker.call("simulationSetup", setup));
        if (ready.error) return ready;
        return JSON.parse(await worker.call("simulationRun", [shard, shards], onDeal));
      };
      runs.push(
        onWorker(stop.signal, job, true).then((outcome) => {
          if (outcome.error && !failure) {
            failure = outcome.error;
            stop.abort();
          }
        }),
      );
    }
    await Promise.allSettled(runs);
    if (failure) return { error: failure };
    if (stop.signal.aborted) throw abortError();
    await Promise.all(runs); // any other failure of a worker
    const { text } = await report();
    if (signal?.aborted) throw abortError();
    deals.sort((a, b) => a.number - b.number);
    onProgress?.({ done: deals.length, total, report: readReport(kind, text), deals });
    return { text, report: readReport(kind, text), deals };
  } finally {
    summary.end();
  }
}

// The seed comes back as its decimal text, which a number could round.
function readReport(kind, text) {
  const read = (line) => JSON.parse(line.replace(/"seed":(\d+)/, '"seed":"$1"'));
  if (kind !== "lead") return read(text);
  const lines = text.split("\n").map(read);
  return { leads: lines.slice(0, -1), summary: lines[lines.length - 1] };
}

// ---- the workers ----

let workerSource = null; // a saved copy's worker, as a blob URL

async function workerScript() {
  if (location.protocol !== "file:") return new URL(WORKER_URL, document.baseURI).href;
  if (!workerSource) {
    workerSource = new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = WORKER_SOURCE_URL;
      script.onload = () => resolve(URL.createObjectURL(new Blob([self.engineWorkerSource], { type: "text/javascript" })));
      script.onerror = () => reject(new Error(`${WORKER_SOURCE_URL} could not be loaded`));
      document.head.append(script);
    });
  }
  return workerSource;
}

class EngineWorker {
  constructor(script) {
    this.worker = new Worker(script);
    this.calls = new Map();
    this.nextId = 1;
    this.ready = new Promise((resolve, reject) => {
      this.worker.onerror = (event) => {
        event.preventDefault();
        const error = new Error(event.message || "the engine's worker could not start");
        reject(error);
        this.failAll(error);
      };
      this.worker.onmessage = ({ data }) => {
        if (data.ready) return resolve();
        const call = this.calls.get(data.id);
        if (!call) return;
        if (data.progress !== undefined) return call.onProgress?.(data.progress);
        this.calls.delete(data.id);
        if (data.failed !== undefined) call.reject(new Error(data.failed));
        else call.resolve(data.text);
      };
    });
    // A worker that never starts is reported by the first call made on it.
    this.ready.catch(() => {});
  }

  // onProgress gets what a long call sends before its answer.
  async call(name, args, onProgress) {
    await this.ready;
    return new Promise((resolve, reject) => {
      const id = this.nextId++;
      this.calls.set(id, { resolve, reject, onProgress });
      this.worker.postMessage({ id, call: name, args });
    });
  }

  failAll(error) {
    for (const call of this.calls.values()) call.reject(error);
    this.calls.clear();
  }

  // Ends the search at once: a worker cannot be interrupted any other way.
  end() {
    this.worker.terminate();
    this.failAll(abortError());
  }
}

// Slot i holds a worker or null; a worker in a slot is idle or busy. Workers
// are started when first needed and the lowest idle one is used first, so that
// a single position's questions land on one worker, whose table remembers the
// deal's earlier positions. Background work (a simulation's shards) never
// takes the first slot while there are others, so that the page's answers go
// on while a simulation runs.
const slots = [];
const idle = new Set();
const waiting = []; // {resolve, reject, signal, onAbort, background} for a worker

const mayTake = (background, slot) => !background || slot > 0 || slots.length === 1;

async function acquire(signal, background = false) {
  growSlots();
  const free = [...idle]
    .filter((worker) => mayTake(background, slots.indexOf(worker)))
    .sort((a, b) => slots.indexOf(a) - slots.indexOf(b))[0];
  if (free) {
    idle.delete(free);
    clearTimeout(free.idleTimer);
    return free;
  }
  const empty = slots.findIndex((worker, slot) => worker === null && mayTake(background, slot));
  if (empty >= 0) return startWorker(empty);
  return new Promise((resolve, reject) => {
    const entry = { resolve, reject, signal, onAbort: null, background };
    entry.onAbort = () => {
      waiting.splice(waiting.indexOf(entry), 1);
      reject(abortError());
    };
    signal?.addEventListener("abort", entry.onAbort, { once: true });
    waiting.push(entry);
  });
}

// The first request waiting that may have the worker of this slot, taken off the list.
function nextWaiting(slot) {
  const i = waiting.findIndex((entry) => mayTake(entry.background, slot));
  if (i < 0) return null;
  const [next] = waiting.splice(i, 1);
  next.signal?.removeEventListener("abort", next.onAbort);
  return next;
}

function growSlots() {
  while (slots.length < engineWorkers()) slots.push(null);
}

async function startWorker(slot) {
  const placeholder = {};
  slots[slot] = placeholder; // taken while the script loads
  try {
    const worker = new EngineWorker(await workerScript());
    slots[slot] = worker;
    return worker;
  } catch (e) {
    slots[slot] = null;
    throw e;
  }
}

// A worker's memory only grows while it lives: the workers beyond the first
// are ended once idle this long, and started again when next needed.
const IDLE_END_MS = 20_000;

function handOn(worker) {
  const slot = slots.indexOf(worker);
  const next = nextWaiting(slot);
  if (!next) {
    idle.add(worker);
    if (slot > 0) worker.idleTimer = setTimeout(() => idle.has(worker) && discard(worker), IDLE_END_MS);
    return;
  }
  next.resolve(worker);
}

function release(worker) {
  if (slots.includes(worker)) handOn(worker);
}

// Ends a worker whose answer is no longer wanted; a request waiting for a
// worker gets a fresh one in its place.
function discard(worker) {
  worker.end();
  idle.delete(worker);
  const slot = slots.indexOf(worker);
  if (slot < 0) return;
  slots[slot] = null;
  const next = nextWaiting(slot);
  if (next) startWorker(slot).then(next.resolve, next.reject);
}

// Runs job on a worker of its own; aborting the signal ends that worker.
async function onWorker(signal, job, background = false) {
  if (signal?.aborted) throw abortError();
  const worker = await acquire(signal, background);
  if (signal?.aborted) {
    release(worker);
    throw abortError();
  }
  const onAbort = () => discard(worker);
  signal?.addEventListener("abort", onAbort, { once: true });
  try {
    return await job(worker);
  } catch (e) {
    // A worker that failed is not trusted again.
    if (!signal?.aborted) discard(worker);
    throw e;
  } finally {
    signal?.removeEventListener("abort", onAbort);
    if (!signal?.aborted) release(worker);
  }
}

// The first worker starts with the page, so that the first answer does not
// wait for it (the WebAssembly compiled, the engine's table made). The others
// make their tables when first asked: a worker that only simulates never needs one.
if (typeof window !== "undefined" && choice !== "server" && browserUsable()) {
  acquire().then(
    (worker) => worker.call("start", []).then(() => release(worker), () => discard(worker)),
    () => {},
  );
}
