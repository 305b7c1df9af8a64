// The engine built to WebAssembly, timed in headless Chromium against the
// native engine on the bench's figures: every card's figures of each deal of
// bench/positions.txt by a fresh solver on one thread, as `bench --engine`
// times them. Each side runs the deals ROUNDS times and keeps each deal's
// fastest. The node counts must agree deal for deal: the same search.
// Then a lead problem's simulation in the browser's workers against `ddsolve
// lead` on as many threads, the same deals: the wall time of each.
// Usage (scripts/bench-web runs it): node bench/web_engine.mjs BENCH SITE [ROUNDS] [DDSOLVE]
import { spawn, spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const [benchProgram, site, roundsArg, ddsolve] = process.argv.slice(2);
if (!benchProgram || !site) {
  console.error("usage: node bench/web_engine.mjs BENCH SITE [ROUNDS]");
  process.exit(2);
}
const rounds = Math.max(1, Number(roundsArg) || 3);
const { chromium } = await import(join(ROOT, "tests/web/node_modules/playwright-core/index.mjs"));
const { serveFolder } = await import(join(ROOT, "tests/web/static_server.mjs"));

const bodies = readFileSync(join(ROOT, "bench/positions.txt"), "utf8")
  .split("\n")
  .map((l) => l.trim())
  .filter((l) => /^..\d{54}$/.test(l));

// One native pass: the bench's figures section, read line by line; the bench
// is stopped once it has printed them (its tables come next).
function nativePass() {
  return new Promise((resolvePass, reject) => {
    const run = spawn(benchProgram, ["--engine"], { stdio: ["ignore", "pipe", "inherit"] });
    const deals = [];
    let text = "";
    let done = false;
    run.stdout.on("data", (chunk) => {
      text += chunk;
      let end;
      while (!done && (end = text.indexOf("\n")) >= 0) {
        const line = text.slice(0, end);
        text = text.slice(end + 1);
        const m = /^(\d+)\s+(\d+)\s+([\d.]+)$/.exec(line);
        if (m && deals.length < bodies.length) deals.push({ nodes: Number(m[2]), ms: Number(m[3]) });
        if (/^engine figures signature/.test(line)) {
          done = true;
          run.kill();
          resolvePass(deals);
        }
      }
    });
    run.on("exit", (code) => done || reject(new Error(`${benchProgram} --engine ended (${code}) before its figures`)));
  });
}

function fastest(passes) {
  return passes[0].map((deal, i) => ({ nodes: deal.nodes, ms: Math.min(...passes.map((p) => p[i].ms)) }));
}

const native = [];
for (let r = 0; r < rounds; r++) native.push(await nativePass());
if (native[0].length !== bodies.length) throw new Error(`the bench printed ${native[0].length} deals, not ${bodies.length}`);

const server = await serveFolder(resolve(site));
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
// The lead problem of the simulation bench.
const LEAD = { kind: "lead", contracts: ["3NT-S"], constraints: ["W=KQ5.A762.J93.T84", "hcp:N=10-12", "hcp:S=13-15"], seed: 1, count: 400 };
let wasm;
let simulation;
try {
  const page = await browser.newPage();
  await page.goto(server.url);
  if (ddsolve) {
    simulation = await page.evaluate(async (request) => {
      const engine = await import(new URL("engine/client.js", location.href).href);
      await engine.simulate({ ...request, count: 20 }); // the workers started
      const start = performance.now();
      const run = await engine.simulate(request);
      return { ms: performance.now() - start, text: run.text, workers: Math.max(1, engine.engineWorkers() - 1) };
    }, LEAD);
  }
  wasm = await page.evaluate(
    async ([bodies, rounds]) => {
      const worker = new Worker("engine/worker.js");
      const replies = [];
      let wake = null;
      worker.onmessage = ({ data }) => {
        replies.push(data);
        wake?.();
      };
      const next = async () => {
        while (!replies.length) await new Promise((r) => (wake = r));
        return replies.shift();
      };
      await next(); // {ready: true}
      const passes = [];
      for (let r = 0; r < rounds; r++) {
        const pass = [];
        for (const body of bodies) {
          worker.postMessage({ id: pass.length, call: "benchFigures", args: [body] });
          const reply = await next();
          if (reply.failed) throw new Error(reply.failed);
          pass.push(JSON.parse(reply.text));
        }
        passes.push(pass);
      }
      worker.terminate();
      return passes;
    },
    [bodies, rounds],
  );
} finally {
  await browser.close();
  await server.close();
}

const mine = fastest(wasm);
const theirs = fastest(native);
console.log(`engine figures of the bench's ${bodies.length} deals, one thread, a fresh solver per deal, fastest of ${rounds}:`);
console.log(`${"#".padEnd(3)} ${"nodes".padStart(10)} ${"native ms".padStart(10)} ${"wasm ms".padStart(10)} ${"ratio".padStart(6)}`);
let same = true;
mine.forEach((m, i) => {
  const t = theirs[i];
  if (m.nodes !== t.nodes) same = false;
  const nodes = m.nodes === t.nodes ? String(t.nodes) : `${t.nodes}/${m.nodes}`;
  console.log(
    `${String(i + 1).padEnd(3)} ${nodes.padStart(10)} ${t.ms.toFixed(1).padStart(10)} ${m.ms.toFixed(1).padStart(10)} ${(m.ms / Math.max(t.ms, 0.05)).toFixed(2).padStart(6)}`,
  );
});
const total = (deals) => deals.reduce((sum, d) => sum + d.ms, 0);
const nodes = (deals) => deals.reduce((sum, d) => sum + d.nodes, 0);
console.log(`native: total ${total(theirs).toFixed(1)} ms, signature ${nodes(theirs)}`);
console.log(`wasm:   total ${total(mine).toFixed(1)} ms, signature ${nodes(mine)}`);
console.log(`wasm/native time: ${(total(mine) / total(theirs)).toFixed(2)} (target at most 2)`);
if (!same) {
  console.log("the node counts differ: the WebAssembly build does not search as the native engine does");
  process.exit(1);
}

if (simulation) {
  const args = ["lead", "--threads", String(simulation.workers), ...LEAD.contracts.flatMap((c) => ["--contract", c]),
    "--seed", String(LEAD.seed), "--count", String(LEAD.count), ...LEAD.constraints];
  const start = performance.now();
  const run = spawnSync(ddsolve, args, { encoding: "utf8" });
  const nativeMs = performance.now() - start;
  const withoutSeconds = (text) => text.trim().replace(/,"seconds":[\d.]+/, "");
  console.log(`\nddsolve ${args.join(" ")}`);
  console.log(`native: ${(nativeMs / 1000).toFixed(2)} s on ${simulation.workers} threads`);
  console.log(`wasm:   ${(simulation.ms / 1000).toFixed(2)} s on ${simulation.workers} workers`);
  console.log(`wasm/native time: ${(simulation.ms / nativeMs).toFixed(2)}`);
  if (run.status !== 0 || withoutSeconds(run.stdout) !== withoutSeconds(simulation.text)) {
    console.log("the simulation's reports differ");
    process.exit(1);
  }
}
