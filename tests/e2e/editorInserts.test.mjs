// Blocks put in from the keyboard in the real program: the cursor ends in a
// text position after the new block, so the next keys never replace the
// block that follows; and Space on a selected diagram opens its editor
// instead of deleting it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { autoSaveHome, caretAtEnd, cleanup, openInEditor, repoRoot } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const DOC = "Alpha\n\n```mermaid\ngraph LR\n  X --> Y\n```\n";

const waitForFile = (driver, file, check, what) =>
  driver.wait(async () => check(readFileSync(file, "utf8")), 15000).catch(() => assert.fail(`${what}:\n${readFileSync(file, "utf8")}`));

test("text typed after a diagram put in before another diagram goes between them, and both diagrams stay", async () => {
  const home = await autoSaveHome();
  const file = join(home, "inserts.md");
  writeFileSync(file, DOC);
  const { driver, stop, editor } = await openInEditor(home, file);
  try {
    await caretAtEnd(driver, await editor.findElement(By.css("p")));
    await editor.sendKeys(Key.chord(Key.CONTROL, Key.SHIFT, Key.ALT, "d"));
    // The new diagram and the paragraph the cursor went to stand between Alpha and the old diagram.
    await driver.wait(async () => (await driver.executeScript("return arguments[0].children.length", editor)) >= 4, 10000);
    await editor.sendKeys("typed");
    await editor.sendKeys(Key.chord(Key.CONTROL, "s"));
    await waitForFile(driver, file, (text) => text.includes("typed"), "the typed text reaches the file");
    const text = readFileSync(file, "utf8");
    assert.ok(text.includes("X --> Y"), `the diagram that followed is kept:\n${text}`);
    assert.equal((text.match(/```mermaid/g) ?? []).length, 2, `both diagrams are there:\n${text}`);
    assert.ok(text.indexOf("typed") < text.indexOf("X --> Y"), `the text stands before the diagram that followed:\n${text}`);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("Space on a selected diagram opens its editor and deletes nothing", async () => {
  const home = await autoSaveHome();
  const file = join(home, "space.md");
  writeFileSync(file, DOC);
  const { driver, stop, editor } = await openInEditor(home, file);
  try {
    // Selecting the block as a click does: the editor keeps the focus.
    await driver.executeScript(
      `const pm = arguments[0]; pm.focus();
       const block = pm.children[1];
       block.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0 }));`,
      editor,
    );
    await driver.wait(async () => driver.executeScript("return document.activeElement === arguments[0]", editor), 10000);
    await new Promise((r) => setTimeout(r, 300));
    await editor.sendKeys(Key.SPACE);
    await driver.wait(until.elementLocated(By.css(".mermaid-edit-panel")), 10000);
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(readFileSync(file, "utf8"), DOC, "the document is as it was");
  } finally {
    await stop();
    cleanup(home);
  }
});
