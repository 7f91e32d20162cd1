// What an edit in the real program writes, saving automatically: typing in
// a paragraph written over three lines changes one line of the file; editing
// a document whose footnote definitions end it leaves them there unchanged;
// deleting the first of three footnotes renumbers the others and leaves no
// definition behind; a long document with mixed line endings is saved again
// after its first save.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { autoSaveHome, cleanup, openInEditor, repoRoot } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The editor's top-level paragraph holding the text.
const paragraph = (driver, text) =>
  driver.wait(until.elementLocated(By.xpath(`//div[contains(@class,'ProseMirror')]/p[contains(., '${text}')]`)), 30000);

// Focuses the editor with the caret at the end of the element (or right after it with `after`).
async function caretAt(driver, element, after = false) {
  await driver.executeScript(
    `const el = arguments[0]; el.closest('.ProseMirror').focus();
     const range = document.createRange();
     if (arguments[1]) range.setStartAfter(el); else { range.selectNodeContents(el); range.collapse(false); }
     range.collapse(true);
     const sel = getSelection(); sel.removeAllRanges(); sel.addRange(range);`,
    element,
    after,
  );
}

async function typeAtEndOf(driver, text, ...keys) {
  await caretAt(driver, await paragraph(driver, text));
  await driver.actions().sendKeys(...keys).perform();
}

async function fileBecomes(driver, file, expected, timeout = 15000) {
  await driver.wait(async () => readFileSync(file, "utf8") === expected, timeout).catch(() => assert.equal(readFileSync(file, "utf8"), expected));
}

let mixed = "# Long\n\n";
for (let i = 0; mixed.length < 1_000_000; i++) {
  const eol = i % 13 === 0 ? "\r\n" : "\n";
  mixed += `Paragraph ${i} has a few words in it.${eol}Its second line.${eol}${eol}`;
}
mixed += "Last paragraph.\n";

const cases = [
  {
    name: "a word typed in a paragraph written over three lines changes exactly that line",
    text: "# Notes\n\nFirst line of a wrapped\nparagraph that goes on\nfor three lines.\n\nAfter.\n",
    async act(driver, file) {
      await typeAtEndOf(driver, "for three lines.", " Now");
      await fileBecomes(driver, file, "# Notes\n\nFirst line of a wrapped\nparagraph that goes on\nfor three lines. Now\n\nAfter.\n");
    },
  },
  {
    name: "editing and adding paragraphs of a document whose footnote definition ends it leaves the definition where it was",
    text: "# Notes\n\nA claim[^1] here.\n\nEdit this one.\n\n[^1]: The *source*.\n",
    async act(driver, file) {
      await typeAtEndOf(driver, "Edit this one.", " Now", Key.ENTER, "Added.");
      await fileBecomes(driver, file, "# Notes\n\nA claim[^1] here.\n\nEdit this one. Now\n\nAdded.\n\n[^1]: The *source*.\n");
    },
  },
  {
    name: "deleting the first of three footnotes renumbers the others and removes its definition",
    text: "A[^1] one.\n\nB[^2] two.\n\nC[^3] three.\n\n[^1]: First.\n[^2]: Second.\n[^3]: Third.\n",
    async act(driver, file) {
      const first = await (await paragraph(driver, "one.")).findElement(By.css("sup[data-editor=footnote-sup]"));
      await caretAt(driver, first, true);
      await driver.actions().sendKeys(Key.BACK_SPACE).perform();
      await fileBecomes(driver, file, "A one.\n\nB[^1] two.\n\nC[^2] three.\n\n[^1]: Second.\n[^2]: Third.\n");
      const shown = await driver.executeScript("return [...document.querySelectorAll('.ProseMirror sup[data-editor=footnote-sup]')].map((s) => s.textContent)");
      assert.deepEqual(shown, ["[1]", "[2]"]);
    },
  },
  {
    name: "a long document with mixed line endings is saved again after its first save",
    text: mixed,
    async act(driver, file) {
      await typeAtEndOf(driver, "Last paragraph.", " First");
      await driver.wait(async () => readFileSync(file, "utf8").includes("Last paragraph. First"), 20000);
      // The lines not edited keep their line ends.
      const head = mixed.slice(0, -"Last paragraph.\n".length);
      assert.equal(readFileSync(file, "utf8").slice(0, head.length), head);
      // Past the check that follows a write.
      await sleep(3000);
      assert.deepEqual(await driver.findElements(By.css('[data-testid="editor-blocked"]')), []);
      await typeAtEndOf(driver, "Last paragraph. First", " Second");
      await driver.actions().keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
      await driver.wait(async () => readFileSync(file, "utf8").includes("Last paragraph. First Second"), 20000);
    },
  },
];

let home;
before(async () => {
  home = await autoSaveHome();
});
after(() => cleanup(home));

cases.forEach(({ name, text, act }, i) => {
  test(name, async () => {
    const file = join(home, `doc${i}.md`);
    writeFileSync(file, text);
    const { driver, stop } = await openInEditor(home, file);
    try {
      await act(driver, file);
    } finally {
      await stop();
    }
  });
});
