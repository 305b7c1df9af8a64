// The solver served as scripts/serve serves it: the real lighttpd, configured
// by scripts/lighttpd-config, with the solver as a FastCGI responder. A crowd
// of full deals within a small memory budget, a client that goes away, one
// that half-closes, requests over the time limit, the settings' checks, and
// two scripts/serve side by side.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { connect, createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const CGI = resolve(process.env.SOLVER_CGI || join(ROOT, "build-serve-test/solver.cgi"));
const ANSWER_CGI = resolve(process.env.ANSWER_CGI || join(dirname(CGI), "answer.cgi"));
const LIGHTTPD = process.env.LIGHTTPD || findLighttpd();

// Full deals of bench/positions.txt that the CGI solves in well under a
// second, and the slowest one (over ten seconds), by their line numbers.
const QUICK_LINES = [2, 4, 10, 14, 16, 21, 22, 24, 25];
const SLOW_LINE = 8;
// The load, and how many solves the budget makes room for; larger loads, with
// every bench deal, by hand: SERVE_LOAD=64 SERVE_SOLVES=7 SERVE_DEALS=all.
const LOAD = Number(process.env.SERVE_LOAD || 16);
const SOLVES = Number(process.env.SERVE_SOLVES || 2);
// An answering process of the solver after a full deal, one of the engine
// endpoint, and a supervisor: the figures scripts/lighttpd-config budgets with.
const PROCESS_MIB = 270;
const ANSWER_MIB = 72;
const SUPERVISOR_MIB = 4;
// The budget for `solves` solves and one answering process of the endpoint.
const budgetFor = (solves) => solves * PROCESS_MIB + SUPERVISOR_MIB + ANSWER_MIB + SUPERVISOR_MIB;

function findLighttpd() {
  const which = spawnSync("sh", ["-c", "command -v lighttpd"], { encoding: "utf8" });
  return which.status === 0 && which.stdout.trim() ? which.stdout.trim() : "/usr/sbin/lighttpd";
}

const benchLines = readFileSync(join(ROOT, "bench/positions.txt"), "utf8").split("\n");
const deal = (line) => benchLines[line - 1];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const withoutTime = (text) => text.replace(/time=[0-9.]+\(sec\)/, "time=(sec)");
const withoutMs = (json) => json.replace(/"(ms|tableMs)":[0-9.]+/g, '"$1":0');

function cgiAnswer(body) {
  const run = spawnSync(CGI, [], {
    input: body,
    env: { ...process.env, CONTENT_LENGTH: String(body.length) },
    encoding: "latin1",
  });
  assert.equal(run.status, 0, `the CGI failed on ${body}`);
  return run.stdout;
}

// The engine endpoint's answer as a CGI, its body.
function answerBody(form) {
  const run = spawnSync(ANSWER_CGI, [], {
    input: form,
    env: { ...process.env, CONTENT_LENGTH: String(form.length) },
    encoding: "latin1",
  });
  assert.equal(run.status, 0, `the endpoint failed on ${form}`);
  return run.stdout.split("\n\n").slice(1).join("\n\n").trimStart();
}

// The CGI's answer as the web server passes it on: the header lines go into
// the HTTP header, the rest is the body.
const cgiBody = (body) => cgiAnswer(body).split("\n\n").slice(1).join("\n\n");

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.on("error", fail);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

// --- the server's processes, from /proc ---

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return -1; // gone
  }
}

function descendants(root) {
  const parent = new Map();
  for (const name of readdirSync("/proc")) if (/^\d+$/.test(name)) parent.set(Number(name), parentOf(Number(name)));
  const found = [];
  let frontier = [root];
  while (frontier.length) {
    const next = [];
    for (const [pid, ppid] of parent) if (frontier.includes(ppid)) next.push(pid);
    found.push(...next);
    frontier = next;
  }
  return found;
}

function statusKiB(pid, field) {
  try {
    const match = new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(readFileSync(`/proc/${pid}/status`, "utf8"));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

const commandOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8");
  } catch {
    return "";
  }
};

function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return -1;
  }
}

// --- a server as scripts/serve starts it ---

// Waits until lighttpd (proc, on port) has started its two responders and
// they have forked their answering processes: `processes` for the solver,
// `answerProcesses` for the engine endpoint. Undefined when it never does.
async function waitForServer(proc, port, processes, answerProcesses) {
  for (let i = 0; i < 100 && proc.exitCode === null; i++) {
    try {
      await fetch(`http://127.0.0.1:${port}/`);
      // The supervisors and their answering processes are up once all are forked.
      const supervisors = descendants(proc.pid).filter((pid) => parentOf(pid) === proc.pid);
      const supervisor = supervisors.find((pid) => commandOf(pid).includes("solver.cgi"));
      const answerSupervisor = supervisors.find((pid) => commandOf(pid).includes("answer.cgi"));
      if (
        supervisor &&
        answerSupervisor &&
        descendants(supervisor).length >= processes &&
        descendants(answerSupervisor).length >= answerProcesses
      )
        return {
          proc,
          port,
          url: `http://127.0.0.1:${port}/cgi-bin/solver.cgi`,
          answerUrl: `http://127.0.0.1:${port}/cgi-bin/answer.cgi`,
          supervisor,
          answerSupervisor,
        };
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  return undefined;
}

// Starts lighttpd as scripts/serve does, in a run folder of its own, and
// waits for its responders: `processes` answering processes for the solver,
// ANSWER_PROCESSES (default 1 here) for the engine endpoint.
async function startServer(settings, processes) {
  settings = { ANSWER_PROCESSES: "1", ...settings };
  const runDir = mkdtempSync(join(tmpdir(), "dds-serve-"));
  const port = await freePort();
  const conf = execFileSync(join(ROOT, "scripts/lighttpd-config"), [runDir, CGI, ANSWER_CGI], {
    env: { ...process.env, PORT: String(port), ...settings },
    encoding: "utf8",
  });
  writeFileSync(join(runDir, "lighttpd.conf"), conf);
  const proc = spawn(LIGHTTPD, ["-D", "-f", join(runDir, "lighttpd.conf")], { stdio: "inherit" });
  const server = await waitForServer(proc, port, processes, Number(settings.ANSWER_PROCESSES));
  if (server) return { ...server, runDir };
  proc.kill();
  const log = existsSync(join(runDir, "error.log")) ? readFileSync(join(runDir, "error.log"), "utf8") : "";
  throw new Error(`lighttpd did not come up\n${log}`);
}

async function stopProcess(proc) {
  if (proc.exitCode !== null || proc.signalCode !== null) return;
  const exited = new Promise((r) => proc.once("exit", r));
  proc.kill("SIGTERM");
  await exited;
}

async function stopServer(server) {
  if (!server) return;
  await stopProcess(server.proc);
  rmSync(server.runDir, { recursive: true, force: true });
}

async function post(url, body) {
  const response = await fetch(url, { method: "POST", body });
  return { status: response.status, text: await response.text() };
}

const answering = (server) => descendants(server.supervisor);
const inHand = QUICK_LINES.filter((line) => /^xx\d\d[1-4]{52}$/.test(deal(line)));
// Every process lighttpd started: the two supervisors and their children.
const solving = (server) => descendants(server.proc.pid);

before(() => {
  for (const program of [CGI, ANSWER_CGI]) assert.ok(existsSync(program), `no ${program} (build it, or set the path)`);
});

test(`${LOAD} full deals at once, room for ${SOLVES} solves: all answered right, within the budget`, async () => {
  const budget = budgetFor(SOLVES);
  const server = await startServer({ SOLVER_MEMORY_MIB: String(budget) }, SOLVES);
  try {
    assert.equal(answering(server).length, SOLVES, `the budget holds ${SOLVES} answering processes`);
    const lines =
      process.env.SERVE_DEALS === "all" ? benchLines.flatMap((text, i) => (/^xx/.test(text) ? [i + 1] : [])) : QUICK_LINES;
    const bodies = Array.from({ length: LOAD }, (_, i) => deal(lines[i % lines.length]));
    const expected = new Map(lines.map((line) => [deal(line), withoutTime(cgiBody(deal(line)))]));
    // Tables of the quick deals from the engine endpoint at the same time,
    // waiting for its one answering process.
    assert.ok(inHand.length >= 3, "quick deals with every card in hand");
    const forms = [...inHand, ...inHand].map((line) => `position=${deal(line)}&figures=0&table=1&dealer=N&vul=None`);
    const expectedTables = new Map(forms.map((form) => [form, withoutMs(answerBody(form))]));

    let sampledPeak = 0;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        sampledPeak = Math.max(sampledPeak, solving(server).reduce((sum, pid) => sum + statusKiB(pid, "VmRSS"), 0));
        await sleep(10);
      }
    })();
    const before = solving(server);
    const [answers, tables] = await Promise.all([
      Promise.all(bodies.map((body) => post(server.url, body))),
      Promise.all(forms.map((form) => post(server.answerUrl, form))),
    ]);
    sampling = false;
    await sampler;

    answers.forEach((answer, i) => {
      assert.equal(answer.status, 200, `request ${i}`);
      assert.equal(withoutTime(answer.text), expected.get(bodies[i]), `request ${i}: ${bodies[i]}`);
    });
    tables.forEach((table, i) => {
      assert.equal(table.status, 200, `table ${i}`);
      assert.equal(withoutMs(table.text.trimStart()), expectedTables.get(forms[i]), `table ${i}: ${forms[i]}`);
    });
    // Each process's own peak, summed: never below the peak of the sum. No
    // process was replaced meanwhile, so this covers the whole load.
    const pids = solving(server);
    assert.deepEqual(pids, before, "no answering process was replaced");
    const peakSumKiB = pids.reduce((sum, pid) => sum + statusKiB(pid, "VmHWM"), 0);
    const lighttpdKiB = statusKiB(server.proc.pid, "VmHWM");
    console.log(
      `solving processes: peak ${(peakSumKiB / 1024).toFixed(1)} MiB (sum of peaks; sampled ` +
        `${(sampledPeak / 1024).toFixed(1)} MiB), budget ${budget} MiB; lighttpd ${(lighttpdKiB / 1024).toFixed(1)} MiB`,
    );
    assert.ok(peakSumKiB <= budget * 1024, `peak ${peakSumKiB} KiB over the budget of ${budget} MiB`);
    assert.ok(peakSumKiB > SOLVES * PROCESS_MIB * 1000, "the full deals were solved by these processes");
  } finally {
    await stopServer(server);
  }
});

// Sends a request and closes the connection after ms milliseconds, unread.
function abandon(port, path, body, ms) {
  return new Promise((ok, fail) => {
    const socket = connect(port, "127.0.0.1", () => {
      socket.write(
        `POST ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: ${body.length}\r\n\r\n${body}`,
      );
      setTimeout(() => {
        socket.destroy();
        ok();
      }, ms);
    });
    socket.on("error", fail);
  });
}

test("a client that goes away has its solve stopped; a request over the time limit gets a message", async () => {
  const limit = 4;
  const server = await startServer({
    SOLVER_MEMORY_MIB: String(budgetFor(1)),
    SOLVER_TIME_LIMIT: String(limit),
  }, 1);
  try {
    const quick = deal(QUICK_LINES[0]);
    const quickAnswer = withoutTime(cgiBody(quick));
    const [first] = answering(server);
    assert.ok(first, "one answering process");

    // The slow deal takes the only answering process; its client leaves.
    const ticksBefore = cpuTicks(first);
    const leaving = abandon(server.port, "/cgi-bin/solver.cgi", deal(SLOW_LINE), 1000);
    await sleep(800);
    assert.ok(cpuTicks(first) > ticksBefore, "the answering process is solving");
    await leaving;
    const left = Date.now();
    while (cpuTicks(first) >= 0 && Date.now() - left < 10_000) await sleep(50);
    const stoppedAfter = Date.now() - left;
    assert.ok(cpuTicks(first) < 0, "the abandoned solve's process still runs after 10 s");
    console.log(`abandoned solve stopped ${stoppedAfter} ms after its client left`);
    assert.ok(stoppedAfter < 2500, `stopped only after ${stoppedAfter} ms (the time limit is ${limit} s)`);

    // The slot goes to the next request, answered as the CGI answers it.
    const next = await post(server.url, quick);
    assert.equal(next.status, 200);
    assert.equal(withoutTime(next.text), quickAnswer);

    // Over the time limit: a clear message, then the next request as usual.
    const started = Date.now();
    const over = await post(server.url, deal(SLOW_LINE));
    const took = (Date.now() - started) / 1000;
    assert.equal(over.status, 200);
    assert.match(over.text, new RegExp(`^<htm><body><pre>time limit error: .*limit of ${limit} s$`));
    assert.ok(took >= limit && took < limit + 3, `answered after ${took} s`);
    const after = await post(server.url, quick);
    assert.equal(withoutTime(after.text), quickAnswer);
    // Both requests were ended as the protocol ends one: lighttpd logged no crash.
    const log = readFileSync(join(server.runDir, "error.log"), "utf8");
    assert.doesNotMatch(log, /perhaps the fastcgi process died|response not received/);
  } finally {
    await stopServer(server);
  }
});

test("the engine endpoint: an abandoned search stops and its process answers the next request", async () => {
  const server = await startServer({ SOLVER_MEMORY_MIB: String(budgetFor(1)) }, 1);
  try {
    const [endpoint] = descendants(server.answerSupervisor);
    assert.ok(endpoint, "one answering process of the endpoint");
    // The figures of the slowest deal take the engine seconds; the client leaves.
    const ticksBefore = cpuTicks(endpoint);
    const leaving = abandon(server.port, "/cgi-bin/answer.cgi", `position=${deal(SLOW_LINE)}`, 700);
    await sleep(500);
    assert.ok(cpuTicks(endpoint) > ticksBefore, "the endpoint is searching");
    await leaving;
    // About a second later the process is idle: no CPU time for half a second.
    await sleep(1200);
    const ticks = cpuTicks(endpoint);
    await sleep(500);
    assert.equal(cpuTicks(endpoint), ticks, "the abandoned search still runs");

    // The same process answers the next request as the endpoint's CGI does.
    const form = `position=${deal(inHand[0])}&figures=0&table=1&dealer=N&vul=None`;
    const next = await post(server.answerUrl, form);
    assert.equal(next.status, 200);
    assert.equal(withoutMs(next.text.trimStart()), withoutMs(answerBody(form)));
    assert.deepEqual(descendants(server.answerSupervisor), [endpoint], "the answering process was kept");
  } finally {
    await stopServer(server);
  }
});

test("the engine endpoint keeps its table between requests: the same position again is found in it", async () => {
  const server = await startServer({ SOLVER_MEMORY_MIB: String(budgetFor(1)) }, 1);
  try {
    const form = `position=${deal(SLOW_LINE)}`;
    const [first, again] = [await post(server.answerUrl, form), await post(server.answerUrl, form)];
    const nodes = (answer) => JSON.parse(answer.text).nodes;
    assert.equal(withoutMs(again.text.replace(/"nodes":\d+/, "")), withoutMs(first.text.replace(/"nodes":\d+/, "")));
    assert.ok(nodes(again) * 100 < nodes(first), `${nodes(first)} nodes, then ${nodes(again)}`);
  } finally {
    await stopServer(server);
  }
});

// Sends a request and half-closes the connection at once (shutdown(SHUT_WR),
// as `nc -N` does), then reads the whole response: {status, body}.
function halfClosed(port, path, body) {
  return new Promise((ok, fail) => {
    let response = "";
    const socket = connect({ port, host: "127.0.0.1", allowHalfOpen: true }, () => {
      socket.end(
        `POST ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n` +
          `Content-Length: ${body.length}\r\n\r\n${body}`,
      );
    });
    socket.setEncoding("latin1");
    socket.on("data", (text) => (response += text));
    socket.on("end", () => {
      const split = response.indexOf("\r\n\r\n");
      ok({ status: Number(response.split(" ")[1]), body: response.slice(split + 4) });
    });
    socket.on("error", fail);
  });
}

test("a client that half-closes its connection after the request gets its answer from both endpoints", async () => {
  const server = await startServer({ SOLVER_MEMORY_MIB: String(budgetFor(1)) }, 1);
  try {
    const quick = deal(QUICK_LINES[0]);
    const solver = await halfClosed(server.port, "/cgi-bin/solver.cgi", quick);
    assert.equal(solver.status, 200);
    assert.equal(withoutTime(solver.body), withoutTime(cgiBody(quick)));
    const form = `position=${deal(inHand[0])}&figures=0&table=1&dealer=N&vul=None`;
    const endpoint = await halfClosed(server.port, "/cgi-bin/answer.cgi", form);
    assert.equal(endpoint.status, 200);
    assert.equal(withoutMs(endpoint.body.trimStart()), withoutMs(answerBody(form)));
  } finally {
    await stopServer(server);
  }
});

test("the engine endpoint over the time limit: a refusal's status and the message", async () => {
  // A full deal's figures and table take the engine a few tenths of a second.
  const server = await startServer({ SOLVER_MEMORY_MIB: String(budgetFor(1)), SOLVER_TIME_LIMIT: "0.05" }, 1);
  try {
    const over = await post(server.answerUrl, `position=${deal(SLOW_LINE)}&table=1&dealer=N&vul=None`);
    assert.equal(over.status, 400);
    assert.deepEqual(JSON.parse(over.text), {
      error: "time limit error: the search took longer than this server's limit of 0.05 s",
    });
  } finally {
    await stopServer(server);
  }
});

test("settings: the served solver's time limit is 60 s unless set; a bad port is refused plainly", () => {
  const config = (settings) =>
    spawnSync(join(ROOT, "scripts/lighttpd-config"), ["/tmp/run", CGI, ANSWER_CGI], {
      env: { ...process.env, SOLVER_TIME_LIMIT: "", PORT: "", ...settings },
      encoding: "utf8",
    });
  const limits = (text) => [...text.matchAll(/"RESPONDER_TIME_LIMIT" => "([^"]*)"/g)].map((m) => m[1]);
  assert.deepEqual(limits(config({}).stdout), ["60", "60"]);
  assert.deepEqual(limits(config({ SOLVER_TIME_LIMIT: "0" }).stdout), ["0", "0"]);
  for (const port of ["99999", "abc", "0", "80a", "65536"]) {
    const run = config({ PORT: port });
    assert.equal(run.status, 1, `PORT=${port}`);
    assert.equal(run.stderr, `PORT=${port}: give a port number from 1 to 65535\n`);
  }
  assert.match(config({ PORT: "65535" }).stdout, /server.port = 65535/);
  // scripts/serve says so before building anything.
  const serve = spawnSync(join(ROOT, "scripts/serve"), [], { env: { ...process.env, PORT: "abc" }, encoding: "utf8" });
  assert.equal(serve.status, 1);
  assert.match(serve.stderr, /^PORT=abc: give a port number from 1 to 65535$/m);
});

// scripts/serve as a user runs it, serving the programs under test on `port`.
function serve(port, settings = {}) {
  const proc = spawn(join(ROOT, "scripts/serve"), [], {
    env: {
      ...process.env,
      PORT: String(port),
      SOLVER_CGI: CGI,
      ANSWER_CGI,
      WEB_ROOT: join(ROOT, "web"), // the page as it is: no WebAssembly site to build
      SOLVER_MEMORY_MIB: String(budgetFor(1)),
      ANSWER_PROCESSES: "1",
      ...settings,
    },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  proc.stderr.setEncoding("utf8");
  proc.stderr.on("data", (text) => (stderr += text));
  const exited = new Promise((r) => proc.once("exit", (code) => r(code)));
  return { proc, port, runDir: join(ROOT, "build-serve", `run-${port}`), stderr: () => stderr, exited };
}

async function serveUp(port, settings) {
  const started = serve(port, settings);
  const server = await waitForServer(started.proc, port, 1, 1);
  assert.ok(server, `scripts/serve on port ${port} did not come up: ${started.stderr()}`);
  return { ...started, ...server };
}

const pidAlive = (pid) => existsSync(`/proc/${pid}`);

test("two serves of one checkout side by side: each its own responders; a held socket refused, a dead run's replaced", async () => {
  const portA = await freePort();
  let portB = await freePort();
  while (portB === portA) portB = await freePort();
  const quick = deal(QUICK_LINES[0]);
  const quickAnswer = withoutTime(cgiBody(quick));
  const servers = [];
  try {
    const a = await serveUp(portA);
    servers.push(a);
    const b = await serveUp(portB);
    servers.push(b);
    // Each lighttpd started responders of its own (waitForServer found them
    // among its children), on sockets of its own run folder.
    assert.notEqual(a.supervisor, b.supervisor);
    for (const server of [a, b]) {
      assert.ok(existsSync(join(server.runDir, "solver.socket-0")), server.runDir);
      assert.equal(withoutTime((await post(server.url, quick)).text), quickAnswer);
    }

    // A second serve on a port in use is refused and leaves the first as it was.
    const again = serve(portA);
    assert.equal(await again.exited, 1);
    assert.match(again.stderr(), new RegExp(`^PORT=${portA}: another scripts/serve of this checkout`, "m"));
    assert.equal(withoutTime((await post(a.url, quick)).text), quickAnswer);
    assert.ok(pidAlive(a.supervisor));

    // Stopping one leaves the other answering with its own processes.
    await stopProcess(a.proc);
    assert.equal(withoutTime((await post(b.url, quick)).text), quickAnswer);

    // A serve killed outright takes its responders with it and leaves its
    // sockets behind; the next serve on that port starts afresh over them.
    const responders = [b.supervisor, ...descendants(b.supervisor), b.answerSupervisor];
    b.proc.kill("SIGKILL");
    await b.exited;
    const killed = Date.now();
    while (responders.some(pidAlive) && Date.now() - killed < 5000) await sleep(50);
    assert.deepEqual(responders.filter(pidAlive), [], "responders outlived their lighttpd");
    assert.ok(existsSync(join(b.runDir, "solver.socket-0")), "the dead run's socket is left");
    const c = await serveUp(portB);
    servers.push(c);
    assert.equal(withoutTime((await post(c.url, quick)).text), quickAnswer);
  } finally {
    for (const server of servers) await stopProcess(server.proc);
    for (const port of [portA, portB]) rmSync(join(ROOT, "build-serve", `run-${port}`), { recursive: true, force: true });
  }
});
