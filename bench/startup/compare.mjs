// Start-up of two or more builds of the program side by side: runs
// run.mjs once per build in turn (A, B, A, B, ...), so that each build meets
// the same load on the machine, and prints for each the median of its rows
// (each ratio against the bare window of its own run; the rows are taken
// from starts without the driver, the same figure under it beside them
// where the build's run.mjs prints it), the later start's
// longest task while the stored copy held keys, the bare window's script run
// to its first painted frame, the copy's phases in both starts (the entry to
// the copy chosen, placed and painted) and the first start's phases: the
// page's chunk asked for to run, the frame's render to its commit, its
// effects' end to its paint, and the frame's paint to the document's.
// RAVLO_COMPARE_MARKS="a,b,c" also prints the spans between those marks, in
// that order, in each start (e.g. marks a build under test puts down).
// Usage: xvfb-run -n <display> -s "-screen 0 1400x1000x24" node bench/startup/compare.mjs <rounds> <program> <program> ...
// (each program a built ravlomd, e.g. a copy of build/ravlomd from before a change).
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const [rounds, ...programs] = [Number(process.argv[2]), ...process.argv.slice(3)];
if (!(rounds > 0) || programs.length < 2) {
  console.error("usage: node bench/startup/compare.mjs <rounds> <program> <program> ...");
  process.exit(2);
}
const run = join(import.meta.dirname, "run.mjs");
// Each program is started through a link named ravlomd: the harness knows the
// program's processes by that name, and ends one still running after its
// driver quit only when it finds it (one left running keeps the global
// shortcut, and the next start fails).
const links = mkdtempSync(join(tmpdir(), "ravlo-compare-"));
process.on("exit", () => rmSync(links, { recursive: true, force: true }));
const started = programs.map((program, i) => {
  mkdirSync(join(links, String(i)));
  const link = join(links, String(i), "ravlomd");
  symlinkSync(resolve(program), link);
  return link;
});
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Each row's figure from the starts without the driver and its baseline, and
// where run.mjs prints it, the same figure under the driver.
const DRIVEN = /(?:[^\n]*under the driver\s+(\d+) ms)?/.source;
const ROWS = [
  ["frame, first", /start -> frame painted, first\s+ravloMD\s+(\d+) ms\s+bare window first paint\s+(\d+) ms/],
  ["frame, later", /start -> frame painted, later\s+ravloMD\s+(\d+) ms\s+bare window first paint\s+(\d+) ms/],
  ["text, first", /start -> README text, first\s+ravloMD\s+(\d+) ms\s+bare window, README as HTML\s+(\d+) ms/],
  ["text, later", /start -> README text, later\s+ravloMD\s+(\d+) ms\s+bare window, README as HTML\s+(\d+) ms/],
].map(([label, re]) => [label, new RegExp(re.source + DRIVEN)]);
// The longest task while the stored copy held keys, later start (no baseline).
const HELD = /longest task while the copy held keys[^\n]*median\s+(\d+) ms/;
// The bare window's script run to its first painted frame: the engine's own first frame of a page.
const BARE_FRAME = /bare window, script run -> painted\s+(\d+) ms/;
// Phases of each start: [start, label, from mark, to mark].
const PHASES = [
  ["first", "entry -> copy chosen", "boot.entryLoad", "boot.copyChosen"],
  ["first", "copy chosen -> placed", "boot.copyChosen", "boot.copyPlaced"],
  ["first", "copy placed -> painted", "boot.copyPlaced", "boot.firstPaint"],
  ["later", "entry -> copy chosen", "boot.entryLoad", "boot.copyChosen"],
  ["later", "copy chosen -> placed", "boot.copyChosen", "boot.copyPlaced"],
  ["later", "copy placed -> painted", "boot.copyPlaced", "boot.firstPaint"],
  ["first", "chunk asked for -> run", "boot.chunkRequested", "boot.chunkEvaluated"],
  ["first", "render -> commit", "boot.render", "boot.frameCommitted"],
  ["first", "effects -> frame painted", "boot.frameEffects", "boot.framePainted"],
  ["first", "frame -> text painted", "boot.framePainted", "boot.documentPainted"],
];
// Extra marks to print the phases between, in order, for each start (RAVLO_COMPARE_MARKS="a,b,c").
const EXTRA = (process.env.RAVLO_COMPARE_MARKS ?? "").split(",").filter(Boolean);

/** One start's milestones of one run's output, by name (the first column: the starts under the driver). */
function startMarks(out, which) {
  const block = out.split(`boot milestones of the ${which} start`)[1]?.split("boot milestones of the")[0]?.split("entry chunk")[0] ?? "";
  return Object.fromEntries([...block.matchAll(/^\s+(\S+)\s+(-?\d+) ms\b/gm)].map(([, n, t]) => [n, Number(t)]));
}

/**
 * One run of run.mjs with `program`. A run that does not end in 4 minutes is
 * ended with everything it started (its process group): a program left
 * running would keep the global shortcut, and the next start would fail.
 */
function runOnce(program) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [run, "1"], {
      env: { ...process.env, RAVLO_BIN: program, RAVLO_BENCH_NO_MODULES: "1" },
      stdio: ["ignore", "pipe", "pipe"],
      detached: true,
    });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => {
      stderr += "\n(ended after 4 minutes)";
      try {
        process.kill(-child.pid, "SIGKILL");
      } catch {
        /* it ended meanwhile */
      }
    }, 240_000);
    child.on("close", (status) => {
      clearTimeout(timer);
      resolve({ status, stdout, stderr });
    });
  });
}

const results = programs.map(() => []);
for (let r = 0; r < rounds; r++) {
  for (const [i, program] of programs.entries()) {
    const child = await runOnce(started[i]);
    const out = child.stdout;
    const rows = ROWS.map(([, re]) => re.exec(out));
    if (child.status !== 0 || rows.some((m) => !m)) {
      console.error(`round ${r + 1}, ${program}: no figures (status ${child.status})\n${child.stderr ?? ""}`);
      continue;
    }
    const held = HELD.exec(out);
    const bareFrame = BARE_FRAME.exec(out);
    results[i].push({
      rows: rows.map((m) => [Number(m[1]), Number(m[2]), Number(m[3] ?? NaN)]),
      held: held ? Number(held[1]) : NaN,
      bareFrame: bareFrame ? Number(bareFrame[1]) : NaN,
      marks: { first: startMarks(out, "first"), later: startMarks(out, "later") },
    });
  }
}

console.log(`start-up of ${programs.length} builds, ${rounds} rounds taken in turn (median of each build's runs)`);
for (const [i, program] of programs.entries()) {
  const runs = results[i];
  console.log(`${String.fromCharCode(65 + i)}: ${program} (${runs.length} runs)`);
  if (!runs.length) continue;
  for (const [j, [label]] of ROWS.entries()) {
    const ours = median(runs.map((x) => x.rows[j][0]));
    const ratio = median(runs.map((x) => x.rows[j][0] / x.rows[j][1]));
    const driven = runs.map((x) => x.rows[j][2]).filter((v) => Number.isFinite(v));
    const beside = driven.length
      ? `   under the driver ${String(median(driven)).padStart(5)} ms`
      : "   (under the driver: the build hands out no marks)";
    console.log(`  ${label.padEnd(14)} ${String(ours).padStart(5)} ms   ratio to its bare window ${ratio.toFixed(2)}x${beside}`);
  }
  const held = runs.map((x) => x.held).filter((v) => Number.isFinite(v));
  if (held.length) console.log(`  longest task while the copy held keys   ${String(median(held)).padStart(5)} ms (max ${Math.max(...held)} ms)`);
  const bareFrame = runs.map((x) => x.bareFrame).filter((v) => Number.isFinite(v));
  if (bareFrame.length) console.log(`  bare window, script run -> painted       ${String(median(bareFrame)).padStart(5)} ms`);
  for (const [which, label, from, to] of PHASES) {
    const spans = runs.map((x) => x.marks[which][to] - x.marks[which][from]).filter((v) => Number.isFinite(v));
    if (spans.length) console.log(`  ${which} start, ${label.padEnd(24)} ${String(median(spans)).padStart(5)} ms`);
  }
  for (const which of ["first", "later"])
    for (let k = 1; k < EXTRA.length; k++) {
      const spans = runs.map((x) => x.marks[which][EXTRA[k]] - x.marks[which][EXTRA[k - 1]]).filter((v) => Number.isFinite(v));
      if (spans.length) console.log(`  ${which} start, ${`${EXTRA[k - 1]} -> ${EXTRA[k]}`.padEnd(40)} ${String(median(spans)).padStart(5)} ms`);
    }
}
