// Documents of the kinds found in real READMEs, through the three ways a
// document first reaches the screen: a first start given the file (the
// built-in copy of the frame with the file's first screen, then the
// editor), a later start (the stored copy of the last frame, then the
// editor), and an open in the running program (its preview, then the
// editable document). Each time, what was shown first must be what the
// editor shows once it has taken over: the same blocks, the same markup,
// in the same place.
import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, readFileSync, writeFileSync } from "node:fs";
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import {
  cleanup,
  makeHome,
  programPath,
  READY_EDITOR,
  repoRoot,
  startProgram,
} from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { until } = require("selenium-webdriver");

const FIXTURES = join(import.meta.dirname, "fixtures", "realDocuments");

// The top-level blocks of an element: tag, box (rounded), text and markup.
const BLOCKS_OF = `
  const el = document.querySelector(arguments[0]);
  if (!el) return null;
  return [...el.children].map((b) => {
    const r = b.getBoundingClientRect();
    return { tag: b.tagName, box: [r.left, r.top, r.width, r.height].map(Math.round), text: b.textContent, html: b.outerHTML };
  });`;
const COPY_DOC = "#light-frame .ravlo-light-doc";
const EDITOR_DOC = '[data-testid="markdown-editor"][data-ready="true"] .ProseMirror';

/** The copy's blocks once it shows the document (null when no copy with blocks came). */
async function copyBlocks(driver) {
  // The last copy shown before the editor takes over: a copy from the file's
  // plain first lines can be followed by one with the rest of its first screen.
  let last = null;
  for (const deadline = Date.now() + 20000; Date.now() < deadline; ) {
    try {
      const blocks = await driver.executeScript(BLOCKS_OF, COPY_DOC);
      if (blocks?.length) last = blocks;
      const frameUp = await driver.executeScript(
        "return !!document.querySelector('[data-testid=\"app-root\"]') && !document.getElementById('light-frame')",
      );
      if (frameUp) return last;
    } catch {
      /* the page is still loading */
    }
  }
  return last;
}

/** The editor's blocks once it has taken over from the copy and settled. */
async function editorBlocks(driver) {
  await driver.wait(until.elementLocated(READY_EDITOR), 20000);
  await driver.wait(
    () => driver.executeScript("return !document.getElementById('light-frame')"),
    20000,
  );
  await driver.sleep(300);
  return driver.executeScript(BLOCKS_OF, EDITOR_DOC);
}

/** Every block the copy showed is the editor's block at its place: same tag and text, and a box within 2 px. */
function assertSameBlocks(shown, editor, what, { markup }) {
  for (const [i, block] of shown.entries()) {
    const own = editor[i];
    assert.ok(own, `${what}: block ${i} (${block.tag}) is not in the editor`);
    assert.equal(own.tag, block.tag, `${what}: block ${i}`);
    assert.equal(own.text, block.text, `${what}: block ${i}'s text`);
    if (markup) assert.equal(own.html, block.html, `${what}: block ${i}'s markup`);
    for (const k of [0, 1, 2, 3])
      assert.ok(
        Math.abs(own.box[k] - block.box[k]) <= 2,
        `${what}: block ${i} (${block.tag}) moved from ${block.box} to ${own.box}`,
      );
  }
}

const CASES = [
  {
    name: "a README with CRLF line ends, a quote of code, a divider and bare addresses",
    file: "quoteAndAddresses.md",
    // Up to the code block, whose view the copy does not draw.
    firstScreen: 7,
  },
  {
    name: "a README in Chinese with a heading below the fourth level",
    file: "deepHeadings.md",
    // Up to the fifth-level heading, whose rules the copy does not carry.
    firstScreen: 4,
  },
];

for (const { name, file, firstScreen } of CASES) {
  test(`${name}: the copies at a first and a later start show the editor's own blocks in place`, async () => {
    const home = makeHome();
    const path = join(home, file);
    copyFileSync(join(FIXTURES, file), path);
    try {
      const first = await startProgram({ home, args: [path] });
      try {
        const shown = await copyBlocks(first.driver);
        assert.ok(shown, "the first start showed no copy with the file's first screen");
        assert.equal(shown.length, firstScreen, JSON.stringify(shown.map((b) => b.tag)));
        assertSameBlocks(shown, await editorBlocks(first.driver), "first start", { markup: true });
        // The copy the later start shows is taken once the page is idle after
        // the document showed; the engine writes page storage a moment after.
        await first.driver.sleep(3000);
      } finally {
        await first.stop();
      }
      const later = await startProgram({ home, args: [path] });
      try {
        const shown = await copyBlocks(later.driver);
        assert.ok(shown, "the later start showed no stored copy with the document");
        assertSameBlocks(shown, await editorBlocks(later.driver), "later start", { markup: false });
      } finally {
        await later.stop();
      }
    } finally {
      cleanup(home);
    }
  });
}

// Notes each frame's first blocks of the editor (tag, top, text) while a
// handed file opens, from its first text shown to its last change.
const WATCH_OPEN = `
  const watch = (window.__openWatch = { before: document.querySelector('[data-testid="markdown-editor"]')?.dataset.docId, frames: [], stop: false });
  const note = () => {
    const el = document.querySelector('[data-testid="markdown-editor"]');
    const doc = el?.querySelector(".ProseMirror");
    if (doc && el.dataset.docId !== watch.before) {
      const blocks = [...doc.children].slice(0, 30).map((b) => [b.tagName, Math.round(b.getBoundingClientRect().top), b.textContent]);
      const last = watch.frames[watch.frames.length - 1];
      if (JSON.stringify(last?.blocks) !== JSON.stringify(blocks)) watch.frames.push({ ready: el.dataset.ready === "true", blocks });
    }
    if (!watch.stop) requestAnimationFrame(note);
  };
  requestAnimationFrame(note);`;

test("a long README opened in the running program: its preview is the editable document's top, and keys typed as soon as it shows land in the editor once", async () => {
  const home = makeHome();
  const start = join(home, "Start.md");
  writeFileSync(start, "# Start\n\nA first document.\n");
  const long = join(home, "LONG.md");
  const fixture = readFileSync(join(FIXTURES, "quoteAndAddresses.md"), "utf8");
  // Long enough to be shown from a preview of its top before its whole parse.
  writeFileSync(
    long,
    fixture.replace("```\r\ncode\r\n```\r\n", "") +
      Array.from({ length: 400 }, (_, i) => `Paragraph ${i} with https://example.com/${i} and **strong** words.\r\n\r\n`).join(""),
  );
  const { driver, stop, env } = await startProgram({ home, args: [start] });
  try {
    await driver.wait(until.elementLocated(READY_EDITOR), 20000);
    await driver.executeScript(WATCH_OPEN);
    const second = spawn(programPath, [long], { env, stdio: "ignore" });
    const exited = new Promise((r) => second.once("exit", r));
    await driver.wait(
      () => driver.executeScript("return window.__openWatch.frames.some((f) => f.blocks[0]?.[2] === 'Installation')"),
      20000,
    );
    await driver.actions().sendKeys("QJX").perform();
    await driver.wait(
      () => driver.executeScript("const w = window.__openWatch; return w.frames.length > 0 && w.frames[w.frames.length - 1].ready"),
      30000,
    );
    await driver.sleep(1000);
    const { frames } = await driver.executeScript("window.__openWatch.stop = true; return window.__openWatch");
    await exited;
    const final = frames[frames.length - 1].blocks;
    // The keys are compared apart: they came in between.
    const strip = (text) => text.replace(/[QJX]/g, "");
    const from = frames.findIndex((f) => strip(f.blocks[0]?.[2] ?? "") === "Installation");
    assert.ok(frames[from] && !frames[from].ready, "the text showed only once it was editable: no preview to compare");
    for (const { blocks } of frames.slice(from, -1))
      // A frame's last block may be one the rest of the text continues.
      for (const [i, [tag, top, text]] of blocks.slice(0, -1).entries()) {
        assert.equal(final[i]?.[0], tag, `block ${i} was a ${tag} before the whole document came`);
        assert.equal(strip(final[i][2]), strip(text), `block ${i}'s text changed at the hand-over`);
        assert.ok(Math.abs(final[i][1] - top) <= 2, `block ${i} moved from ${top} to ${final[i][1]}`);
      }
    const text = await driver.findElement(READY_EDITOR).getText();
    assert.equal(text.split("QJX").length - 1, 1, "the keys typed as the text showed are not in the editor once");
    assert.match(text, /Paragraph 399 with/);
  } finally {
    await stop();
    cleanup(home);
  }
});

// Notes, each frame, the top of every block of the editable document and
// the state of each image's float, until stopped.
const WATCH_BLOCK_TOPS = `
  const watch = (window.__topsWatch = { frames: [], stop: false });
  const note = () => {
    const doc = document.querySelector('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror');
    if (doc && doc.textContent.includes("Last line")) {
      const tops = [...doc.children].map((b) => Math.round(b.getBoundingClientRect().top));
      const states = [...document.querySelectorAll(".image-plugin-state")].map((s) => (s.hidden ? "idle" : s.dataset.state));
      const last = watch.frames[watch.frames.length - 1];
      if (JSON.stringify(last) !== JSON.stringify({ tops, states })) watch.frames.push({ tops, states });
    }
    if (!watch.stop) requestAnimationFrame(note);
  };
  note();`;

test("images that fail to load hold one box from their first frame: nothing below them moves when the load fails", async () => {
  // The pictures' server answers each request with a failure after a while,
  // so that the images are seen loading before they fail.
  const server = createServer((_, res) => setTimeout(() => res.writeHead(404).end(), 1500));
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const at = `http://127.0.0.1:${server.address().port}`;
  const home = makeHome();
  const path = join(home, "Badges.md");
  writeFileSync(
    path,
    [
      "# Badges",
      // A linked picture alone in its paragraph (a README's badge), one with
      // a width of its own, and one among words.
      `[![build](${at}/build.svg)](https://example.com/ci)`,
      `![wide](${at}/wide.png#w=50%25)`,
      `Words ![badge](${at}/badge.svg#w=90px) and more words.`,
      "Last line",
      "",
    ].join("\n\n"),
  );
  const { driver, stop } = await startProgram({ home, args: [path] });
  try {
    for (const deadline = Date.now() + 20000; Date.now() < deadline; )
      try {
        await driver.executeScript(WATCH_BLOCK_TOPS);
        break;
      } catch {
        /* the page is still loading */
      }
    await driver.wait(
      () =>
        driver.executeScript(
          "const f = window.__topsWatch.frames; const s = f[f.length - 1]?.states; return s?.length === 3 && s.every((x) => x === 'error')",
        ),
      20000,
    );
    await driver.sleep(300);
    const { frames } = await driver.executeScript("window.__topsWatch.stop = true; return window.__topsWatch");
    assert.ok(
      frames.some(({ states }) => states.includes("pending")),
      "the images were not seen loading",
    );
    const final = frames[frames.length - 1];
    for (const { tops, states } of frames)
      assert.deepEqual(tops, final.tops, `the blocks stood at ${tops} with the images ${states}, and at ${final.tops} once they had failed`);
  } finally {
    await stop();
    cleanup(home);
    server.close();
  }
});
