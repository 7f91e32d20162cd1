// A long document in the real program: only the blocks near the view are
// drawn, yet what the user sees is never a gap, the caret's moves to the end
// and find's jumps land on drawn text, a selection across undrawn blocks
// takes all of them, and what is saved is the whole document.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { autoSaveHome, cleanup, READY_EDITOR, repoRoot, showPanel, startProgram, texts, waitForHost } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { Key, until } = require("selenium-webdriver");

const BLOCKS = 3000;
function longDocument() {
  const out = [];
  for (let i = 0; i < BLOCKS; i++) {
    if (i % 100 === 0) out.push(`## Section ${i / 100}`);
    else out.push(`Paragraph ${i}: some words to wrap ${"and more ".repeat(i % 13)}here.`);
  }
  return out.join("\n\n") + "\n";
}

// The top-level blocks drawn, and whether the editor's part of the view shows
// text at a row of points down its middle (a point on the box holding the
// room of a run of undrawn blocks is a gap).
const DRAWN = `
  const pm = document.querySelector('.ProseMirror');
  const drawn = [...pm.children].filter((c) => !c.hasAttribute('data-block-placeholder'));
  const box = pm.getBoundingClientRect();
  let scroller = pm.parentElement;
  while (scroller && !(/(auto|scroll)/.test(getComputedStyle(scroller).overflowY) && scroller.scrollHeight > scroller.clientHeight)) scroller = scroller.parentElement;
  scroller ??= document.scrollingElement;
  const view = scroller === document.scrollingElement ? { top: 0, bottom: innerHeight } : scroller.getBoundingClientRect();
  const gaps = [];
  const rooms = [...pm.querySelectorAll('[data-block-placeholder]')].map((p) => p.getBoundingClientRect()).filter((r) => r.height > 0);
  for (let y = Math.max(view.top, box.top) + 60; y < Math.min(view.bottom, box.bottom) - 60; y += 80) {
    if (rooms.some((r) => y >= r.top && y < r.bottom)) gaps.push(Math.round(y));
  }
  return { drawn: drawn.length, gaps, scrollHeight: scroller.scrollHeight, clientHeight: scroller.clientHeight };`;

const SCROLL_TO = `
  const pm = document.querySelector('.ProseMirror');
  let scroller = pm.parentElement;
  while (scroller && !(/(auto|scroll)/.test(getComputedStyle(scroller).overflowY) && scroller.scrollHeight > scroller.clientHeight)) scroller = scroller.parentElement;
  scroller ??= document.scrollingElement;
  scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) * arguments[0];`;

const frames = (driver) =>
  driver.executeAsyncScript("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()))");

function inView(driver, css) {
  return driver.executeScript(
    `const el = document.querySelector(arguments[0]); if (!el) return false;
     const r = el.getBoundingClientRect(); return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight;`,
    css,
  );
}

test("a long document draws only the blocks near the view, and every view of it shows text", async () => {
  const home = await autoSaveHome();
  const file = join(home, "long.md");
  const text = longDocument();
  writeFileSync(file, text);
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await waitForHost(driver);
    const editor = await driver.wait(until.elementLocated(READY_EDITOR), 60000);
    await frames(driver);
    const first = await driver.executeScript(DRAWN);
    assert.ok(first.drawn < 400, `drawn at the top: ${first.drawn} of ${BLOCKS}`);
    assert.deepEqual(first.gaps, []);
    assert.ok(first.scrollHeight > first.clientHeight * 20, "the undrawn blocks keep their room");
    for (const at of [0.25, 0.5, 0.9, 0.1]) {
      await driver.executeScript(SCROLL_TO, at);
      await frames(driver);
      const seen = await driver.executeScript(DRAWN);
      assert.deepEqual(seen.gaps, [], `gaps at ${at} of the document`);
      assert.ok(seen.drawn < 400, `drawn at ${at}: ${seen.drawn}`);
    }

    // The outline follows the reading place through undrawn headings, and a jump to one far off shows it.
    assert.ok(await showPanel(driver, '[data-testid="outline-panel"]', texts("layout", "sider.tabs.outline")), "the outline shows");
    const ACTIVE = "return document.querySelector('.outline-panel__item--active')?.textContent.trim() ?? null";
    await driver.executeScript(SCROLL_TO, 0.5);
    await frames(driver);
    // The section of the block at the reading line (the outline's: a margin
    // of 24 px below the app's header and the toolbar), read from its own
    // text: its heading may lie above the drawn blocks.
    const heading = await driver.executeScript(`
      const header = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--app-header-h')) || 0;
      const line = header + (document.querySelector('.toolbar')?.getBoundingClientRect().height ?? 0) + 24;
      const blocks = [...document.querySelector('.ProseMirror').children].filter(
        (b) => b.getClientRects().length && !b.hasAttribute('data-block-placeholder'),
      );
      const block = blocks.filter((b) => b.getBoundingClientRect().top <= line).at(-1);
      if (!block) return null;
      if (block.tagName === 'H2') return block.textContent;
      const n = /^Paragraph (\\d+):/.exec(block.textContent);
      return n ? 'Section ' + Math.floor(Number(n[1]) / 100) : null`);
    await driver.wait(async () => (await driver.executeScript(ACTIVE)) === heading, 5000).catch(() => {});
    assert.ok(heading, "a drawn block at the reading line");
    assert.equal(await driver.executeScript(ACTIVE), heading);
    await driver.executeScript(
      "[...document.querySelectorAll('.outline-panel__item')].find((i) => i.textContent.trim() === 'Section 3').click()",
    );
    await driver.wait(
      () =>
        driver.executeScript(
          "const h = [...document.querySelectorAll('.ProseMirror > h2')].find((e) => e.textContent === 'Section 3'); const r = h?.getBoundingClientRect(); return !!r && r.height > 0 && r.top >= 0 && r.top < innerHeight / 2",
        ),
      10000,
      "the heading jumped to is at the top of the view",
    );

    // Ctrl+End puts the caret in the last paragraph, which is on screen; typing there is saved with the rest.
    await editor.sendKeys(Key.chord(Key.CONTROL, Key.END));
    await frames(driver);
    const last = `Paragraph ${BLOCKS - 1}:`;
    assert.equal(
      await driver.executeScript(
        `const sel = getSelection(); const block = sel.anchorNode && (sel.anchorNode.nodeType === 1 ? sel.anchorNode : sel.anchorNode.parentElement).closest('.ProseMirror > *');
         return block ? block.textContent.slice(0, arguments[0].length) : null`,
        last,
      ),
      last,
    );
    await editor.sendKeys(" typed at the end");
    await driver.wait(async () => readFileSync(file, "utf8").endsWith(" typed at the end\n"), 15000);
    assert.equal(readFileSync(file, "utf8"), text.replace(/\n$/, " typed at the end\n"));

    // Find jumps to a match far up the document and shows it.
    await editor.sendKeys(Key.chord(Key.CONTROL, "f"));
    const query = await driver.wait(until.elementLocated({ css: '[data-testid="find-query"]' }), 10000);
    await query.sendKeys("Paragraph 1234:");
    await query.sendKeys(Key.ENTER);
    await driver.wait(() => inView(driver, ".find-match-current"), 10000);
    assert.equal(await driver.executeScript("return document.querySelector('.find-match-current').textContent"), "Paragraph 1234:");
    await query.sendKeys(Key.ESCAPE);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("a selection of the whole long document takes its undrawn blocks too", async () => {
  const home = await autoSaveHome();
  const file = join(home, "long.md");
  writeFileSync(file, longDocument());
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await waitForHost(driver);
    const editor = await driver.wait(until.elementLocated(READY_EDITOR), 60000);
    await driver.executeScript(SCROLL_TO, 0.5);
    await frames(driver);
    await editor.click();
    await editor.sendKeys(Key.chord(Key.CONTROL, "a"));
    await editor.sendKeys("only this");
    await driver
      .wait(async () => readFileSync(file, "utf8") === "only this\n", 15000)
      .catch(() => assert.equal(readFileSync(file, "utf8").slice(0, 300), "only this\n"));
    assert.equal((await driver.executeScript(DRAWN)).drawn, 1);
  } finally {
    await stop();
    cleanup(home);
  }
});
