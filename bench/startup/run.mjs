// Start-up time: from process start to the page's first script running, and
// on to the frame's first paint (when the splash goes).
// ravloMD runs in diagnostic mode under a WebDriver session and reports its
// own boot milestones (native process start and the entry script on one
// clock); a bare WebKitGTK window reports the first span for a page with one
// script. Each run is a first start (a fresh data folder) and a later start
// (the same folder again). Prints the medians, the ratios beside their
// target, and the size and module count of the page's entry chunk.
// Usage: xvfb-run -a node bench/startup/run.mjs [runs]   (after ./scripts/build.sh)
// RAVLO_BENCH_NO_MODULES=1 leaves out the module count (it builds the page
// once more, with source maps, into a temporary folder).
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cleanup, makeHome, repoRoot, startProgram, userEnv } from "../../tests/e2e/harness.mjs";

const runs = Number(process.argv[2] ?? 7);
const bare = join(repoRoot, "build", "bench_bare_webview");

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const TARGET = 1.2;
// Measured with the build before the entry script was made small, on the
// same machine: the ratios, the frame's first paint and the entry chunk.
const BEFORE = { "first start": 2.08, "later start": 1.9 };
const FRAME_BEFORE = { "first start": 3290, "later start": 3360 };
const ENTRY_BEFORE = "2305 KiB, 1398 modules";

async function ravloOnce(home) {
  const { driver, stop } = await startProgram({ home, env: { RAVLO_DEV_PERF: "1" } });
  try {
    await driver.wait(async () => driver.executeScript("return typeof window.__perfReport === 'function'"), 15000);
    let report = await driver.executeAsyncScript(
      "const done = arguments[arguments.length - 1]; Promise.resolve(window.__perfReport()).then(done, (e) => done(String(e)));",
    );
    const at = (name) => {
      const m = new RegExp(`^${name.replace(".", "\\.")}\\s+(-?[\\d.]+)ms`, "m").exec(report);
      if (!m) throw new Error(`${name} missing from the report:\n${report}`);
      return Number(m[1]);
    };
    // Wait for the frame's first paint: the report is read again until it has it.
    let painted = /^boot\.firstPaint\s/m.test(report);
    for (let i = 0; !painted && i < 100; i++) {
      await new Promise((r) => setTimeout(r, 100));
      report = await driver.executeScript("return window.__perfReport()");
      painted = /^boot\.firstPaint\s/m.test(report);
    }
    return { script: at("boot.entryLoad") - at("boot.processStart"), frame: at("boot.firstPaint") - at("boot.processStart") };
  } finally {
    await stop();
  }
}

function bareOnce(home) {
  return new Promise((ok, fail) => {
    const child = spawn(bare, [], { env: userEnv(home), stdio: ["ignore", "ignore", "pipe"] });
    let buf = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      fail(new Error("the bare window did not report its first script"));
    }, 20000);
    child.stderr.on("data", (d) => {
      buf += d;
      const m = /FIRST_SCRIPT ([\d.]+)/.exec(buf);
      if (m) {
        clearTimeout(timer);
        // Its data folder is used again: let it end first.
        if (child.exitCode !== null || child.signalCode !== null) ok(Number(m[1]));
        else child.once("exit", () => ok(Number(m[1])));
        child.kill("SIGKILL");
      }
    });
  });
}

// The entry chunk: the module script index.html loads and what it preloads.
function entryChunk(dist) {
  const html = readFileSync(join(dist, "index.html"), "utf8");
  const entry = /<script type="module"[^>]*src="\.?\/([^"]+)"/.exec(html)?.[1];
  const preloads = [...html.matchAll(/<link rel="modulepreload"[^>]*href="\.?\/([^"]+)"/g)].map((m) => m[1]);
  return { entry, bytes: statSync(join(dist, entry)).size, preloadBytes: preloads.reduce((n, f) => n + statSync(join(dist, f)).size, 0) };
}

// The number of source modules bundled into the entry chunk, from a build
// with source maps.
function entryModules() {
  const out = mkdtempSync(join(tmpdir(), "ravlo-bench-dist-"));
  try {
    execFileSync("npx", ["vite", "build", "--logLevel", "error", "--outDir", out, "--emptyOutDir", "--sourcemap"], {
      cwd: join(repoRoot, "web"),
      stdio: ["ignore", "ignore", "inherit"],
    });
    const { entry } = entryChunk(out);
    return JSON.parse(readFileSync(join(out, entry + ".map"), "utf8")).sources.length;
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

const first = { ours: [], theirs: [] };
const later = { ours: [], theirs: [] };
for (let i = 0; i < runs; i++) {
  const home = makeHome();
  const bareHome = makeHome();
  try {
    first.ours.push(await ravloOnce(home));
    first.theirs.push(await bareOnce(bareHome));
    later.ours.push(await ravloOnce(home));
    later.theirs.push(await bareOnce(bareHome));
  } finally {
    cleanup(home);
    cleanup(bareHome);
  }
}
console.log(`process start to first page script, median of ${runs} runs`);
for (const [label, set] of [["first start", first], ["later start", later]]) {
  const a = median(set.ours.map((o) => o.script));
  const b = median(set.theirs);
  console.log(
    `${label.padEnd(12)} ravloMD ${a.toFixed(0).padStart(5)} ms   bare WebKitGTK window ${b.toFixed(0).padStart(5)} ms   ` +
      `ratio ${(a / b).toFixed(2)}x   target <= ${TARGET.toFixed(2)}x (was ${BEFORE[label].toFixed(2)}x)`,
  );
}
console.log(`process start to the frame's first paint (splash gone), median of ${runs} runs`);
for (const [label, set] of [["first start", first], ["later start", later]]) {
  const a = median(set.ours.map((o) => o.frame));
  console.log(`${label.padEnd(12)} ravloMD ${a.toFixed(0).padStart(5)} ms   (was ${FRAME_BEFORE[label]} ms)`);
}
const chunk = entryChunk(join(repoRoot, "dist-desktop"));
const modules = process.env.RAVLO_BENCH_NO_MODULES ? "not counted" : String(entryModules());
console.log(
  `entry chunk ${chunk.entry}: ${(chunk.bytes / 1024).toFixed(0)} KiB, ${modules} modules; ` +
    `preloaded with it ${(chunk.preloadBytes / 1024).toFixed(0)} KiB   (was ${ENTRY_BEFORE})`,
);
