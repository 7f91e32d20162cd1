// The editor's features in the real program: a table inserted from the
// toolbar, widened from its column handle, typed into and saved reaches the
// file as the expected Markdown; the formula and diagram buttons insert their
// blocks; Ctrl+F opens the find bar and Escape closes
// it; a right click in the editor shows the editor's own context menu.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { cleanup, clickWhenStill, makeHome, repoRoot, startProgram, waitForHost } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const EDITOR = By.css('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror');

async function openInEditor(file) {
  const home = makeHome();
  const program = await startProgram({ home, args: [file(home)] });
  await waitForHost(program.driver);
  const editor = await program.driver.wait(until.elementLocated(EDITOR), 20000);
  return { ...program, home, editor };
}

/** Puts the caret at the end of the editor's last block and focuses it. */
async function caretAtEnd(driver, editor) {
  await driver.executeScript(
    `const el = arguments[0]; el.focus();
     const last = el.lastElementChild || el;
     const range = document.createRange(); range.selectNodeContents(last); range.collapse(false);
     const sel = getSelection(); sel.removeAllRanges(); sel.addRange(range);`,
    editor,
  );
}

test("a table inserted from the toolbar, given a column and typed into is saved as Markdown", async () => {
  let file;
  const { driver, stop, home, editor } = await openInEditor((h) => {
    file = join(h, "table.md");
    writeFileSync(file, "Prices\n");
    return file;
  });
  try {
    await caretAtEnd(driver, editor);
    await driver.findElement(By.css('[data-toolbar-item="table"]')).click();
    await driver.wait(until.elementLocated(By.css(".ProseMirror table th")), 5000);
    await driver.actions().sendKeys("Item").perform();

    // The handles follow the cell holding the cursor; the column menu, at its
    // handle, adds a column to its right.
    const colHandle = await driver.wait(until.elementLocated(By.css('[data-table-handle="col"]')), 5000);
    await clickWhenStill(driver, colHandle);
    // A busy machine paints the menu's first frames slowly.
    const addRight = await driver.wait(until.elementLocated(By.css('.ant-dropdown-menu-item[data-menu-id$="-insertColRight"]')), 15000);
    await driver.wait(until.elementIsVisible(addRight), 15000);
    const gaps = await driver.executeScript(
      `const m = arguments[0].closest('.ant-dropdown').getBoundingClientRect(), h = arguments[1].getBoundingClientRect();
       return [Math.max(0, m.left - h.right, h.left - m.right), Math.max(0, m.top - h.bottom, h.top - m.bottom)];`,
      addRight,
      colHandle,
    );
    assert.ok(gaps.every((gap) => gap < 40), `the menu stands ${gaps} px away from its handle`);
    await clickWhenStill(driver, addRight);
    await driver.wait(async () => (await driver.findElements(By.css(".ProseMirror table tr:first-child th"))).length === 4, 5000);

    // Into the new column's header, then down into the body.
    await driver.actions().sendKeys(Key.TAB, "Price", Key.TAB, Key.TAB, Key.TAB, "tea", Key.TAB, "3").perform();
    await driver.actions().keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
    const expected = [
      "Prices",
      "",
      "| Item | Price |   |   |",
      "| ---- | ----- | - | - |",
      "| tea  | 3     |   |   |",
      "|      |       |   |   |",
      "",
    ].join("\n");
    await driver.wait(async () => readFileSync(file, "utf8") === expected, 10000).catch(() => assert.equal(readFileSync(file, "utf8"), expected));
  } finally {
    await stop();
    cleanup(home);
  }
});

test("the toolbar's formula and diagram buttons insert their blocks, saved as Markdown", async () => {
  let file;
  const { driver, stop, home, editor } = await openInEditor((h) => {
    file = join(h, "blocks.md");
    writeFileSync(file, "Notes\n");
    return file;
  });
  try {
    await caretAtEnd(driver, editor);
    await driver.wait(until.elementLocated(By.css('[data-toolbar-item="formula"]')), 5000).click();
    await driver.wait(until.elementLocated(By.css('.ProseMirror [data-editor="math-block"]')), 5000);
    await driver.findElement(By.css('[data-toolbar-item="mermaid"]')).click();
    await driver.wait(until.elementLocated(By.css('.ProseMirror [data-editor="mermaid"]')), 5000);
    await driver.actions().keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
    const saved = () => readFileSync(file, "utf8");
    await driver.wait(async () => saved().includes("```mermaid"), 10000).catch(() => undefined);
    assert.match(saved(), /^Notes\n\n\$\$\n\$\$\n\n```mermaid\n[^]*\n```\n$/);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("Ctrl+F opens the find bar with the focus in its field, and Escape closes it", async () => {
  const { driver, stop, home, editor } = await openInEditor((h) => {
    const file = join(h, "find.md");
    writeFileSync(file, "one needle, two needles\n");
    return file;
  });
  try {
    await caretAtEnd(driver, editor);
    await driver.actions().keyDown(Key.CONTROL).sendKeys("f").keyUp(Key.CONTROL).perform();
    await driver.wait(until.elementLocated(By.css('[data-testid="find-replace"] input[data-testid="find-query"]')), 5000);
    await driver.wait(async () => (await driver.switchTo().activeElement().getAttribute("data-testid")) === "find-query", 5000);
    await driver.actions().sendKeys("needle").perform();
    await driver.wait(async () => (await driver.findElements(By.css(".ProseMirror .find-match"))).length === 2, 5000);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await driver.wait(async () => (await driver.findElements(By.css('[data-testid="find-replace"]'))).length === 0, 5000);
    assert.equal((await driver.findElements(By.css(".ProseMirror .find-match"))).length, 0);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("a right click in the editor shows the editor's context menu, not the browser's", async () => {
  const { driver, stop, home, editor } = await openInEditor((h) => {
    const file = join(h, "menu.md");
    writeFileSync(file, "Some words to click on.\n");
    return file;
  });
  try {
    await caretAtEnd(driver, editor);
    const paragraph = await driver.findElement(By.css(".ProseMirror p"));
    await driver.actions().contextClick(paragraph).perform();
    const menu = await driver.wait(until.elementLocated(By.css(".editor-context-menu .ant-dropdown-menu")), 15000);
    await driver.wait(until.elementIsVisible(menu), 15000);
    const keys = await driver.executeScript(
      "return [...document.querySelectorAll('.editor-context-menu .ant-dropdown-menu > li[data-menu-id]')].map((li) => li.getAttribute('data-menu-id').replace(/^.*-(?=[^-]+$)/, ''))",
    );
    assert.ok(keys.includes("selectAll"), `menu entries: ${keys}`);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await driver.wait(async () => !(await menu.isDisplayed().catch(() => false)), 5000);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("in a long document the caret stays in view while typing at its end, and find brings a far match into view", async () => {
  const lines = [];
  for (let i = 0; i < 3000; i++) lines.push(i === 1500 ? `Paragraph ${i} holds the zebrafinch word.` : `Paragraph ${i}: lorem **ipsum** dolor sit amet, consectetur adipiscing elit.`);
  const { driver, stop, home, editor } = await openInEditor((h) => {
    const file = join(h, "long.md");
    writeFileSync(file, lines.join("\n\n") + "\n");
    return file;
  });
  // Whether an element's (or the caret's) box lies within the window's visible part.
  const inView = (script) =>
    driver.executeScript(
      `const r = (${script})();
       return !!r && r.height > 0 && r.top >= 0 && r.bottom <= innerHeight;`,
    );
  try {
    await editor.click();
    await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
    await driver.actions().sendKeys(Key.ENTER, "tail words").perform();
    await driver.wait(async () => (await editor.getText()).includes("tail words"), 5000);
    await driver.wait(
      () => inView(`() => { const el = [...document.querySelectorAll(".ProseMirror > p")].find((p) => p.textContent === "tail words"); return el && el.getBoundingClientRect(); }`),
      5000,
      "the typed paragraph at the end is not in view",
    );
    await driver.wait(() => inView(`() => { const s = getSelection(); return s.rangeCount ? s.getRangeAt(0).getClientRects()[0] : null; }`), 5000, "the caret is not in view");

    await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.HOME).keyUp(Key.CONTROL).perform();
    await driver.actions().keyDown(Key.CONTROL).sendKeys("f").keyUp(Key.CONTROL).perform();
    await driver.wait(async () => (await driver.switchTo().activeElement().getAttribute("data-testid")) === "find-query", 5000);
    await driver.actions().sendKeys("zebrafinch", Key.ENTER).perform();
    await driver.wait(() => inView(`() => document.querySelector(".ProseMirror .find-match-current")?.getBoundingClientRect()`), 5000, "the far match is not in view");
    assert.match(await driver.executeScript(`return document.querySelector(".ProseMirror .find-match-current").parentElement.textContent`), /^Paragraph 1500 /);
  } finally {
    await stop();
    cleanup(home);
  }
});
