// The rich-text editor in the real program, saving automatically: typed
// Markdown shortcuts reach the file as the expected Markdown, an edit of one
// paragraph of a README changes only that paragraph's lines, and a document
// nested past the depth limit keeps its deep part through an edit elsewhere.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { caretAtEnd, cleanup, makeHome, repoRoot, startProgram, waitForHost } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const EDITOR = By.css('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror');

// A user whose preferences say "save automatically": written by one start,
// read by the next (page storage outlives the program).
async function autoSaveHome() {
  const home = makeHome();
  const { driver, stop } = await startProgram({ home });
  try {
    await waitForHost(driver);
    await driver.executeScript(
      "localStorage.setItem('editor-preferences', JSON.stringify({ desktopSaveMode: 'auto' }))",
    );
  } finally {
    await stop();
  }
  return home;
}

async function openInEditor(home, file) {
  const program = await startProgram({ home, args: [file] });
  await waitForHost(program.driver);
  const editor = await program.driver.wait(until.elementLocated(EDITOR), 20000);
  return { ...program, editor };
}

// Puts the caret at the end of the element (a block of the editor) and focuses the editor.
async function waitForFile(driver, file, expected, timeout = 10000) {
  await driver
    .wait(async () => readFileSync(file, "utf8") === expected, timeout)
    .catch(() => assert.equal(readFileSync(file, "utf8"), expected));
}

test("a heading, a list and bold text typed as Markdown are saved as Markdown", async () => {
  const home = await autoSaveHome();
  const file = join(home, "new.md");
  writeFileSync(file, "");
  const { driver, stop, editor } = await openInEditor(home, file);
  try {
    await caretAtEnd(driver, editor);
    await editor.sendKeys("# Shopping", Key.ENTER, "- milk", Key.ENTER, "eggs", Key.ENTER, Key.ENTER, "buy **now** please");
    await driver.wait(until.elementLocated(By.css(".ProseMirror h1")), 5000);
    assert.equal(await driver.findElement(By.css(".ProseMirror strong")).getText(), "now");
    await waitForFile(driver, file, "# Shopping\n\n* milk\n* eggs\n\nbuy **now** please\n");
  } finally {
    await stop();
    cleanup(home);
  }
});

const README = `---
title: Sample project
tags: [docs, sample]
---

# Sample project

<p align="center">
  <img src="logo.png" width="120">
</p>

Intro with **bold**, a [link](https://example.com)  and \`code\`.

| Option | Default | Notes |
|:-------|:-------:|------:|
| alpha  | \`1\`     | first |
| beta   | \`2\`     | second|

<details>
<summary>More</summary>

Hidden text.

</details>

Edit this paragraph.

-   item one
-   item two

\`\`\`sh
npm install
\`\`\`
`;

test("editing one paragraph of a README changes only that paragraph's lines", async () => {
  const home = await autoSaveHome();
  const file = join(home, "README.md");
  writeFileSync(file, README);
  const { driver, stop } = await openInEditor(home, file);
  try {
    const paragraph = await driver.wait(until.elementLocated(By.xpath("//div[contains(@class,'ProseMirror')]/p[contains(., 'Edit this paragraph.')]")), 10000);
    await caretAtEnd(driver, paragraph);
    // Keys go to the focused editor, where the caret is.
    await driver.actions().sendKeys(" Now edited.").perform();
    // The body changed, so the front matter gains its `updated` date after its last key.
    const expected = README.replace("Edit this paragraph.\n", "Edit this paragraph. Now edited.\n");
    const stamped = () => readFileSync(file, "utf8").replace(/^updated: "\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"\n/m, "");
    await driver.wait(async () => stamped() === expected, 10000).catch(() => assert.equal(stamped(), expected));
    assert.match(readFileSync(file, "utf8"), /^tags: \[docs, sample\]\nupdated: "[^"]+"\n---\n/m);
    // The check after the write found nothing wrong: the text stays.
    await new Promise((r) => setTimeout(r, 2000));
    assert.equal(stamped(), expected);
    assert.deepEqual(await driver.findElements(By.css('[data-testid="editor-blocked"]')), []);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("a document nested past the depth limit opens readable, and an edit elsewhere leaves its deep part as it was", async () => {
  const home = await autoSaveHome();
  const file = join(home, "deep.md");
  // Nesting this deep once exhausted the parser; past the limit it is text.
  const deep = "> ".repeat(30000) + "deep\n";
  const text = "intro\n\n" + deep;
  writeFileSync(file, text);
  const { driver, stop, editor } = await openInEditor(home, file);
  try {
    await driver.wait(async () => (await editor.getText()).includes("deep"), 20000);
    assert.deepEqual(await driver.findElements(By.css('[data-testid="editor-blocked"]')), []);
    const intro = await editor.findElement(By.css("p"));
    await caretAtEnd(driver, intro);
    await editor.sendKeys(" typed");
    await editor.sendKeys(Key.chord(Key.CONTROL, "s"));
    await waitForFile(driver, file, "intro typed\n\n" + deep);
  } finally {
    await stop();
    cleanup(home);
  }
});
