// Blocks put in from the keyboard or pasted in the real program: the cursor
// ends in a text position after the new block, so the next keys or pastes
// never replace the block that follows; and Space on a selected diagram opens its editor
// instead of deleting it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { autoSaveHome, caretAtEnd, cleanup, openInEditor, pastePng, pngOf, repoRoot } from "./harness.mjs";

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

test("two pictures pasted after a paragraph that an image follows are both kept, before the image and the paragraph after it", async () => {
  const home = await autoSaveHome();
  const folder = join(home, "notes");
  mkdirSync(folder);
  // Three pictures of their own sizes: the one in the document and the two pasted.
  writeFileSync(join(folder, "pic.png"), pngOf(1, 1, 1, Buffer.from([0, 128])));
  const first = pngOf(2, 1, 1, Buffer.from([0, 10, 20]));
  const second = pngOf(1, 2, 1, Buffer.from([0, 30, 0, 40]));
  const file = join(folder, "paste.md");
  writeFileSync(file, "Intro text.\n\n![pic](pic.png)\n\nAfter.\n");
  const { driver, stop, editor } = await openInEditor(home, file);
  try {
    await caretAtEnd(driver, await editor.findElement(By.css("p")));
    await editor.sendKeys(Key.ENTER);
    const images = () => driver.executeScript("return arguments[0].querySelectorAll('img').length", editor);
    await pastePng(driver, editor, first);
    await driver.wait(async () => (await images()) === 2, 10000);
    await pastePng(driver, editor, second);
    await waitForFile(driver, file, (text) => (text.match(/\(assets\//g) ?? []).length === 2, "both pasted pictures reach the file");
    const text = readFileSync(file, "utf8");
    // A pasted picture is stored under assets by the hash of its bytes.
    const stored = (png) => `![image](assets/${createHash("sha256").update(png).digest("hex").slice(0, 24)}.png)`;
    assert.deepEqual(
      text.split("\n").filter((line) => line !== ""),
      ["Intro text.", stored(first), stored(second), "![pic](pic.png)", "After."],
      `both pictures, in the order pasted, between the paragraph and the image:\n${text}`,
    );
    assert.ok(text.endsWith("\n\n![pic](pic.png)\n\nAfter.\n"), `the image and the paragraph after it are as they were:\n${text}`);
  } finally {
    await stop();
    cleanup(home);
  }
});
