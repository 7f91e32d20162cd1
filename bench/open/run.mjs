// Opening benchmark in the real program (WebKitGTK through WebDriver, under
// Xvfb): for a 10 KB, a 40 KB, a 100 KB and a 1 MB document (and a 5 MB one
// when named) handed to the running program (a second start with the file),
// the time from the hand-over
// reaching the page to the first frame showing the document's text
// ("visible") and to the first frame in which it can be edited
// ("editable"), and the longest stretch in which the page's thread ran no
// other task meanwhile (a 4 ms timer loop notes every gap). Beside them:
// remark-parse (with GFM) of the same text in Node, timed once per open after
// the opens of its size, and the same content as static HTML (the
// editor's rendered blocks) written into a blank frame of the same window, to
// its first painted frame.
//
// "switch back": with two of these documents open, the one shown before is
// handed over again (A -> B -> A), to its text painted and editable; it
// must come back from what was kept for it, not be built anew. "tab click":
// the same back and forth by clicking the document's tab, timed from the
// click.
//
// "after a long parse, N s": for a text long enough that its parse worker
// is recycled once idle (RECYCLE_MS, 3 s after its last answer, in
// web/src/markdown/workerClient.ts), opens each made N s after the
// previous open's tree came: just past the recycle, and once the worker has
// long been replaced. Each is meant to be as quick as an open on the warm
// worker.
//
// Below the rows, the split of each open: when the document was handed to
// the editor (the session's change that shows it), when the editor's switch
// began (after the frame rendered that change) and ended, and the text
// painted, each after the hand-over reached the page.
//
// Before the rows, the program's first open after its start (of a 10 KB
// document), timed on its own: it pays once for what no later open does.
//
// Then, for each row, the frame: when it had rendered the handed document,
// how long that render took from its start to its commit ("open.framing" to
// "open.framed"), and the toolbar's last render of the open to its commit
// (the one that follows the editor's new selection state).
//
// Beside each row the editor's own stage times of the last run of that size
// (parse, the parse worker's own steps, state set-up, view update, plugin
// state, decorations, node views, plugin views: the page's stage table,
// summed over the run); what the visible time has beyond them is the
// engine's style, layout and paint.
//
// Last, the longest task of each run, where it fell after the hand-over and
// the stage that took most of it ("no stage": none of the editor's stages ran
// in it), every task of each run over 50 ms (", a frame": an animation frame
// began in it, so the engine's rendering of that frame is part of it; ", a
// GC": the engine collected garbage in it, or in a short task beside it),
// and the stages inside the longest of all.
//
// Run (after ./scripts/build.sh):
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/open/run.mjs [runs] [sizes, e.g. "1 MB" or "1 MB,5 MB"]
// (a 5 MB document is opened only when named).
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";
import {
  cleanup,
  makeHome,
  programPath,
  repoRoot,
  startProgram,
  waitForHost,
} from "../../tests/e2e/harness.mjs";
import { ofSize } from "../lib/documents.mjs";

const require = createRequire(join(repoRoot, "web/package.json"));
const RUNS = Math.max(2, Number(process.argv[2] ?? 3));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (v) => `${v.toFixed(0).padStart(6)} ms`;

// remark-parse (with GFM) in Node, warmed on the text once; timed once per
// open of the same size, after those opens.
async function remarkParser(text) {
  const { unified } = await import(require.resolve("unified"));
  const remarkParse = (await import(require.resolve("remark-parse"))).default;
  const remarkGfm = (await import(require.resolve("remark-gfm"))).default;
  const parser = unified().use(remarkParse).use(remarkGfm);
  parser.runSync(parser.parse(text));
  return () => {
    const t = performance.now();
    parser.runSync(parser.parse(text));
    return performance.now() - t;
  };
}

// Gaps of the timer loop at least this long are kept for the trace of an open.
const GAP_MS = 16;
// No task of an open may run longer than this.
const TASK_TARGET_MS = 50;
// The parse worker is recycled this long after it answered a text of at
// least RECYCLE_CHARS (web/src/markdown/workerClient.ts).
const RECYCLE_MS = 3000;
const RECYCLE_CHARS = 256 * 1024;
// The "after a long parse" rows: just past the recycle, and long after it.
// (The second start that hands the file over adds some tens of ms.)
const AFTER_PARSE_MS = [RECYCLE_MS + 50, 8000];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// With OPEN_CALLBACKS=1, every timer, frame, idle, message and event
// callback the page starts after the first open is wrapped, and the ones of
// 8 ms or more are listed beside the tasks they ran in: what the page's
// "no stage" tasks ran, when they ran the page's code at all. A handler set
// before (the frame library's scheduler port, the host bridge's) is not
// seen; a task none of them explains is theirs or the engine's.
const CALLBACKS = process.env.OPEN_CALLBACKS === "1";
const WRAP_CALLBACKS = `
  if (!window.__openCallbacks) {
    const seen = window.__openCallbacks = [];
    const label = (kind, f) => kind + " " + String(f.name || "") + " " + String(f).replace(/\\s+/g, " ").slice(0, 90);
    const wrap = (kind, f) => typeof f !== "function" ? f : function (...args) {
      const start = performance.now();
      try { return f.apply(this, args); } finally {
        const ms = performance.now() - start;
        if (ms >= 8) seen.push({ start, ms, what: label(kind, f) });
      }
    };
    for (const name of ["setTimeout", "setInterval", "requestAnimationFrame", "requestIdleCallback", "queueMicrotask"]) {
      const orig = window[name];
      if (orig) window[name] = function (f, ...rest) { return orig.call(window, wrap(name, f), ...rest); };
    }
    const add = EventTarget.prototype.addEventListener;
    const wrapped = new WeakMap();
    EventTarget.prototype.addEventListener = function (type, f, ...rest) {
      if (typeof f !== "function") return add.call(this, type, f, ...rest);
      let w = wrapped.get(f);
      if (!w) wrapped.set(f, (w = wrap("event:" + type, f)));
      return add.call(this, type, w, ...rest);
    };
    const remove = EventTarget.prototype.removeEventListener;
    EventTarget.prototype.removeEventListener = function (type, f, ...rest) {
      return remove.call(this, type, (typeof f === "function" && wrapped.get(f)) || f, ...rest);
    };
    for (const proto of [MessagePort.prototype, Worker.prototype]) {
      const d = Object.getOwnPropertyDescriptor(proto, "onmessage");
      Object.defineProperty(proto, "onmessage", { ...d, set(f) { d.set.call(this, wrap("onmessage", f)); } });
    }
  }
  window.__openCallbacks.length = 0;
`;

// Notes the hand-over's arrival and every gap in a 4 ms timer loop; answers once the loop runs.
const ARM = `${CALLBACKS ? WRAP_CALLBACKS : ""}
  const GAP_MS = ${GAP_MS};
  const done = arguments[arguments.length - 1];
  const probe = window.__openProbe = { opened: null, longest: 0, longestAt: null, gaps: [], frames: [], stop: false };
  window.__ravloEditorTrace?.keepTimeline?.(true);
  let last = performance.now();
  // An object held only weakly, made at each tick: gone at the next one when
  // the engine collected garbage in between (a weak target lives to the end
  // of the task that made it, and then until a collection).
  let weak = new WeakRef({});
  const tick = () => {
    const now = performance.now();
    const collected = weak.deref() === undefined;
    if (probe.opened !== null && now - last - 4 > probe.longest) {
      probe.longest = now - last - 4;
      probe.longestAt = [last, now, collected];
    }
    if (probe.opened !== null && now - last - 4 >= GAP_MS) probe.gaps.push([last, now, collected]);
    last = now;
    weak = new WeakRef({});
    if (!probe.stop) setTimeout(tick, 4);
  };
  tick();
  // When each animation frame began: the engine's style, layout and paint of that frame follow it.
  const frame = () => {
    if (probe.opened !== null) probe.frames.push(performance.now());
    if (!probe.stop) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  window.__RAVLO_HOST__.listen("open-markdown-files", () => { probe.opened = performance.now(); last = probe.opened; }).then(() => { WATCH_OPEN(arguments[0], arguments[1]); done(); });
`;

// The page's marks of an open, in their order: the steps before the hand-over
// (the document found in the library, its text read, the one shown left, the
// last opened noted, its lease claimed), handed to the editor, its switch
// begun and done.
const STEPS = [
  "found",
  "read",
  "left",
  "noted",
  "claimed",
  "handed",
  "switch",
  "switched",
];

// Watches for the document's first text on screen and for the editor to be
// ready with it, each to its next frame, from the moment it is armed (before
// the hand-over: the driver's script sent after the second start has handed
// the file over may reach the page after the text has been painted); the
// result is left on the probe.
const WATCH = `
  const STEPS = ${JSON.stringify(STEPS)};
  const probe = window.__openProbe;
  const done = (result) => { probe.result = result; probe.notify?.(); };
  // The stages that ran inside the longest gap, by name: time inside it and
  // samples. A stage that began before the gap and ended after it awaited
  // across it (a span of several tasks) and is left out, as are the worker's
  // own stages, which ran on its thread.
  const insideGap = (timeline, gap) => {
    if (!gap) return null;
    const [from, to, collected] = gap;
    const byName = new Map();
    for (const { name, end, ms } of timeline) {
      const start = end - ms;
      if (name.startsWith("parse.ast.worker") || end <= from || start >= to) continue;
      if (start < from - 1 && end > to + 1) continue;
      const row = byName.get(name) ?? { name, ms: 0, count: 0 };
      row.ms += Math.min(end, to) - Math.max(start, from);
      row.count += 1;
      byName.set(name, row);
    }
    return { at: from - probe.opened, ms: to - from, collected, stages: [...byName.values()].sort((a, b) => b.ms - a.ms).slice(0, 30) };
  };
  // The first task after a frame, for the end of its rendering: a message to
  // the window, which comes in the order it was posted (messages of separate
  // message channels do not keep their order in this engine: one the page
  // posted later in the same frame came first).
  const afterFrame = (f) => {
    const tag = "openProbe:" + Math.random();
    const on = (event) => {
      if (event.data !== tag) return;
      window.removeEventListener("message", on);
      f();
    };
    window.addEventListener("message", on);
    window.postMessage(tag, "*");
  };
  // The text and the editor's readiness are each looked for on their own and
  // timed to the first frame painted after they were seen: when both come in
  // one frame, both times are that frame's. They are looked for in a timer
  // loop and at the start of every frame, where what is found is what that
  // frame paints (the page's tasks can keep the timers waiting past a frame).
  // What a timer saw is timed at the next frame's start, by the frame loop:
  // its callback is the frame's first (asked for in the frame before), so
  // its message after the frame comes before those the page's callbacks of
  // that frame post (a frame callback asked for later could come behind
  // them, and time the page's next task rather than the paint).
  let visible = null;
  let ready = null;
  let finished = false;
  const SEEN = -2;
  const check = (inFrame) => {
    const el = document.querySelector('[data-testid="markdown-editor"]');
    const text = el?.querySelector('.ProseMirror')?.firstElementChild?.textContent ?? "";
    if (inFrame && visible === SEEN) {
      visible = -1;
      afterFrame(() => { visible = performance.now() - probe.opened; });
    }
    if (inFrame && ready === SEEN) {
      ready = -1;
      afterFrame(() => { ready = performance.now() - probe.opened; });
    }
    if (visible === null && probe.opened !== null && text.includes(marker)) {
      visible = inFrame ? -1 : SEEN;
      if (inFrame) afterFrame(() => { visible = performance.now() - probe.opened; });
    }
    if (ready === null && visible !== null && el && el.getAttribute('data-ready') === 'true' && el.getAttribute('data-doc-id') !== before) {
      ready = inFrame ? -1 : SEEN;
      if (inFrame) afterFrame(() => { ready = performance.now() - probe.opened; });
    }
    if (!finished && visible !== null && visible >= 0 && ready !== null && ready >= 0) {
      finished = true;
      {
        const editable = Math.max(visible, ready);
        probe.stop = true;
        // Where the open went: the document handed to the editor, its switch begun and done (the page's marks).
        const at = (name) => {
          const mark = performance.getEntriesByName(name, "mark").at(-1);
          return mark && mark.startTime >= probe.opened ? mark.startTime - probe.opened : null;
        };
        const split = Object.fromEntries(STEPS.map((step) => [step, at("open." + step)]));
        split.framed = at("open.framed");
        const timeline = window.__ravloEditorTrace?.timeline?.() ?? [];
        window.__ravloEditorTrace?.keepTimeline?.(false);
        // The frame's render of the handed document, and the toolbar's last render (at the switch's end), each to its commit.
        const span = (from, to) => {
          const a = at(from);
          const b = at(to);
          return a !== null && b !== null && b >= a ? b - a : null;
        };
        split.frameRender = span("open.framing", "open.framed");
        split.toolbarRender = span("toolbar.render", "toolbar.rendered");
        // The trace: every gap of the loop with the stages inside it, and the page's marks, after the hand-over.
        const marks = performance.getEntriesByType("mark").filter((m) => m.startTime >= probe.opened)
          .map((m) => ({ name: m.name, at: m.startTime - probe.opened }));
        const gaps = probe.gaps.map((gap) => insideGap(timeline, gap));
        const samples = timeline
          .filter((x) => x.ms >= 2 && x.end >= probe.opened)
          .map((x) => ({ name: x.name, at: x.end - x.ms - probe.opened, ms: x.ms }));
        const frames = probe.frames.map((at) => at - probe.opened);
        const callbacks = (window.__openCallbacks ?? []).filter((c) => c.start + c.ms >= probe.opened).map((c) => ({ at: c.start - probe.opened, ms: c.ms, what: c.what }));
        done({ callbacks, opened: probe.opened, visible, editable, longest: probe.longest, split, inLongest: insideGap(timeline, probe.longestAt), trace: { gaps, marks, samples, frames } });
      }
    } else if (!finished && !inFrame) setTimeout(() => check(false), 2);
  };
  const eachFrame = () => {
    if (finished) return;
    check(true);
    requestAnimationFrame(eachFrame);
  };
  requestAnimationFrame(eachFrame);
  check(false);`;
const ARM_WATCH = ARM.replace("WATCH_OPEN(arguments[0], arguments[1]);", () => `((before, marker) => { ${WATCH} })(arguments[0], arguments[1]);`);

// Waits for the watch's result.
const AWAIT_OPEN = `
  const done = arguments[arguments.length - 1];
  const probe = window.__openProbe;
  if (probe.result) done(probe.result);
  else probe.notify = () => done(probe.result);`;

const STAGES = `return window.__ravloEditorTrace ? window.__ravloEditorTrace.stages() : {}`;

/** What each stage added between two readings of the stage table, largest first. */
function stageDelta(before, after) {
  const rows = [];
  for (const [name, stats] of Object.entries(after)) {
    const was = before[name] ?? { count: 0, totalMs: 0 };
    const count = stats.count - was.count;
    if (count > 0)
      rows.push({
        name,
        count,
        ms: stats.totalMs - was.totalMs,
        max: stats.maxMs,
      });
  }
  return rows.sort((a, b) => b.ms - a.ms);
}

// Clicks the tab of the file (arguments[0]), the open's clock starting as
// the click is dispatched. Clicked in the page: a message or tooltip over the
// tab strip would take a pointer's click.
const CLICK_TAB = `
  const tab = [...document.querySelectorAll('[role="tab"]')].find((t) => t.title.startsWith(arguments[0]));
  if (!tab) throw new Error("no tab for " + arguments[0]);
  window.__openProbe.opened = performance.now();
  tab.click();`;

/**
 * One open of `file`, handed over as a second start with it; with `byTab`,
 * a click on its tab instead (the document must be open), timed from the
 * click.
 */
async function openOnce(driver, env, file, marker, byTab = false) {
  const before = await driver.executeScript(
    `return document.querySelector('[data-testid="markdown-editor"]')?.getAttribute('data-doc-id') ?? null`,
  );
  await driver.executeAsyncScript(ARM_WATCH, before, marker);
  const stagesBefore = await driver.executeScript(STAGES);
  if (byTab) await driver.executeScript(CLICK_TAB, file);
  else {
    const handed = spawnSync(programPath, [file], { env, timeout: 15000 });
    if (handed.status !== 0)
      throw new Error(`second start failed: ${handed.stderr}`);
  }
  const result = await driver.executeAsyncScript(AWAIT_OPEN);
  return {
    ...result,
    stages: stageDelta(stagesBefore, await driver.executeScript(STAGES)),
  };
}

/** The stage table of one run: the larger stages, one per line. */
function printStages(label, run) {
  const shown = run.stages.filter((s) => s.ms >= 2).slice(0, 24);
  console.log(
    `  ${label}: stages of the last run (ms total / count / largest)`,
  );
  for (const s of shown)
    console.log(
      `    ${s.name.padEnd(40)} ${s.ms.toFixed(1).padStart(9)} ${String(s.count).padStart(6)} ${s.max.toFixed(1).padStart(9)}`,
    );
}

/**
 * The trace of a run (the last of each size's, and the one with the longest
 * task): in time order after the hand-over, the page's marks,
 * the text painted and editable, and every task of at least GAP_MS with the
 * outermost stages that ran in it ("-": none of the editor's stages, so the
 * frame's rendering or the engine's style, layout and paint).
 */
function printTrace(label, run, which) {
  console.log(
    `  ${label}: trace of ${which} (ms after the hand-over; tasks of ${GAP_MS} ms or more)`,
  );
  const lines = [
    ...run.trace.marks.map((m) => [m.at, `mark ${m.name}`]),
    ...run.trace.samples
      .filter((x) => !x.name.startsWith("parse.ast.worker."))
      .slice(0, 80)
      .map((x) => [
        x.at,
        `       ${x.ms.toFixed(0).padStart(4)} ms  stage ${x.name}`,
      ]),
    [run.visible, "text painted"],
    [run.editable, "editable, painted"],
    ...run.trace.gaps.map((g) => {
      const inside = g.stages
        .filter((s) => s.ms >= 1 && !s.name.startsWith("switch."))
        .slice(0, 6)
        .map((s) => `${s.name} ${s.ms.toFixed(0)}`);
      // An animation frame begun inside it: the engine's rendering of that frame is part of it.
      const frames = run.trace.frames
        .filter((at) => at >= g.at && at <= g.at + g.ms)
        .map((at) => ` (frame at +${at.toFixed(0)})`)
        .join("");
      // The wrapped callbacks that ran in it (OPEN_CALLBACKS=1).
      const ran = (run.callbacks ?? [])
        .filter((c) => c.at < g.at + g.ms && c.at + c.ms > g.at)
        .map(
          (c) => `\n             ${c.ms.toFixed(0).padStart(4)} ms  ${c.what}`,
        )
        .join("");
      return [
        g.at,
        `task ${g.ms.toFixed(0).padStart(4)} ms  ${inside.length ? inside.join(", ") : "-"}${frames}${g.collected ? " (a GC)" : ""}${ran}`,
      ];
    }),
  ].sort((a, b) => a[0] - b[0]);
  for (const [at, text] of lines)
    console.log(`    +${at.toFixed(0).padStart(5)}  ${text}`);
}

// The shown document's blocks as static HTML in a blank frame: from writing it to the first painted frame.
const STATIC_PAINT = `
  const done = arguments[arguments.length - 1];
  const html = document.querySelector('.ProseMirror').innerHTML;
  const frame = document.createElement("iframe");
  frame.style.cssText = "position:fixed;inset:0;width:100vw;height:100vh;border:0;z-index:2147483647";
  document.body.appendChild(frame);
  const doc = frame.contentDocument;
  const started = performance.now();
  doc.open();
  doc.write('<!doctype html><html><body>' + html + '</body></html>');
  doc.close();
  // To the first task after the frame, a message to the window (as the opens' times are taken).
  const tag = "staticPaint:" + Math.random();
  const on = (event) => {
    if (event.data !== tag) return;
    window.removeEventListener("message", on);
    const t = performance.now() - started;
    frame.remove();
    done(t);
  };
  window.addEventListener("message", on);
  requestAnimationFrame(() => window.postMessage(tag, "*"));`;

const home = makeHome();
try {
  const empty = join(home, "empty.md");
  writeFileSync(empty, "");
  // 5 MB runs only when named: each of its opens takes several seconds.
  const sizes = [
    ["10 KB", 10 * 1024],
    ["40 KB", 40 * 1024],
    ["100 KB", 100 * 1024],
    ["1 MB", 1024 * 1024],
    ["5 MB", 5 * 1024 * 1024],
  ].filter(([label]) =>
    process.argv[3]
      ? process.argv[3].split(",").includes(label)
      : label !== "5 MB",
  );
  const rows = [];
  const frames = [];
  let captures = {};
  let firstOpen = null;
  const { driver, stop, env } = await startProgram({ home, args: [empty] });
  try {
    await waitForHost(driver);
    // A 5 MB open takes longer than the driver's default wait for a script.
    await driver.manage().setTimeouts({ script: 300000 });
    await driver.wait(
      async () =>
        driver.executeScript(
          `return !!document.querySelector('[data-testid="markdown-editor"][data-ready="true"]')`,
        ),
      120000,
    );
    // The program's first open after its start pays once for what no later
    // open does (the first document's block views, the frame's first render
    // of a document, the start's hand-over from its copy of the frame as the
    // first document paints, the first highlighted code block): it is timed
    // on its own, so that the first size's row times opens as the others do.
    const firstFile = join(home, "first-open.md");
    const firstMarker = "Opened first";
    writeFileSync(firstFile, `${firstMarker}\n\n${ofSize(10 * 1024, 99)}`);
    firstOpen = await openOnce(driver, env, firstFile, firstMarker);
    for (const [label, bytes] of sizes) {
      const text = ofSize(bytes);
      const runs = [];
      const statics = [];
      const remarks = [];
      const remarkOnce = await remarkParser(text);
      const files = [];
      for (let r = 0; r < RUNS; r++) {
        // A new file each run: a document already open would be switched to, not opened.
        // Its first line names it, so the document shown before cannot pass for it.
        const file = join(home, `doc-${bytes}-${r}.md`);
        const marker = `Opened ${bytes}-${r}`;
        writeFileSync(file, `${marker}\n\n${ofSize(bytes, r + 1)}`);
        files.push({ file, marker });
        runs.push(await openOnce(driver, env, file, marker));
        statics.push(await driver.executeAsyncScript(STATIC_PAINT));
      }
      // remark-parse is timed once the opens of this size are done, each
      // time once: timed between opens, its seconds at 1 MB would put each
      // next open where the parse worker that built a long text is recycled
      // (3 s after it went idle), and the opens would measure a fresh worker.
      for (let r = 0; r < RUNS; r++) remarks.push(remarkOnce());
      // Back and forth between the last two documents opened, each already open and shown before.
      const switches = [];
      for (let r = 0; r < RUNS; r++) {
        const { file, marker } = files[files.length - 2 + (r % 2)];
        switches.push(await openOnce(driver, env, file, marker));
      }
      // The same, by a click on the tab (no path to look up in the library),
      // beginning with the one of the two not shown now.
      const tabSwitches = [];
      for (let r = 0; r < RUNS; r++) {
        const { file, marker } = files[files.length - 2 + ((r + RUNS) % 2)];
        tabSwitches.push(await openOnce(driver, env, file, marker, true));
      }
      // Opens timed from the previous open's tree (its parse's answer on the
      // page's clock): the first of each row only sets the time they count from.
      const afterParse = [];
      if (bytes >= RECYCLE_CHARS)
        for (const idleMs of AFTER_PARSE_MS) {
          const samples = [];
          let answered = null;
          for (let r = -1; r < RUNS; r++) {
            if (answered !== null) {
              const now = await driver.executeScript(
                "return performance.now()",
              );
              await sleep(Math.max(0, idleMs - (now - answered)));
            }
            const file = join(home, `doc-${bytes}-after-${idleMs}-${r + 1}.md`);
            const marker = `Opened ${bytes}-after-${idleMs}-${r + 1}`;
            writeFileSync(file, `${marker}\n\n${ofSize(bytes, RUNS + r + 2)}`);
            const run = await openOnce(driver, env, file, marker);
            // When the tree came, on the page's clock.
            const parse = run.trace.samples.find(
              (x) => x.name === "parse.ast.worker",
            );
            answered =
              run.opened + (parse ? parse.at + parse.ms : run.editable);
            if (r >= 0) samples.push(run);
          }
          afterParse.push([
            `${label} ${(idleMs / 1000).toFixed(1)} s after`,
            samples,
          ]);
        }
      const remark = median(remarks);
      const row = (name, samples) => ({
        label: name,
        visible: median(samples.map((x) => x.visible)),
        editable: median(samples.map((x) => x.editable)),
        longest: Math.max(...samples.map((x) => x.longest)),
        staticHtml: median(statics),
        remark,
        last: samples[samples.length - 1],
        longestRun: samples.reduce((a, b) => (b.longest > a.longest ? b : a)),
        runs: samples,
        split: Object.fromEntries(
          STEPS.map((k) => {
            const known = samples
              .map((x) => x.split[k])
              .filter((v) => v !== null);
            return [k, known.length > 0 ? median(known) : null];
          }),
        ),
      });
      // When the frame rendered the handed document (the editor's switch no
      // longer waits for it), how long that render took, and the toolbar's
      // last render.
      const framed = (samples) => ({
        at: median(samples.map((x) => x.split.framed ?? Infinity)),
        render: median(samples.map((x) => x.split.frameRender ?? Infinity)),
        toolbar: median(samples.map((x) => x.split.toolbarRender ?? Infinity)),
      });
      frames.push(
        [label, framed(runs)],
        [`${label} switch back`, framed(switches)],
        [`${label} tab click`, framed(tabSwitches)],
      );
      rows.push(
        row(label, runs),
        row(`${label} switch back`, switches),
        row(`${label} tab click`, tabSwitches),
      );
      for (const [name, samples] of afterParse) {
        frames.push([name, framed(samples)]);
        rows.push(row(name, samples));
      }
    }
    // The stored copy of the frame taken while the page was idle in the run
    // (it waits while a document loads): the copy of the frame, each slice
    // of matching its style rules; "capture" and "styles" are a copy taken
    // at once, as the window hides or closes.
    captures = await driver.executeScript(STAGES);
  } finally {
    await stop();
  }
  console.log(
    `open (median of ${RUNS})   visible    editable   longest task   static HTML   remark-parse   visible/static  editable/remark`,
  );
  for (const r of rows) {
    console.log(
      `${r.label.padEnd(18)} ${ms(r.visible)}  ${ms(r.editable)}  ${ms(r.longest)}     ${ms(r.staticHtml)}    ${ms(r.remark)}     ${(r.visible / r.staticHtml).toFixed(2).padStart(6)}x        ${(r.editable / r.remark).toFixed(2).padStart(6)}x`,
    );
  }
  console.log(
    `first open after start (10 KB, in no row): visible ${ms(firstOpen.visible)}, editable ${ms(firstOpen.editable)}, longest task ${ms(firstOpen.longest)}`,
  );
  console.log(
    "\nsplit of an open (median ms after the hand-over reached the page): handed to the editor, switch begun, switch done, text painted",
  );
  const at = (v) => (v === null ? "     -" : v.toFixed(0).padStart(6));
  for (const r of rows)
    console.log(
      `${r.label.padEnd(18)} handed ${at(r.split.handed)}   switch ${at(r.split.switch)}   switched ${at(r.split.switched)}   painted ${at(r.visible)}`,
    );
  console.log(
    "each run in order (ms): visible / editable (the parse worker's build of the tree)",
  );
  const build = (x) => {
    const s = x.stages.find((s) => s.name === "parse.ast.worker.build");
    return s ? ` (${s.ms.toFixed(0)})` : "";
  };
  for (const r of rows)
    console.log(
      `${r.label.padEnd(18)} ${r.runs.map((x) => `${x.visible.toFixed(0)} / ${x.editable.toFixed(0)}${build(x)}`).join("   ")}`,
    );
  console.log(
    "before the hand-over (median ms): the document found, its text read, the shown one left, noted as last opened, its lease claimed",
  );
  for (const r of rows)
    console.log(
      `${r.label.padEnd(18)} ${["found", "read", "left", "noted", "claimed"].map((k) => `${k} ${at(r.split[k])}`).join("   ")}`,
    );
  const known = (v) => at(Number.isFinite(v) ? v : null);
  console.log(
    "the frame (median ms): rendered after the hand-over, its render of the handed document to the commit, the toolbar's last render to its commit",
  );
  for (const [label, v] of frames)
    console.log(
      `${label.padEnd(18)} frame rendered ${known(v.at)}   render ${known(v.render)}   toolbar ${known(v.toolbar)}`,
    );
  console.log(
    "targets: visible <= 1.5x static HTML, editable <= 1.5x remark-parse, no task over 50 ms while opening; switch back <= 100 ms editable",
  );
  for (const r of rows) printStages(r.label, r.last);
  for (const name of [
    "lightFrame.capture",
    "lightFrame.copy",
    "lightFrame.slice",
    "lightFrame.styles",
    "lightFrame.store",
  ]) {
    const s = captures[name];
    if (s)
      console.log(
        `  the stored copy of the frame, ${name.slice("lightFrame.".length)}: ${s.count} times, ${(s.totalMs / s.count).toFixed(1)} ms on average, ${s.maxMs.toFixed(1)} ms at most`,
      );
  }
  printTrace("first open after start", firstOpen, "its one run");
  for (const r of rows) {
    printTrace(r.label, r.last, "the last run");
    if (r.longestRun !== r.last)
      printTrace(r.label, r.longestRun, "the run with the longest task");
  }
  // The stages inside the longest gap of the run that had it: nested stages
  // count inside their parents, so the first rows are the outermost.
  for (const r of rows) {
    const where = (run) => {
      const gap = run.inLongest;
      if (!gap) return `${run.longest.toFixed(0)} ms`;
      const owner = gap.stages.find(
        (s) => s.ms >= gap.ms / 4 && !s.name.startsWith("switch."),
      );
      return `${gap.ms.toFixed(0)} ms at +${gap.at.toFixed(0)} (${owner ? owner.name : "no stage"})`;
    };
    console.log(
      `  ${r.label}: longest task of each run: ${r.runs.map(where).join("; ")}`,
    );
    // Every task over the target in each run, with its outermost stage and
    // whether a frame was rendered in it.
    const over = (run) =>
      run.trace.gaps
        .filter((g) => g.ms > TASK_TARGET_MS)
        .map((g) => {
          const owner = g.stages.find(
            (s) => s.ms >= 1 && !s.name.startsWith("switch."),
          );
          const framed = run.trace.frames.some(
            (at) => at >= g.at && at <= g.at + g.ms,
          );
          return `${g.ms.toFixed(0)} ms at +${g.at.toFixed(0)} (${owner ? owner.name : "no stage"}${framed ? ", a frame" : ""}${g.collected ? ", a GC" : ""})`;
        })
        .join(", ") || "none";
    r.runs.forEach((run, i) =>
      console.log(
        `  ${r.label}: run ${i + 1}, tasks over ${TASK_TARGET_MS} ms: ${over(run)}`,
      ),
    );
    const gap = r.longestRun.inLongest;
    if (!gap) continue;
    console.log(
      `  ${r.label}: longest task ${gap.ms.toFixed(0)} ms at +${gap.at.toFixed(0)} ms; stages inside it (ms / samples):`,
    );
    for (const s of gap.stages)
      console.log(
        `    ${s.name.padEnd(40)} ${s.ms.toFixed(1).padStart(9)} ${String(s.count).padStart(6)}`,
      );
  }
} finally {
  cleanup(home);
}
