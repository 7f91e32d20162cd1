// Save benchmark in the real program (WebKitGTK through WebDriver, under
// Xvfb): the time from Ctrl+S to the new bytes on disk for a 100 KB and a
// 1 MB document with one typed character, beside an fsync'd atomic write of
// the same bytes (temporary file, fsync, rename) made by this script in the
// same run; and Ctrl+S 1.7 s after the previous save of the 100 KB document,
// while the check after that save may still run, timed from the key sent. Beside each size: the
// page's own stages of a save (medians), and the target: three times the
// atomic write plus the serialisation of the edited document.
//
// "On disk" is seen by this script: the document's file is replaced by a new
// one (a new inode) holding the typed text. Both ends are read on the same
// clock (the page's time origin plus its clock, and this script's).
//
// Run (after ./scripts/build.sh):
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/save/run.mjs [rounds]
import { closeSync, fsyncSync, openSync, readFileSync, renameSync, statSync, writeSync } from "node:fs";
import { dirname, join } from "node:path";
import { createRequire } from "node:module";
import { cleanup, makeHome, repoRoot, startProgram, waitForHost } from "../../tests/e2e/harness.mjs";

const require = createRequire(join(repoRoot, "web/package.json"));
const { Key } = require("selenium-webdriver");

const ROUNDS = Number(process.argv[2] ?? 5);
// "small" as the second argument measures only the 100 KB document.
const ONLY_SMALL = process.argv[3] === "small";
const note = (...a) => console.error("[bench/save]", ...a);

function ofSize(bytes) {
  const words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split(" ");
  const out = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const w = (k) => words[(i * 7 + k) % words.length];
    const block =
      i % 40 === 0
        ? `## Section ${i}`
        : i % 13 === 0
          ? "- item one\n- item **two**\n- item three"
          : `Paragraph ${i}: ${w(0)} **${w(1)}** ${w(2)} *${w(3)}* ${w(4)} \`${w(5)}\` ${w(6)} ${w(7)} ${w(8)} ${w(9)}.`;
    out.push(block);
    size += block.length + 2;
  }
  return out.join("\n\n") + "\n";
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const ms = (v) => `${v.toFixed(1)} ms`;
const sleep = (t) => new Promise((r) => setTimeout(r, t));
const clock = () => performance.timeOrigin + performance.now();

/** Temporary file beside the target, written, fsync'd, renamed over it; the folder fsync'd. */
function atomicWrite(path, bytes) {
  const tmp = join(dirname(path), `.bench-${process.pid}.tmp`);
  const fd = openSync(tmp, "w");
  writeSync(fd, bytes);
  fsyncSync(fd);
  closeSync(fd);
  renameSync(tmp, path);
  const dir = openSync(dirname(path), "r");
  fsyncSync(dir);
  closeSync(dir);
}

function baseline(path) {
  const bytes = readFileSync(path);
  const target = path + ".baseline";
  const times = [];
  for (let i = 0; i < 11; i++) {
    const started = clock();
    atomicWrite(target, bytes);
    times.push(clock() - started);
  }
  return median(times);
}

// Records the page clock at the Ctrl+S key press.
const INSTALL_PROBE = `
  window.__saveKeyAt = [];
  window.addEventListener("keydown", (e) => {
    if (e.ctrlKey && (e.key === "s" || e.key === "S")) window.__saveKeyAt.push(performance.timeOrigin + performance.now());
  }, true);
`;

async function focusEnd(driver) {
  await driver.executeScript(`
    const el = document.querySelector('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror');
    el.focus();
    const last = el.lastElementChild || el;
    const range = document.createRange(); range.selectNodeContents(last); range.collapse(false);
    const sel = getSelection(); sel.removeAllRanges(); sel.addRange(range);
  `);
}

/** Waits until the file is a new one holding `marker`; answers when it was first seen so. */
async function waitForReplace(path, oldIno, marker, timeoutMs = 180000) {
  const deadline = clock() + timeoutMs;
  for (;;) {
    const now = clock();
    let ino = oldIno;
    try {
      ino = statSync(path).ino;
    } catch {
      // Between two steps of a replace.
    }
    if (ino !== oldIno && readFileSync(path, "utf8").includes(marker)) return now;
    if (now > deadline) throw new Error(`the file was not written within ${timeoutMs} ms`);
    await new Promise((r) => setImmediate(r));
  }
}

const STAGES = `return window.__ravloEditorTrace ? window.__ravloEditorTrace.stages() : {}`;
// The page's stage totals (ms) that one save added, by stage.
const stageDelta = (before, after) =>
  Object.fromEntries(
    Object.entries(after)
      .map(([name, s]) => [name, s.totalMs - (before[name]?.totalMs ?? 0)])
      .filter(([, ms]) => ms > 0),
  );
const lastStages = [];

/** Types a marker, presses Ctrl+S and answers the time from the key to the bytes on disk. */
async function saveOnce(driver, path, marker, beforeSave = 0) {
  await driver.actions().sendKeys(marker).perform();
  if (beforeSave > 0) await sleep(beforeSave);
  const oldIno = statSync(path).ino;
  const stagesBefore = await driver.executeScript(STAGES);
  const { onDisk, keyAt } = await pressSave(driver, path, oldIno, marker);
  lastStages.push(stageDelta(stagesBefore, await driver.executeScript(STAGES)));
  return onDisk - keyAt;
}

/** Presses Ctrl+S; answers when the key was sent, when the page took it and when the new bytes were seen on disk. */
async function pressSave(driver, path, oldIno, marker) {
  const seen = waitForReplace(path, oldIno, marker);
  const sentAt = clock();
  await driver.actions().keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
  const onDisk = await seen;
  const keyAt = await driver.executeScript("return window.__saveKeyAt[window.__saveKeyAt.length - 1]");
  return { sentAt, keyAt, onDisk };
}

async function withDocument(text, body) {
  const home = makeHome();
  const file = join(home, "bench.md");
  const { writeFileSync } = await import("node:fs");
  writeFileSync(file, text);
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await waitForHost(driver);
    await driver.wait(async () => driver.executeScript(`return !!document.querySelector('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror')`), 240000);
    note("editor ready");
    await focusEnd(driver);
    await driver.executeScript(INSTALL_PROBE);
    return await body(driver, file);
  } finally {
    await stop();
    cleanup(home);
  }
}

// Markers are letters the generated text never holds in a row.
const marker = (round) => "Z" + "QXJ"[round % 3] + String.fromCharCode(97 + (round % 26));

const rows = [];
for (const [label, bytes] of [
  ["100 KB", 100_000],
  ["1 MB", 1_000_000],
].filter(([, bytes]) => !ONLY_SMALL || bytes < 500_000)) {
  note(label);
  const text = ofSize(bytes);
  const result = await withDocument(text, async (driver, file) => {
    // A first save warms up the code paths; the check after it is let run out.
    await saveOnce(driver, file, "Wq");
    await sleep(bytes > 500_000 ? 15000 : 4000);
    const saves = [];
    lastStages.length = 0;
    for (let round = 0; round < ROUNDS; round++) {
      saves.push(await saveOnce(driver, file, marker(round), 600));
      note(`save ${round}: ${saves[round].toFixed(1)} ms`);
      await sleep(bytes > 500_000 ? 15000 : 4000);
    }
    const base = baseline(file);
    let soon = null;
    if (bytes < 500_000) {
      // Each second save comes 1.7 s after the key of the first one.
      const later = [];
      const taken = [];
      for (let round = 0; round < ROUNDS; round++) {
        await saveOnce(driver, file, marker(round + 7));
        const firstAt = await driver.executeScript("return window.__saveKeyAt[window.__saveKeyAt.length - 1]");
        await sleep(Math.max(0, firstAt + 1500 - clock()));
        await driver.actions().sendKeys(marker(round + 13)).perform();
        await sleep(Math.max(0, firstAt + 1700 - clock()));
        // Timed from the key sent, not from the page's handler: a page busy
        // with the previous save's check takes the key late.
        const { sentAt, keyAt, onDisk } = await pressSave(driver, file, statSync(file).ino, marker(round + 13));
        later.push(onDisk - sentAt);
        taken.push(keyAt - sentAt);
        await sleep(4000);
      }
      soon = { median: median(later), all: later, taken: median(taken) };
    }
    const names = [...new Set(lastStages.flatMap((d) => Object.keys(d)))];
    const stages = names
      .map((name) => ({ name, ms: median(lastStages.map((d) => d[name] ?? 0)) }))
      .sort((a, b) => b.ms - a.ms);
    return { save: median(saves), all: saves, base, soon, stages };
  });
  rows.push({ label, ...result });
}

console.log(`Ctrl+S -> bytes on disk (median of ${ROUNDS}; an fsync'd atomic write of the same bytes beside it)`);
for (const r of rows) {
  console.log(
    `  ${r.label.padEnd(7)} save ${ms(r.save).padStart(10)}   atomic write ${ms(r.base).padStart(8)}   ratio ${(r.save / r.base).toFixed(1)}x   (each: ${r.all.map((v) => v.toFixed(0)).join(", ")} ms)`,
  );
}
for (const r of rows) {
  // The page's own stages of a save (medians): the serialisation of the edited
  // document is part of the target's baseline.
  const serialised = r.stages.find((st) => st.name === "serialize.getMarkdown")?.ms ?? 0;
  console.log(
    `  ${r.label.padEnd(7)} target 3 x (atomic write + serialisation ${ms(serialised)}) = ${ms(3 * (r.base + serialised))}: ${r.save <= 3 * (r.base + serialised) ? "met" : "not met"}`,
  );
  console.log(`    stages: ${r.stages.filter((st) => st.ms >= 0.5).map((st) => `${st.name} ${ms(st.ms)}`).join(", ")}`);
}
const first = rows.find((r) => r.soon !== null);
if (first)
  console.log(
    `Ctrl+S 1.7 s after the previous save, ${first.label}: ${ms(first.soon.median)} from the key sent   (each: ${first.soon.all.map((v) => v.toFixed(0)).join(", ")} ms; the page took the key after ${ms(first.soon.taken)})`,
  );
