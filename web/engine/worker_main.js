// The worker's side of the page's engine (appended to the WebAssembly build's
// JavaScript): {ready: true} once it can answer, then {id, call, args} in and
// {id, text} (or {id, failed}) out, one call at a time; a long call may send
// {id, progress} before its answer. A call is stopped by
// ending the worker; the page starts a new one.
const engineCalls = {
  start: ["engineStart", []],
  answer: ["engineAnswer", ["string"]],
  requestKind: ["engineRequestKind", ["string"]],
  figures: ["engineFigures", ["string"]],
  column: ["engineColumn", ["string", "number"]],
  tableFields: ["engineTableFields", ["string", "string", "number"]],
  benchFigures: ["engineBenchFigures", ["string"]],
  simulationSetup: ["engineSimulationSetup", ["string", "string", "string", "string", "string", "string"]],
  simulationRun: ["engineSimulationRun", ["number", "number"]],
  simulationAdd: ["engineSimulationAdd", ["string"]],
  simulationReport: ["engineSimulationReport", ["number"]],
};
const engineWaiting = [];
let engineReady = false;
let engineCallId = 0; // the call running now

// Called from the engine while a call runs: {id, progress} reaches the page at once.
function engineProgress(text) {
  postMessage({ id: engineCallId, progress: text });
}

function engineRun({ id, call, args }) {
  const entry = engineCalls[call];
  if (!entry) {
    postMessage({ id, failed: `no engine call "${call}"` });
    return;
  }
  engineCallId = id;
  try {
    postMessage({ id, text: Module.ccall(entry[0], "string", entry[1], args) });
  } catch (e) {
    postMessage({ id, failed: String(e && e.message ? e.message : e) });
  }
}

Module.onRuntimeInitialized = () => {
  engineReady = true;
  postMessage({ ready: true });
  for (const message of engineWaiting.splice(0)) engineRun(message);
};

self.onmessage = (event) => {
  if (engineReady) engineRun(event.data);
  else engineWaiting.push(event.data);
};
