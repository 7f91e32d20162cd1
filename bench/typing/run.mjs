// Typing benchmark in the real program (WebKitGTK through WebDriver, under
// Xvfb): the time from a key event to the next painted frame while typing
// into an empty document and into a generated 5,000-paragraph one (median and
// 95th percentile, and their ratio), the time from handing the program a
// 200 KB and a 1 MB document to the first editable frame, for a document
// with 50 diagrams and 200 formulas the time to its first rendered screen
// (blocks further down render as they come near) and the typing latency in
// it beside the empty document, and find as you type in a 30,000-character
// and a 1 MB document (key in the find field to the painted highlight)
// beside typing in the same documents.
//
// Run (after ./scripts/build.sh):
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/typing/run.mjs [keys] [find]
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";
import { cleanup, makeHome, programPath, repoRoot, startProgram, waitForHost } from "../../tests/e2e/harness.mjs";

const require = createRequire(join(repoRoot, "web/package.json"));
const { Key } = require("selenium-webdriver");

const KEYS = Number(process.argv[2] ?? 300);
// "find" as the second argument measures only find as you type and typing in the same documents.
const ONLY_FIND = process.argv[3] === "find";
const FRAME_MS = 16;

function paragraphs(count) {
  const words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split(" ");
  const out = [];
  for (let i = 0; i < count; i++) {
    const w = (k) => words[(i * 7 + k) % words.length];
    out.push(`Paragraph ${i}: ${w(0)} **${w(1)}** ${w(2)} *${w(3)}* ${w(4)} \`${w(5)}\` ${w(6)} ${w(7)} ${w(8)} ${w(9)}.`);
  }
  return out.join("\n\n") + "\n";
}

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

// Records, in the page, the time from each key press to the frame after it.
const INSTALL_PROBE = `
  window.__keyLatency = [];
  window.addEventListener("keydown", (e) => {
    const start = performance.now();
    requestAnimationFrame(() => setTimeout(() => window.__keyLatency.push(performance.now() - start), 0));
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

// Waits until no diagram near the visible area is still waiting to render.
const RICH_SETTLED = `
  const near = (el) => { const r = el.getBoundingClientRect(); return r.bottom > -600 && r.top < innerHeight + 600; };
  return ![...document.querySelectorAll('.mermaid-svg-container[data-editor-placeholder]')].some(near);`;

/** Runs `body` with the program showing the file in the editor, the caret at its end. */
async function withDocument(home, file, body) {
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await waitForHost(driver);
    await driver.wait(async () => driver.executeScript(`return !!document.querySelector('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror')`), 60000);
    await focusEnd(driver);
    return await body(driver);
  } finally {
    await stop();
  }
}

const typingLatency = (home, file, settledScript = null) =>
  withDocument(home, file, async (driver) => {
    const text = "the quick brown fox jumps over the lazy dog ";
    // Warm-up keys first (code paths compiled, lazy modules loaded), then the measured ones.
    for (let i = 0; i < 30; i++) await driver.actions().sendKeys(text[i % text.length]).perform();
    await new Promise((r) => setTimeout(r, 1000));
    // Blocks that came into view render first; the keys measure typing, not rendering.
    if (settledScript) {
      await driver.wait(async () => driver.executeScript(settledScript), 60000);
      await new Promise((r) => setTimeout(r, 1000));
    }
    await driver.executeScript(INSTALL_PROBE);
    for (let i = 0; i < KEYS; i++) await driver.actions().sendKeys(text[i % text.length]).perform();
    await new Promise((r) => setTimeout(r, 500));
    return stats(await driver.executeScript("return window.__keyLatency"));
  });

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

async function timeToEditable(home, env, driver, file) {
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__opened = null;
    window.__RAVLO_HOST__.listen("open-markdown-files", () => { window.__opened = performance.now(); }).then(() => done());
  `);
  const before = await driver.executeScript(`return document.querySelector('[data-testid="markdown-editor"]')?.getAttribute('data-doc-id') ?? null`);
  const handed = spawnSync(programPath, [file], { env, timeout: 15000 });
  if (handed.status !== 0) throw new Error(`second start failed: ${handed.stderr}`);
  return driver.executeAsyncScript(
    `const [before, done] = [arguments[0], arguments[arguments.length - 1]];
     const check = () => {
       const el = document.querySelector('[data-testid="markdown-editor"]');
       if (window.__opened !== null && el && el.getAttribute('data-ready') === 'true' && el.getAttribute('data-doc-id') !== before) {
         requestAnimationFrame(() => setTimeout(() => done(performance.now() - window.__opened), 0));
       } else setTimeout(check, 5);
     };
     check();`,
    before,
  );
}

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

/** Typing in an empty and a 5,000-paragraph document, and the time to open 200 KB and 1 MB. */
async function otherFigures(home) {
  const empty = join(home, "empty.md");
  const large = join(home, "large.md");
  writeFileSync(empty, "");
  writeFileSync(large, paragraphs(5000));
  const small = await typingLatency(home, empty);
  const big = await typingLatency(home, large);
  console.log(`key to next frame, empty document:       median ${ms(small.median)}  p95 ${ms(small.p95)}  (n=${small.n})`);
  console.log(`key to next frame, 5,000 paragraphs:     median ${ms(big.median)}  p95 ${ms(big.p95)}  (n=${big.n})`);
  console.log(`ratio large/empty:                       median ${(big.median / small.median).toFixed(2)}x  p95 ${(big.p95 / small.p95).toFixed(2)}x`);
  console.log(`p95 within one frame (${FRAME_MS} ms):            ${big.p95 <= FRAME_MS ? "yes" : "no"}`);

  const doc200 = join(home, "doc-200k.md");
  const doc1m = join(home, "doc-1m.md");
  writeFileSync(doc200, ofSize(200 * 1024));
  writeFileSync(doc1m, ofSize(1024 * 1024));
  const { driver, stop, env } = await startProgram({ home, args: [empty] });
  try {
    await waitForHost(driver);
    await driver.wait(async () => driver.executeScript(`return !!document.querySelector('[data-testid="markdown-editor"][data-ready="true"]')`), 60000);
    const t200 = await timeToEditable(home, env, driver, doc200);
    const t1m = await timeToEditable(home, env, driver, doc1m);
    console.log(`open to first editable frame, 200 KB:    ${ms(t200)}`);
    console.log(`open to first editable frame, 1 MB:      ${ms(t1m)}`);
    console.log(`ratio 1 MB/200 KB:                       ${(t1m / t200).toFixed(2)}x`);
  } finally {
    await stop();
  }

  const rich = join(home, "rich.md");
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
  const typingRich = await typingLatency(home, rich, RICH_SETTLED);
  console.log(`key to next frame, 50 diagrams + 200 formulas: median ${ms(typingRich.median)}  p95 ${ms(typingRich.p95)}  (n=${typingRich.n})`);
  console.log(`ratio rich/empty:                        median ${(typingRich.median / small.median).toFixed(2)}x  p95 ${(typingRich.p95 / small.p95).toFixed(2)}x`);
}

const home = makeHome();
try {
  const doc30k = join(home, "doc-30k.md");
  const doc1mFind = join(home, "doc-1m-find.md");
  writeFileSync(doc30k, ofChars(30000));
  writeFileSync(doc1mFind, ofSize(1024 * 1024));
  const type30k = await typingLatency(home, doc30k);
  const find30k = await findLatency(home, doc30k);
  const type1m = await typingLatency(home, doc1mFind);
  const find1m = await findLatency(home, doc1mFind);
  console.log(`key to next frame, 30,000 characters:   median ${ms(type30k.median)}  p95 ${ms(type30k.p95)}  (n=${type30k.n})`);
  console.log(`find key to highlight, 30,000 chars:     median ${ms(find30k.median)}  p95 ${ms(find30k.p95)}  (n=${find30k.n})`);
  console.log(`key to next frame, 1 MB:                 median ${ms(type1m.median)}  p95 ${ms(type1m.p95)}  (n=${type1m.n})`);
  console.log(`find key to highlight, 1 MB:             median ${ms(find1m.median)}  p95 ${ms(find1m.p95)}  (n=${find1m.n})`);
  console.log(`ratio find/typing, 30,000 characters:    median ${(find30k.median / type30k.median).toFixed(2)}x  p95 ${(find30k.p95 / type30k.p95).toFixed(2)}x`);
  console.log(`ratio find/typing, 1 MB:                 median ${(find1m.median / type1m.median).toFixed(2)}x  p95 ${(find1m.p95 / type1m.p95).toFixed(2)}x`);

  if (!ONLY_FIND) await otherFigures(home);
} finally {
  cleanup(home);
}
