// Start-up benchmark in the real program (WebKitGTK through WebDriver, under
// Xvfb), each figure beside its baseline from the same run:
// - process start to the frame's first painted frame (the first frame drawn
//   after the splash is gone), against a bare WebKitGTK window's first
//   painted frame of an empty page; on a first start (a fresh data folder)
//   and a later start (the same folder again);
// - process start to the first painted frame showing the last document's
//   text (a 20 KB README restored from the session of the start before),
//   against a bare window showing that text as static HTML (the editor's
//   own rendered blocks);
//   On a later start both are the light frame's paint (the still copy of
//   the frame the start before left), when it shows the README; on a first
//   start the frame's is the built-in copy's paint (the frame of a fresh
//   start without a document, web/src/shell/boot/firstFrame.ts) where it
//   fits this machine, its check and placing being boot.copyChosen and
//   boot.copyPlaced, and the text's the paint of the built-in copy of the
//   frame with a document put in its place, the README's first screen in it
//   (web/src/shell/boot/firstDocument.ts: boot.filesTaken, boot.fileRead,
//   boot.firstScreenBuilt); where the README's text came with the page (the
//   native side hands a short file's), that copy is the first one painted,
//   its first screen built in the entry's task (boot.firstScreenBuilt before
//   boot.copyChosen), and both rows are its paint;
// - a key typed 100 ms after that text shows (or as soon as the page takes
//   the driver's script after that): whether the editor had it once it took
//   over from the light frame, and the time from the key event's time stamp
//   to the first painted frame showing it (in the copy or in the editor);
// the longest task between the copy's paint and the editor taking over
// (what a key typed into the copy waits at most to be taken and shown),
// and every task over 50 ms meanwhile beside the times the key was typed
// (its event's time stamp), reached the page's handler and was shown;
// the copy's placing to its paint in both starts beside the bare window's
// script run to its first painted frame (what the engine's first frame of a
// page costs; bench/startup/fonts.mjs splits out the copy's fonts);
// and the page's boot milestones of the first and the later start, so the
// next change is measured against the same split, with the phases between
// them (the page's chunk asked for and run, the frame's first commit, the end
// of its layout effects and of its effects; boot.framePainted and boot.editorPainted
// are the frame's and its editor's own paints, under the light frame) and
// the steps of opening the document (open.*: found, read, left, noted,
// claimed, handed, framing, framed, switch, switched; the last of each). "Painted" is the task after the next
// animation frame, taken the same way in the program and in the bare window.
// The native split: the steps of the native start (the toolkit started, the
// web context and the web view made, its load asked, the window shown, the
// page's load started and committed, the entry chunk asked for and served)
// in the program under the WebDriver session, in the same program started
// without one (the starts of the rows, their steps read from the error
// stream of diagnostic mode), and in the bare window, which prints the
// steps it shares with the program.
// Which starts the rows come from: the start -> frame painted and start ->
// README text rows are taken from starts without the WebDriver session, as
// a user starts the program (undriven.mjs: the page's marks reach the
// benchmark through diagnostic mode's error stream), the same figure under
// the driver printed beside each; the key's row, the long tasks and the
// milestone tables come from the starts under the driver (the milestone
// tables also list the marks of the starts without it). Each run starts the
// program four times: a first and a later start without the driver in one
// data folder, and a first and a later start under it in another.
// Every start keeps the software renderer's compiled shaders in its data
// folder's cache, as a user's starts do (the e2e harness turns the cache off):
// a first start (a fresh folder) compiles them, a later one finds them, and
// so does the bare window's second and third start. Without the cache a
// later start compiles them again in the engine's compositor, about 450 ms
// after the copy's first frame during which no frame is drawn (a key typed
// then is shown only after it); RAVLO_BENCH_NO_SHADER_CACHE=1 measures so.
// Usage: xvfb-run -n <display> -s "-screen 0 1400x1000x24" node bench/startup/run.mjs [runs]
// (after ./scripts/build.sh). RAVLO_BENCH_NO_MODULES=1 leaves out the
// entry chunk's module count (it builds the page once more, with source
// maps, into a temporary folder).
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cleanup, makeHome, repoRoot, startProgram, userEnv } from "../../tests/e2e/harness.mjs";
import { readme } from "./readme.mjs";
import { endProcessesOf, paintedBy, stepLines, undrivenStart } from "./undriven.mjs";

const runs = Number(process.argv[2] ?? 5);
const shaderCache = process.env.RAVLO_BENCH_NO_SHADER_CACHE ? {} : { MESA_SHADER_CACHE_DISABLE: "false" };
const bare = join(repoRoot, "build", "bench_bare_webview");

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (v) => `${v.toFixed(0).padStart(5)} ms`;
// The median of the figures there are; "-" for none.
const cell = (xs) => (xs.some(Number.isFinite) ? ms(median(xs.filter(Number.isFinite))) : "        -");

const FRAME_TARGET = 1.5;
const TEXT_TARGET = 2;
const KEY_TARGET_MS = 50;
const KEY_DELAY_MS = 100;
// What a start without the driver waits for before it ends: the frame's and
// the text's paints, and the editor's own (a first start stores the copy the
// next start shows after it).
const UNDRIVEN_MARKS = ["boot.processStart", "boot.firstPaint", "boot.documentPainted", "boot.editorPainted"];

// The page's milestones out of its performance report, by name.
const MILESTONES = `
  const done = arguments[arguments.length - 1];
  Promise.resolve(window.__perfReport ? window.__perfReport() : "").then((report) => {
    const out = {};
    for (const m of String(report).matchAll(/^(boot\\.\\w+)\\s+(-?[\\d.]+)ms/gm)) out[m[1]] = Number(m[2]);
    // The frame's and its editor's own paints, apart from the light frame's,
    // and the phases of the start-up between them (the page's chunk asked
    // for and run, the frame's first commit and the end of its effects).
    for (const m of performance.getEntriesByType("mark")) if (m.name.startsWith("boot.") && !(m.name in out)) out[m.name] = m.startTime;
    // The steps of opening the document (on a first start the README given on
    // the command line), the latest of each: where the text's time goes after
    // the frame's paint.
    for (const m of performance.getEntriesByType("mark")) if (m.name.startsWith("open.")) out[m.name] = m.startTime;
    // The longest task while the light frame's copy held keys: its start and end.
    for (const m of performance.getEntriesByName("boot.longestTask", "measure")) {
      out["boot.longestTaskFrom"] = m.startTime;
      out["boot.longestTaskTo"] = m.startTime + m.duration;
    }
    // And every task over 50 ms meanwhile, as start and end pairs.
    out.longTasks = performance.getEntriesByName("boot.longTask", "measure").map((m) => [m.startTime, m.startTime + m.duration]);
    done(out);
  }, () => done({}));`;

async function milestonesWhen(driver, names, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    let got = {};
    try {
      got = await driver.executeAsyncScript(MILESTONES);
    } catch {
      /* the page is still loading */
    }
    if (names.every((n) => n in got)) {
      const { longTasks = [], ...marks } = got;
      return Object.assign(marks, { longTasks });
    }
    if (Date.now() > deadline) throw new Error(`milestones ${names.filter((n) => !(n in got))} not reached: ${JSON.stringify(got)}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Arms a key watch: answers the shown text once `delay` ms have passed since
// the document's text was painted, and from then on notes the key event's
// time stamp and the first painted frame showing one more "q" (the README
// has none): in the light frame's copy while it is up, else in the editor.
// The result waits for the editor to have taken over, and answers its text.
const SHOWN_TEXT = `
  const shownText = () => document.getElementById("light-frame")?.querySelector(".ravlo-light-doc")?.textContent
    ?? document.querySelector('[data-testid="markdown-editor"] .ProseMirror')?.textContent ?? "";
  const qs = (s) => s.split("q").length - 1;`;

const ARM_KEY = `${SHOWN_TEXT}
  const [painted, delay, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
  const probe = window.__keyProbe = { key: null, handled: null, shown: null, before: qs(shownText()) };
  window.addEventListener("keydown", (e) => { if (probe.key === null) { probe.key = e.timeStamp; probe.handled = performance.now(); } }, true);
  // Checked in each animation frame: the frame that first finds the "q" is
  // the one that paints it, and the task after it is when it is shown.
  const afterThisFrame = () => { const c = new MessageChannel(); c.port1.onmessage = () => { probe.shown = performance.now(); }; c.port2.postMessage(0); };
  const watch = () => {
    if (qs(shownText()) > probe.before) afterThisFrame();
    else requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
  setTimeout(() => done(probe.before), Math.max(0, painted + delay - performance.now()));`;

const KEY_RESULT = `${SHOWN_TEXT}
  const done = arguments[arguments.length - 1];
  const started = performance.now();
  const check = () => {
    const p = window.__keyProbe;
    const settled = p.shown !== null && !document.getElementById("light-frame");
    if (settled || performance.now() - started > 20000) {
      const text = document.querySelector('[data-testid="markdown-editor"] .ProseMirror')?.textContent ?? "";
      done({ key: p.key, handled: p.handled, shown: p.shown, qs: qs(text), active: document.activeElement?.className ?? "" });
    } else setTimeout(check, 10);
  };
  check();`;

// The native start's steps, as [name, ms from process start] pairs.
const NATIVE_STEPS = `
  const done = arguments[arguments.length - 1];
  window.__RAVLO_HOST__.invoke("get_boot_timing").then((t) => done(t.steps ?? []), () => done([]));`;

async function ravloOnce(home, args, { key = false } = {}) {
  const { driver, stop } = await startProgram({ home, args, env: { RAVLO_DEV_PERF: "1", ...shaderCache } });
  try {
    const wanted = ["boot.processStart", "boot.firstPaint", "boot.documentPainted"];
    const marks = await milestonesWhen(driver, wanted);
    const out = {
      frame: marks["boot.firstPaint"] - marks["boot.processStart"],
      text: marks["boot.documentPainted"] - marks["boot.processStart"],
      marks,
      steps: Object.fromEntries(await driver.executeAsyncScript(NATIVE_STEPS)),
    };
    if (key) {
      const before = await driver.executeAsyncScript(ARM_KEY, marks["boot.documentPainted"], KEY_DELAY_MS);
      await driver.actions().sendKeys("q").perform();
      const r = await driver.executeAsyncScript(KEY_RESULT);
      out.keyAccepted = r.qs === before + 1;
      out.keyAfterText = r.key === null ? null : r.key - marks["boot.documentPainted"];
      out.keyShown = r.key === null || r.shown === null ? null : r.shown - r.key;
      out.keyAt = r.key;
      out.shownAt = r.shown;
      out.handledAt = r.handled;
      out.html = await driver.executeScript(`return document.querySelector('[data-testid="markdown-editor"] .ProseMirror').innerHTML`);
      if (!out.keyAccepted) out.lostAt = r.active;
      // The frame's and the editor's own paints, which come after the light
      // frame's, and the longest task while the copy was up.
      out.marks = await milestonesWhen(driver, [...wanted, "boot.longestTaskTo"]);
    } else {
      // The copy the next start shows is stored a moment after the editor's
      // own paint (the text may be painted well before it, in the built-in
      // copy), and the engine writes page storage to disk a moment after the
      // page set it: the session to restore and the copy are on disk before
      // this start ends.
      out.marks = await milestonesWhen(driver, [...wanted, "boot.editorPainted"]);
      await new Promise((r) => setTimeout(r, 2000));
    }
    return out;
  } finally {
    await stop();
  }
}

// The bare window's time (empty page) from its script's first run to its first painted
// frame: what the engine's first frame of a page costs, beside the copy's
// placing to its paint.
const bareScriptToPaint = [];

// The bare window's first paint, and its steps when `steps` is given.
function bareOnce(home, htmlFile, steps = null) {
  return new Promise((ok, fail) => {
    const child = spawn(bare, htmlFile ? [htmlFile] : [], { env: { ...userEnv(home), ...shaderCache }, stdio: ["ignore", "ignore", "pipe"] });
    let buf = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      fail(new Error("the bare window did not report its first paint"));
    }, 20000);
    child.stderr.on("data", (d) => {
      buf += d;
      const m = /FIRST_PAINT ([\d.]+)/.exec(buf);
      if (m) {
        const script = /FIRST_SCRIPT ([\d.]+)/.exec(buf);
        if (script && !htmlFile) bareScriptToPaint.push(Number(m[1]) - Number(script[1]));
        clearTimeout(timer);
        if (steps) Object.assign(steps, stepLines(buf), { "first script": Number(/FIRST_SCRIPT ([\d.]+)/.exec(buf)?.[1] ?? NaN) });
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

const first = { ours: [], bare: [], direct: [], bareSteps: [] };
const later = { ours: [], bare: [], bareText: [], direct: [], bareSteps: [] };
const entryKey = entryChunk(join(repoRoot, "dist-desktop")).entry;
const scratch = makeHome();
const staticFile = join(scratch, "readme.html");
try {
  for (let i = 0; i < runs; i++) {
    const home = makeHome();
    const bareHome = makeHome();
    // The starts without the driver: a folder of their own, the same README.
    const own = makeHome();
    try {
      const file = join(home, "README.md");
      writeFileSync(file, readme());
      writeFileSync(join(own, "README.md"), readme());
      const undriven = { until: UNDRIVEN_MARKS, env: shaderCache };
      first.direct.push(await undrivenStart(own, [join(own, "README.md")], { ...undriven, settleMs: 2000 }));
      first.ours.push(await ravloOnce(home, [file]));
      const firstBare = {};
      first.bare.push(await bareOnce(bareHome, null, firstBare));
      first.bareSteps.push(firstBare);
      later.direct.push(await undrivenStart(own, [], undriven));
      const again = await ravloOnce(home, [], { key: true });
      later.ours.push(again);
      if (i === 0) writeFileSync(staticFile, again.html);
      const laterBare = {};
      later.bare.push(await bareOnce(bareHome, null, laterBare));
      later.bareSteps.push(laterBare);
      later.bareText.push(await bareOnce(bareHome, staticFile));
    } finally {
      await endProcessesOf(home);
      await endProcessesOf(bareHome);
      await endProcessesOf(own);
      cleanup(home);
      cleanup(bareHome);
      cleanup(own);
    }
  }
} finally {
  cleanup(scratch);
}

// A row: the figure without the driver against its baseline, and the same
// figure under the driver beside it; for a build that hands out no marks
// (one from before the hand-off), the figure under the driver, said so.
const row = (label, side, figure, theirs, target, baseline) => {
  const undriven = side.direct.map((o) => o[figure]).filter(Number.isFinite);
  const driven = median(side.ours.map((o) => o[figure]));
  const ours = undriven.length ? median(undriven) : driven;
  console.log(
    `${label.padEnd(34)} ravloMD ${ms(ours)}   ${baseline.padEnd(30)} ${ms(theirs)}   ratio ${(ours / theirs).toFixed(2)}x   target <= ${target.toFixed(2)}x` +
      (undriven.length ? `   under the driver ${ms(driven)} (${(driven / theirs).toFixed(2)}x)` : "   (this build hands out no marks: the starts under the driver)"),
  );
};

console.log(
  `start-up, median of ${runs} runs (first start: a fresh data folder; later start: the same folder, the README restored; shader cache ${process.env.RAVLO_BENCH_NO_SHADER_CACHE ? "off" : "on"})`,
);
console.log("the four rows below: starts without the WebDriver session (the page's marks from diagnostic mode's error stream), under the driver beside them");
row("start -> frame painted, first", first, "frame", median(first.bare), FRAME_TARGET, "bare window first paint");
row("start -> frame painted, later", later, "frame", median(later.bare), FRAME_TARGET, "bare window first paint");
row("start -> README text, first", first, "text", median(later.bareText), TEXT_TARGET, "bare window, README as HTML");
row("start -> README text, later", later, "text", median(later.bareText), TEXT_TARGET, "bare window, README as HTML");
// What painted what each row times, in the starts of both kinds: the same
// paints are compared.
const tally = (starts) => {
  const counts = new Map();
  for (const what of starts.map((o) => (Object.keys(o.marks).length ? paintedBy(o.marks) : "no marks")))
    counts.set(what, (counts.get(what) ?? 0) + 1);
  return [...counts].map(([what, n]) => `${what} ${n}/${starts.length}`).join("; ");
};
// Each start's frame and text, for the spread between runs.
const each = (starts) => ["frame", "text"].map((f) => `${f} ${starts.map((o) => o[f].toFixed(0)).join("/")} ms`).join(", ");
for (const [which, side] of [["first", first], ["later", later]])
  console.log(`  ${which} start: without the driver ${tally(side.direct)} (${each(side.direct)}); under it ${tally(side.ours)} (${each(side.ours)})`);
console.log("the rows below: starts under the WebDriver session (the milestone tables also list the starts without it)");
console.log(
  `copy placed -> painted: first ${ms(median(first.ours.map((o) => o.marks["boot.firstPaint"] - o.marks["boot.copyPlaced"])))}, later ${ms(median(later.ours.map((o) => o.marks["boot.firstPaint"] - o.marks["boot.copyPlaced"])))}; bare window, script run -> painted ${ms(median(bareScriptToPaint))}`,
);
const keys = later.ours;
const accepted = keys.filter((k) => k.keyAccepted).length;
const shown = keys.filter((k) => k.keyShown !== null).map((k) => k.keyShown);
console.log(
  `key ${KEY_DELAY_MS} ms after the text shows: accepted ${accepted}/${keys.length}` +
    (shown.length ? `, typed at +${median(keys.map((k) => k.keyAfterText ?? NaN)).toFixed(0)} ms, shown in ${ms(median(shown))} (max ${Math.max(...shown).toFixed(0)} ms)` : "") +
    `   target: every key, shown <= ${KEY_TARGET_MS} ms`,
);
const held = keys.filter((k) => "boot.longestTaskTo" in k.marks).map((k) => k.marks["boot.longestTaskTo"] - k.marks["boot.longestTaskFrom"]);
if (held.length)
  console.log(`longest task while the copy held keys (copy painted -> editor took over): median ${ms(median(held))}, max ${ms(Math.max(...held))}   target <= ${KEY_TARGET_MS} ms`);
for (const k of keys) if (!k.keyAccepted) console.log(`  a key was lost (focus on "${k.lostAt}")`);
// Where the long tasks fell: each of the later starts' tasks over 50 ms
// while the copy held keys, with the phase marks inside or just before it.
for (const [i, k] of keys.entries()) {
  const at = (t) => t - k.marks["boot.processStart"];
  const phases = Object.entries(k.marks).filter(([n, t]) => typeof t === "number" && !n.startsWith("boot.longestTask"));
  const tasks = k.marks.longTasks.map(([from, to]) => {
    const before = phases.filter(([, t]) => t <= from).sort((a, b) => b[1] - a[1])[0]?.[0] ?? "-";
    const inside = phases.filter(([, t]) => t > from && t <= to).map(([n]) => n);
    return `${at(from).toFixed(0)}-${at(to).toFixed(0)} (${(to - from).toFixed(0)} ms, after ${before}${inside.length ? `, holds ${inside.join(" ")}` : ""})`;
  });
  const key = k.keyAt === null || k.keyAt === undefined ? "" : `; key typed at ${at(k.keyAt).toFixed(0)}, its handler ran at ${at(k.handledAt).toFixed(0)}, shown at ${k.shownAt === null ? "-" : at(k.shownAt).toFixed(0)}`;
  console.log(`  later start ${i + 1}, tasks over 50 ms: ${tasks.join("; ") || "none"}${key}`);
}
for (const [which, { ours: starts, direct }] of [["first", first], ["later", later]]) {
  console.log(`boot milestones of the ${which} start (ms from process start, median): under the driver, without it`);
  const names = Object.keys(starts[0].marks).filter((n) => n !== "boot.processStart" && n !== "longTasks");
  names.sort((a, b) => starts[0].marks[a] - starts[0].marks[b]);
  const fromStart = (list, n) => list.map((o) => (o.marks[n] ?? NaN) - o.marks["boot.processStart"]);
  for (const n of names) console.log(`  ${n.padEnd(22)} ${ms(median(fromStart(starts, n)))} ${cell(fromStart(direct, n))}`);
}

// The native split: each step of the start, in the program under the
// driver and without it, and in the bare window where it has the step.
// Each row: the step, how to read it from the program's steps under the
// driver, without it, and from the bare window's.
const step = (name) => (steps) => steps?.[name];
const entryRuns = (_, o) => o.marks["boot.entryLoad"] - o.marks["boot.processStart"];
const SPLIT = [
  ...["gtk.init", "web.context", "plugins.setup", "view.created", "view.loadAsked", "window.shown", "setup.done", "load.started", "load.committed"].map(
    (n) => [n, step(n), step(n), ["gtk.init", "web.context", "view.created", "view.loadAsked", "window.shown", "load.started"].includes(n) ? step(n) : () => NaN],
  ),
  [`asked /${entryKey}`, step(`asked /${entryKey}`), step(`asked /${entryKey}`), () => NaN],
  [`served /${entryKey}`, step(`served /${entryKey}`), step(`served /${entryKey}`), () => NaN],
  // The page's entry script running: the bare window's page script.
  ["entry runs (boot.entryLoad)", entryRuns, entryRuns, step("first script")],
];
for (const [which, side] of [["first", first], ["later", later]]) {
  console.log(`native split of the ${which} start (ms from process start, median): program under the driver, without it, bare window`);
  for (const [name, ours, direct, bareRow] of SPLIT)
    console.log(
      `  ${name.padEnd(44)} ${cell(side.ours.map((o) => ours(o.steps, o)))} ${cell(side.direct.map((d) => direct(d.steps, d)))} ${cell(side.bareSteps.map((b) => bareRow(b)))}`,
    );
}

const chunk = entryChunk(join(repoRoot, "dist-desktop"));
const modules = process.env.RAVLO_BENCH_NO_MODULES ? "not counted" : String(entryModules());
console.log(`entry chunk ${chunk.entry}: ${(chunk.bytes / 1024).toFixed(0)} KiB, ${modules} modules; preloaded with it ${(chunk.preloadBytes / 1024).toFixed(0)} KiB`);
