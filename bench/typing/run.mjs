// Typing benchmark in the real program (WebKitGTK through WebDriver, under
// Xvfb): keys are sent one at a time, each after the frame of the one before
// and a short pause, and each is timed from the key event's own time stamp
// to the first task after the frame that follows it (median and 95th
// percentile). Typing into an empty document, a generated 5,000-paragraph
// one and a 1 MB one with images is measured beside the same content in a
// bare contenteditable page in the same window and run, with the split of
// each key's time (before the frame, layout, paint), the DOM writes and
// layout reads per key, when the task that handled the key ended and the
// editor's stage timings per key (the view library's redraw of the document,
// its read of the key's change and the plugins' own shares), so that the
// next change is measured against the same breakdown; the slowest keys are
// listed with their split, their heaviest editor stages and the longest task
// of the page's thread while they were on their way (short when the frame
// waited on something outside the page). Keys typed after the page sat idle
// for a second are measured apart, in the editor and in the bare page, since
// the first key after a pause can wait longer for its frame than a key typed
// in a steady run. Find as you type and
// a document of 50 diagrams and 200 formulas have their own modes.
//
// Run (after ./scripts/build.sh):
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/typing/run.mjs [keys] [typing|find|rich|all] [empty,5000,1mb]
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";
import { cleanup, makeHome, programPath, repoRoot, startProgram, waitForHost } from "../../tests/e2e/harness.mjs";
import { ofSizeWithImages, paragraphs, PIXEL_PNG } from "./documents.mjs";

const require = createRequire(join(repoRoot, "web/package.json"));
const { Key } = require("selenium-webdriver");

const KEYS = Number(process.argv[2] ?? 150);
// The second argument picks the figures: "typing" (the default) the three
// typing documents beside their bare pages, "find" find as you type beside
// typing in the same documents, "rich" the diagram and formula document,
// "all" every one of them.
const MODE = process.argv[3] ?? "typing";
// A third argument picks typing documents by name: "empty,5000,1mb" (all by default).
const ONLY_DOCS = process.argv[4] ? process.argv[4].split(",") : null;

function ofSize(bytes) {
  let text = "";
  for (let n = 0; text.length < bytes; n += 500) {
    text += `## Section ${n}\n\n` + paragraphs(500) + "\n- item one\n- item two\n\n```js\nconst x = 1;\n```\n\n";
  }
  return text;
}

// 50 sections, each with a diagram, two display and two inline formulas.
function richDocument() {
  const out = [];
  for (let i = 0; i < 50; i++) {
    out.push(
      `## Section ${i}`,
      `Inline $a_${i}^2 + b^2 = c^2$ and $\\sum_{k=0}^{${i}} k$ in text.`,
      "```mermaid\n" + `graph TD\n  A${i}[Start ${i}] --> B${i}{Check}\n  B${i} -->|yes| C${i}[Done]\n  B${i} -->|no| A${i}` + "\n```",
      `$$\n\\int_0^{${i + 1}} x^2 \\, dx = \\frac{${i + 1}^3}{3}\n$$`,
      `$$\n\\begin{pmatrix} ${i} & 1 \\\\ 0 & ${i} \\end{pmatrix}\n$$`,
    );
  }
  return out.join("\n\n") + "\n";
}

/** Whole paragraphs up to about `chars` characters. */
function ofChars(chars) {
  const all = paragraphs(Math.ceil(chars / 40)).split("\n\n");
  let text = "";
  for (const p of all) {
    if (text.length + p.length + 2 > chars) break;
    text += p + "\n\n";
  }
  return text;
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p95: at(0.95), n: sorted.length };
};
const ms = (v) => `${v.toFixed(2)} ms`;
const mean = (xs) => (xs.length ? xs.reduce((a, b) => a + b, 0) / xs.length : 0);

// Records, in the page, each key's time from the key event's own time stamp
// (when the engine created it, before any handler ran) to the first task
// after the frame that follows it: the frame's callbacks run, then style,
// layout and paint, then that task. The span is split into the work before
// the frame ("script": handlers, transactions, node views), the layout the
// frame needs (forced in the frame's callback, so timed on its own) and the
// rest (paint). It also counts, per key, the attribute writes by name, the
// changes inside <style> elements and the calls of getBoundingClientRect.
const INSTALL_PROBE = `
  const rec = window.__keyProbe = { keys: [], pending: null };
  const counts = { attrs: {}, styleTags: 0, rects: 0 };
  const observer = new MutationObserver((list) => {
    for (const m of list) {
      const styleTag = (m.target.nodeType === 1 ? m.target : m.target.parentElement)?.closest?.("style");
      if (styleTag) counts.styleTags++;
      else if (m.type === "attributes") counts.attrs[m.attributeName] = (counts.attrs[m.attributeName] ?? 0) + 1;
    }
  });
  observer.observe(document, { subtree: true, attributes: true, childList: true, characterData: true });
  for (const proto of [Element.prototype, Range.prototype]) {
    const original = proto.getBoundingClientRect;
    proto.getBoundingClientRect = function () { counts.rects++; return original.call(this); };
  }
  const take = () => {
    for (const m of observer.takeRecords()) {
      const styleTag = (m.target.nodeType === 1 ? m.target : m.target.parentElement)?.closest?.("style");
      if (styleTag) counts.styleTags++;
      else if (m.type === "attributes") counts.attrs[m.attributeName] = (counts.attrs[m.attributeName] ?? 0) + 1;
    }
    const out = { attrs: counts.attrs, styleTags: counts.styleTags, rects: counts.rects };
    counts.attrs = {}; counts.styleTags = 0; counts.rects = 0;
    return out;
  };
  const after = (fn) => { const c = new MessageChannel(); c.port1.onmessage = fn; c.port2.postMessage(0); };
  // When the engine's own insertion of the key's text is done (its input event).
  let inputAt = null, keypressAt = null, beforeInputAt = null;
  window.addEventListener("input", () => { inputAt ??= performance.now(); }, true);
  window.addEventListener("keypress", () => { keypressAt ??= performance.now(); }, true);
  window.addEventListener("beforeinput", () => { beforeInputAt ??= performance.now(); }, true);
  window.addEventListener("keydown", (e) => {
    if (e.key.length !== 1) return;
    const now = performance.now();
    // The stamp is on the page clock in this engine; one from another clock is replaced by the handler's time.
    const start = e.timeStamp > 0 && e.timeStamp <= now && now - e.timeStamp < 5000 ? e.timeStamp : now;
    take();
    inputAt = keypressAt = beforeInputAt = null;
    const stagesAtKey = window.__ravloEditorTrace?.stages() ?? null;
    // The longest stretch the page's thread gave no turn to a timer while the
    // key was on its way: a long task of the page, or (when short) a frame
    // that waited on something outside the page. The first turn also tells
    // when the task that handled the key ended.
    let lastTurn = now, longestTask = 0, keyDone = false, firstTurn = null;
    const turn = () => { const t = performance.now(); firstTurn ??= t; longestTask = Math.max(longestTask, t - lastTurn); lastTurn = t; if (!keyDone) setTimeout(turn, 0); };
    setTimeout(turn, 0);
    requestAnimationFrame(() => {
      const frame = performance.now();
      document.body.getBoundingClientRect();
      counts.rects--;
      const laidOut = performance.now();
      after(() => {
        const end = performance.now();
        keyDone = true;
        longestTask = Math.max(longestTask, end - lastTurn);
        // What the key caused up to its painted frame, the frame's own callbacks included.
        const counted = take();
        // The editor stages that took longest for this key, for the slowest keys' report.
        const stagesNow = stagesAtKey && window.__ravloEditorTrace.stages();
        const heavy = stagesNow ? Object.entries(stagesNow).map(([name, s]) => [name, s.totalMs - (stagesAtKey[name]?.totalMs ?? 0)]).filter(([, t]) => t >= 1).sort((a, b) => b[1] - a[1]).slice(0, 3).map(([name, t]) => name + " " + t.toFixed(0)).join(", ") : "";
        rec.keys.push({ index: rec.keys.length, at: start, total: end - start, queued: now - start, input: inputAt === null ? 0 : inputAt - start, keypress: keypressAt === null ? 0 : keypressAt - start, beforeInput: beforeInputAt === null ? 0 : beforeInputAt - start, script: frame - start, ownTask: (firstTurn ?? frame) - start, layout: laidOut - frame, paint: end - laidOut, heavy, longestTask, ...counted });
      });
    });
  }, true);
`;

const PROBE_COUNT = "return window.__keyProbe ? window.__keyProbe.keys.length : -1";

// Waits until the key sent last is recorded (or half a second passed), then a frame more.
const AWAIT_KEY = `
  const [want, done] = [arguments[0], arguments[arguments.length - 1]];
  const until = performance.now() + 500;
  const check = () => {
    if (window.__keyProbe.keys.length >= want || performance.now() > until) requestAnimationFrame(() => setTimeout(done, 0));
    else setTimeout(check, 2);
  };
  check();`;

// Stage timings of the editor (plugin views, transaction, serialisation), read through its WebDriver hook.
const STAGES = "return window.__ravloEditorTrace ? window.__ravloEditorTrace.stages() : null";

async function focusEnd(driver, css = '[data-testid="markdown-editor"][data-ready="true"] .ProseMirror') {
  await driver.executeScript(`
    const el = document.querySelector(arguments[0]);
    el.focus();
    const last = el.lastElementChild || el;
    const range = document.createRange(); range.selectNodeContents(last); range.collapse(false);
    const sel = getSelection(); sel.removeAllRanges(); sel.addRange(range);
  `, css);
}

// Waits until no diagram near the visible area is still waiting to render.
const RICH_SETTLED = `
  const near = (el) => { const r = el.getBoundingClientRect(); return r.bottom > -600 && r.top < innerHeight + 600; };
  return ![...document.querySelectorAll('.mermaid-svg-container[data-editor-placeholder]')].some(near);`;

/** Runs `body` with the program showing the file in the editor, the caret at its end. */
async function withDocument(home, file, body) {
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await waitForHost(driver);
    await driver.wait(async () => driver.executeScript(`return !!document.querySelector('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror')`), 300000);
    await focusEnd(driver);
    return await body(driver);
  } finally {
    await stop();
  }
}

const TEXT = "the quick brown fox jumps over the lazy dog ";

/** Sends `count` keys one at a time, each after the frame of the one before and a short pause; answers the probe's records. */
async function typeMeasured(driver, count) {
  await driver.executeScript(INSTALL_PROBE);
  for (let i = 0; i < count; i++) {
    await driver.actions().sendKeys(TEXT[i % TEXT.length]).perform();
    await driver.executeAsyncScript(AWAIT_KEY, i + 1);
    await new Promise((r) => setTimeout(r, 15 + (i % 4) * 5));
  }
  return driver.executeScript("return window.__keyProbe.keys");
}

// Keys typed after the page sat idle: PAUSES rounds of a pause of PAUSE_MS
// (nothing sent to the page meanwhile), then PAUSE_KEYS keys sent as the
// steady ones are. The first key after each pause and the ones after it are
// summarised apart, beside the steady keys of the same document and window.
const PAUSES = 8;
const PAUSE_MS = 1000;
const PAUSE_KEYS = 3;

/** Answers the probe's records of the keys typed after pauses, each with its place after the pause (0 the first). */
async function typeAfterPauses(driver) {
  const first = await driver.executeScript(PROBE_COUNT);
  let sent = first;
  for (let round = 0; round < PAUSES; round++) {
    await new Promise((r) => setTimeout(r, PAUSE_MS));
    for (let i = 0; i < PAUSE_KEYS; i++) {
      await driver.actions().sendKeys(TEXT[(round * PAUSE_KEYS + i) % TEXT.length]).perform();
      await driver.executeAsyncScript(AWAIT_KEY, ++sent);
      await new Promise((r) => setTimeout(r, 15 + (i % 4) * 5));
    }
  }
  const keys = (await driver.executeScript("return window.__keyProbe.keys")).slice(first);
  // A key's place is read from the time since the key before it, so a key
  // whose frame came late (its record arriving after the next key's) keeps its place.
  let place = 0;
  return keys.map((k, i) => {
    place = i === 0 || k.at - keys[i - 1].at >= PAUSE_MS * 0.9 ? 0 : place + 1;
    return { ...k, place };
  });
}

function summarisePauses(keys) {
  const firsts = keys.filter((k) => k.place === 0);
  const later = keys.filter((k) => k.place > 0);
  const worst = (xs) => Math.max(...xs.map((k) => k.total));
  return {
    first: { ...stats(firsts.map((k) => k.total)), max: worst(firsts), script: stats(firsts.map((k) => k.script)), paint: stats(firsts.map((k) => k.paint)), longestTask: stats(firsts.map((k) => k.longestTask)) },
    later: { ...stats(later.map((k) => k.total)), max: worst(later) },
  };
}

function summarise(keys) {
  const attrs = {};
  for (const k of keys) for (const [name, n] of Object.entries(k.attrs)) attrs[name] = (attrs[name] ?? 0) + n / keys.length;
  return {
    ...stats(keys.map((k) => k.total)),
    script: stats(keys.map((k) => k.script)),
    ownTask: stats(keys.map((k) => k.ownTask)),
    layout: stats(keys.map((k) => k.layout)),
    paint: stats(keys.map((k) => k.paint)),
    queued: stats(keys.map((k) => k.queued)),
    input: stats(keys.map((k) => k.input)),
    keypress: stats(keys.map((k) => k.keypress)),
    beforeInput: stats(keys.map((k) => k.beforeInput)),
    rects: mean(keys.map((k) => k.rects)),
    styleTags: mean(keys.map((k) => k.styleTags)),
    attrs,
    slowest: [...keys].sort((a, b) => b.total - a.total).slice(0, 3),
  };
}

// The same content in a bare page: the editor's rendered blocks copied into
// one contenteditable element of an empty document (no script, no style
// sheet, no spell checking, as in the editor) in a frame that fills the same window, the program's own page
// hidden beneath it (its layout out of the way), the caret at its end.
async function bareBaseline(driver, html) {
  // The frame keeps its first, empty document (a frame's navigation is the
  // program's to refuse): it is written in place.
  const frame = await driver.executeScript(
    `for (const el of document.body.children) el.style.display = "none";
     const frame = document.createElement("iframe");
     frame.style.cssText = "position:fixed;inset:0;width:100vw;height:100vh;border:0;z-index:2147483647;display:block";
     document.body.appendChild(frame);
     const doc = frame.contentDocument;
     doc.open();
     doc.write('<!doctype html><html><body><div id="bare" contenteditable="true" spellcheck="false"></div></body></html>');
     doc.close();
     doc.getElementById("bare").innerHTML = arguments[0];
     return frame;`,
    html,
  );
  await driver.switchTo().frame(frame);
  await focusEnd(driver, "#bare");
  for (let i = 0; i < 30; i++) await driver.actions().sendKeys(TEXT[i % TEXT.length]).perform();
  await new Promise((r) => setTimeout(r, 500));
  const steady = summarise(await typeMeasured(driver, KEYS));
  return { ...steady, pauses: summarisePauses(await typeAfterPauses(driver)) };
}

function stageDelta(before, after) {
  const out = [];
  for (const [name, s] of Object.entries(after ?? {})) {
    const b = before?.[name] ?? { count: 0, totalMs: 0 };
    const n = s.count - b.count;
    if (n > 0) out.push({ name, n, total: s.totalMs - b.totalMs });
  }
  return out.sort((a, b) => b.total - a.total);
}

/**
 * Typing in the document: warm-up keys, then the measured ones; with
 * `baseline` the same window then shows the document's blocks in a bare
 * contenteditable page and the same keys are measured there.
 */
const typingLatency = (home, file, { settledScript = null, baseline = false } = {}) =>
  withDocument(home, file, async (driver) => {
    // Warm-up keys first (code paths compiled, lazy modules loaded), then the measured ones.
    for (let i = 0; i < 30; i++) await driver.actions().sendKeys(TEXT[i % TEXT.length]).perform();
    await new Promise((r) => setTimeout(r, 1000));
    // Blocks that came into view render first; the keys measure typing, not rendering.
    if (settledScript) {
      await driver.wait(async () => driver.executeScript(settledScript), 60000);
      await new Promise((r) => setTimeout(r, 1000));
    }
    const stagesBefore = await driver.executeScript(STAGES);
    const editor = summarise(await typeMeasured(driver, KEYS));
    editor.stages = stageDelta(stagesBefore, await driver.executeScript(STAGES));
    if (!baseline) return editor;
    editor.pauses = summarisePauses(await typeAfterPauses(driver));
    const html = await driver.executeScript(`return document.querySelector('.ProseMirror').innerHTML`);
    return { ...editor, bare: await bareBaseline(driver, html) };
  });

function printTyping(label, r) {
  const pad = (s) => s.padEnd(34);
  console.log(`${pad(`key to painted, ${label}:`)} p50 ${ms(r.median)}  p95 ${ms(r.p95)}  (n=${r.n})`);
  console.log(`${pad("  before the frame (script):")} p50 ${ms(r.script.median)}  p95 ${ms(r.script.p95)}  (of it queued before the first handler: p50 ${ms(r.queued.median)}; to keypress ${ms(r.keypress.median)}, beforeinput ${ms(r.beforeInput.median)}, input ${ms(r.input.median)}; the key's own task ends at p50 ${ms(r.ownTask.median)} p95 ${ms(r.ownTask.p95)})`);
  console.log(`${pad("  layout in the frame:")} p50 ${ms(r.layout.median)}  p95 ${ms(r.layout.p95)}`);
  console.log(`${pad("  rest of the frame (paint):")} p50 ${ms(r.paint.median)}  p95 ${ms(r.paint.p95)}`);
  const attrs = Object.entries(r.attrs).sort((a, b) => b[1] - a[1]).slice(0, 6).map(([k, v]) => `${k} ${v.toFixed(1)}`).join(", ");
  console.log(`${pad("  per key:")} getBoundingClientRect ${r.rects.toFixed(1)}, <style> changes ${r.styleTags.toFixed(1)}, attribute writes: ${attrs || "none"}`);
  const slow = r.slowest.map((k) => `key ${k.index + 1}: ${ms(k.total)} (queued ${ms(k.queued)}, to input ${ms(k.input)}, before the frame ${ms(k.script)}, paint ${ms(k.paint)}, longest page task ${ms(k.longestTask)}${k.heavy ? `; ${k.heavy}` : ""})`).join("; ");
  console.log(`${pad("  slowest keys:")} ${slow}`);
  if (r.stages?.length) {
    const top = r.stages.slice(0, 24).map((s) => `${s.name} ${(s.total / r.n).toFixed(2)}`).join(", ");
    console.log(`${pad("  editor stages, ms per key:")} ${top}`);
  }
  if (r.bare) {
    console.log(`${pad(`  bare contenteditable, same content:`)} p50 ${ms(r.bare.median)}  p95 ${ms(r.bare.p95)}  (before the frame p50 ${ms(r.bare.script.median)}, of it to keypress ${ms(r.bare.keypress.median)}, beforeinput ${ms(r.bare.beforeInput.median)}, input ${ms(r.bare.input.median)}; layout p50 ${ms(r.bare.layout.median)}; paint p50 ${ms(r.bare.paint.median)})`);
    console.log(`${pad("  ratio editor/bare:")} p50 ${(r.median / r.bare.median).toFixed(2)}x  p95 ${(r.p95 / r.bare.p95).toFixed(2)}x`);
  }
  if (r.pauses && r.bare?.pauses) {
    const [e, b] = [r.pauses, r.bare.pauses];
    const row = (x) => `first key p50 ${ms(x.first.median)} max ${ms(x.first.max)}; next ${PAUSE_KEYS - 1} p50 ${ms(x.later.median)} max ${ms(x.later.max)}`;
    console.log(`${pad(`  after ${PAUSES} pauses of ${PAUSE_MS / 1000} s:`)} ${row(e)}  (first key: before the frame p50 ${ms(e.first.script.median)}, paint p50 ${ms(e.first.paint.median)}, longest page task p50 ${ms(e.first.longestTask.median)})`);
    console.log(`${pad("  bare, after the same pauses:")} ${row(b)}`);
    console.log(`${pad("  first key after a pause:")} ${(e.first.median / r.median).toFixed(2)}x the editor's steady p50; editor/bare p50 ${(e.first.median / b.first.median).toFixed(2)}x, max ${(e.first.max / b.first.max).toFixed(2)}x`);
  }
}

// Records, in the page, the time from each typed character in the find field
// to the first frame after its query was searched and highlighted (the
// highlights change while the field's input is handled).
const INSTALL_FIND_PROBE = `
  window.__findLatency = [];
  const field = document.querySelector('[data-testid="find-query"]');
  field.addEventListener("keydown", (e) => {
    if (e.key.length !== 1 || e.ctrlKey || e.metaKey || e.altKey) return;
    const start = performance.now();
    field.addEventListener("input", () => {
      requestAnimationFrame(() => setTimeout(() => window.__findLatency.push(performance.now() - start), 0));
    }, { once: true });
  }, true);
`;

const findLatency = (home, file) =>
  withDocument(home, file, async (driver) => {
    await driver.actions().keyDown(Key.CONTROL).sendKeys("f").keyUp(Key.CONTROL).perform();
    await driver.wait(async () => driver.executeScript(`return document.activeElement?.getAttribute("data-testid") === "find-query"`), 10000);
    const words = ["consectetur", "tempor", "adipiscing", "eiusmod", "paragraph"];
    const typeWord = async (word) => {
      for (const ch of word) await driver.actions().sendKeys(ch).perform();
      await driver.actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).sendKeys(Key.BACK_SPACE).perform();
    };
    await typeWord("warm");
    await new Promise((r) => setTimeout(r, 500));
    await driver.executeScript(INSTALL_FIND_PROBE);
    for (let round = 0; round < 4; round++) for (const word of words) await typeWord(word);
    await new Promise((r) => setTimeout(r, 1000));
    return stats(await driver.executeScript("return window.__findLatency"));
  });

// From handing over a document to the first frame showing a rendered diagram and formula.
async function timeToFirstRender(env, driver, file) {
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__opened = null;
    window.__RAVLO_HOST__.listen("open-markdown-files", () => { window.__opened = performance.now(); }).then(() => done());
  `);
  const handed = spawnSync(programPath, [file], { env, timeout: 15000 });
  if (handed.status !== 0) throw new Error(`second start failed: ${handed.stderr}`);
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const check = () => {
       const diagram = document.querySelector('.ProseMirror section[data-editor="mermaid"] .mermaid-svg-container svg');
       const formula = document.querySelector('.ProseMirror [data-editor="math-block"] mjx-container svg');
       if (window.__opened !== null && diagram && formula) {
         requestAnimationFrame(() => setTimeout(() => done({
           ms: performance.now() - window.__opened,
           diagrams: document.querySelectorAll('.ProseMirror .mermaid-svg-container svg').length,
           formulas: document.querySelectorAll('.ProseMirror mjx-container').length,
         }), 0));
       } else setTimeout(check, 5);
     };
     check();`,
  );
}

/** Typing in an empty, a 5,000-paragraph and a 1 MB document (with images), each beside a bare contenteditable page. */
async function typingFigures(home) {
  const empty = join(home, "empty.md");
  const large = join(home, "large.md");
  const doc1m = join(home, "doc-1m.md");
  writeFileSync(empty, "");
  writeFileSync(large, paragraphs(5000));
  writeFileSync(join(home, "pixel.png"), PIXEL_PNG);
  const withImages = ofSizeWithImages(1024 * 1024);
  writeFileSync(doc1m, withImages.text);
  const docs = [
    ["empty", "empty document", empty, 20],
    ["5000", "5,000 paragraphs", large, 33],
    ["1mb", `1 MB, ${withImages.images} images`, doc1m, 33],
  ].filter(([key]) => ONLY_DOCS === null || ONLY_DOCS.includes(key));
  const results = {};
  for (const [key, label, file] of docs) {
    results[key] = await typingLatency(home, file, { baseline: true });
    printTyping(label, results[key]);
  }
  console.log(`targets: ${docs.map(([key, label, , target]) => `${label} p95 <= ${target} ms: ${results[key].p95 <= target ? "yes" : "no"}`).join("; ")}`);
  return results.empty ?? null;
}

/** Find as you type beside typing in the same documents. */
async function findFigures(home) {
  const doc30k = join(home, "doc-30k.md");
  const doc1mFind = join(home, "doc-1m-find.md");
  writeFileSync(doc30k, ofChars(30000));
  writeFileSync(doc1mFind, ofSize(1024 * 1024));
  const type30k = await typingLatency(home, doc30k);
  const find30k = await findLatency(home, doc30k);
  const type1m = await typingLatency(home, doc1mFind);
  const find1m = await findLatency(home, doc1mFind);
  console.log(`key to painted, 30,000 characters:       median ${ms(type30k.median)}  p95 ${ms(type30k.p95)}  (n=${type30k.n})`);
  console.log(`find key to highlight, 30,000 chars:     median ${ms(find30k.median)}  p95 ${ms(find30k.p95)}  (n=${find30k.n})`);
  console.log(`key to painted, 1 MB:                    median ${ms(type1m.median)}  p95 ${ms(type1m.p95)}  (n=${type1m.n})`);
  console.log(`find key to highlight, 1 MB:             median ${ms(find1m.median)}  p95 ${ms(find1m.p95)}  (n=${find1m.n})`);
  console.log(`ratio find/typing, 30,000 characters:    median ${(find30k.median / type30k.median).toFixed(2)}x  p95 ${(find30k.p95 / type30k.p95).toFixed(2)}x`);
  console.log(`ratio find/typing, 1 MB:                 median ${(find1m.median / type1m.median).toFixed(2)}x  p95 ${(find1m.p95 / type1m.p95).toFixed(2)}x`);
}

/** The first rendered screen of a document with 50 diagrams and 200 formulas, and typing in it. */
async function richFigures(home, small) {
  const empty = join(home, "empty.md");
  const rich = join(home, "rich.md");
  writeFileSync(empty, "");
  writeFileSync(rich, richDocument());
  const first = await startProgram({ home, args: [empty] });
  try {
    await waitForHost(first.driver);
    await first.driver.wait(async () => first.driver.executeScript(`return !!document.querySelector('[data-testid="markdown-editor"][data-ready="true"]')`), 60000);
    const r = await timeToFirstRender(first.env, first.driver, rich);
    console.log(`first render, 50 diagrams + 200 formulas: ${ms(r.ms)}  (rendered then: ${r.diagrams} diagrams, ${r.formulas} formulas)`);
  } finally {
    await first.stop();
  }
  const typingRich = await typingLatency(home, rich, { settledScript: RICH_SETTLED });
  printTyping("50 diagrams + 200 formulas", typingRich);
  if (small) console.log(`ratio rich/empty:                  p50 ${(typingRich.median / small.median).toFixed(2)}x  p95 ${(typingRich.p95 / small.p95).toFixed(2)}x`);
}

const home = makeHome();
try {
  if (MODE === "find") await findFigures(home);
  else if (MODE === "rich") await richFigures(home, null);
  else {
    const small = await typingFigures(home);
    if (MODE === "all") {
      await findFigures(home);
      await richFigures(home, small);
    }
  }
} finally {
  cleanup(home);
}
