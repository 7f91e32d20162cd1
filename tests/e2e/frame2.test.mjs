// The application frame's menus and status bar in the real program: closing
// a tab with unsaved text asks, and each answer does what it says on disk;
// the status bar's counts follow typing and its save state saves; a menu
// item runs its action (Clear, which Undo takes back).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { isDeepStrictEqual } from "node:util";
import { chooseFromMenu, cleanup, clickWhenStill, invoke, makeHome, programPath, repoRoot, startFrame, typeAtEnd } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const EDITOR = '[data-testid="markdown-editor"][data-ready="true"] .ProseMirror';
// The page's own tabs: the stored copy of the frame, taken at an idle moment,
// is matched against a copy of the frame in a hidden holder beside #root.
const TABS = "body > #root .editor-stage__header [role='tab']";
const DIALOG = ".ant-modal";

async function editorText(driver) {
  return driver.executeScript("return document.querySelector(arguments[0])?.innerText?.trim() ?? null", EDITOR);
}

async function tabCount(driver) {
  return driver.executeScript("return document.querySelectorAll(arguments[0]).length", TABS);
}

function secondStart(env, file) {
  const run = spawnSync(programPath, [file], { env, timeout: 15000 });
  assert.equal(run.status, 0, String(run.stderr));
}

/** The close question's buttons, left to right: cancel, don't save, save. */
const ANSWERS = { cancel: 0, discard: 1, save: 2 };

async function answerCloseQuestion(driver, answer) {
  // A question answered before may stay hidden in the document: the one shown is answered.
  const dialog = await driver.wait(async () => {
    for (const candidate of await driver.findElements(By.css(DIALOG))) {
      if (await candidate.isDisplayed().catch(() => false)) return candidate;
    }
    return false;
  }, 15000, "the close question does not show");
  const buttons = await dialog.findElements(By.css(".ant-modal-footer button"));
  assert.equal(buttons.length, 3);
  await clickWhenStill(driver, buttons[ANSWERS[answer]]);
}

async function dialogGone(driver) {
  await driver.wait(async () => driver.executeScript("return [...document.querySelectorAll(arguments[0])].every((m) => m.offsetParent === null)", DIALOG), 10000);
}

/** The status bar's three counts, read off their texts. */
const counts = (driver) =>
  driver.executeScript(
    "return Object.fromEntries([...document.querySelectorAll('[data-testid=\"status-counts\"] [data-count]')].map((e) => [e.dataset.count, Number(e.textContent.match(/[\\d,]+$/)[0].replace(/,/g, ''))]))",
  );
const countsAre = async (driver, expected) => isDeepStrictEqual(await counts(driver), expected);

test("closing a tab with unsaved text asks; cancel keeps it, don't save leaves the file, save writes it", async () => {
  const home = makeHome();
  const file = join(home, "alpha.md");
  writeFileSync(file, "alpha\n");
  const program = await startFrame({ home, args: [file] });
  const { driver, env } = program;
  try {
    await driver.wait(async () => (await editorText(driver)) === "alpha", 15000);
    await typeAtEnd(driver, await driver.findElement(By.css(EDITOR)), "not kept");

    await chooseFromMenu(driver, ["file", "close-document"]);
    await answerCloseQuestion(driver, "cancel");
    await dialogGone(driver);
    assert.equal(await tabCount(driver), 1);
    assert.equal(await editorText(driver), "alpha\n\nnot kept");
    assert.equal(readFileSync(file, "utf8"), "alpha\n");

    await chooseFromMenu(driver, ["file", "close-document"]);
    await answerCloseQuestion(driver, "discard");
    await driver.wait(async () => (await tabCount(driver)) === 0, 10000);
    assert.equal(readFileSync(file, "utf8"), "alpha\n");
    // The typed text leaves the recovery file too; opened again, the document shows the file.
    await driver.wait(async () => !JSON.stringify((await invoke(driver, "read_draft_mirror")).value).includes("not kept"), 10000);
    secondStart(env, file);
    await driver.wait(async () => (await editorText(driver)) === "alpha", 15000);

    await typeAtEnd(driver, await driver.findElement(By.css(EDITOR)), "kept");
    await chooseFromMenu(driver, ["file", "close-document"]);
    await answerCloseQuestion(driver, "save");
    await driver.wait(async () => (await tabCount(driver)) === 0, 10000);
    await driver.wait(() => readFileSync(file, "utf8") === "alpha\n\nkept\n", 10000);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

// Reopened at once, the document shows the file: the discarded text has left
// the recovery file, from which an opening document restores its draft.
test("reopening a file right after Don't save shows the file, not the discarded text", async () => {
  const home = makeHome();
  const file = join(home, "again.md");
  writeFileSync(file, "again\n");
  const program = await startFrame({ home, args: [file] });
  const { driver, env } = program;
  try {
    await driver.wait(async () => (await editorText(driver)) === "again", 15000);
    await typeAtEnd(driver, await driver.findElement(By.css(EDITOR)), "discarded");
    await chooseFromMenu(driver, ["file", "close-document"]);
    await answerCloseQuestion(driver, "discard");
    await driver.wait(async () => (await tabCount(driver)) === 0, 10000);
    secondStart(env, file);
    await driver.wait(async () => (await tabCount(driver)) === 1, 15000);
    await driver.wait(async () => (await editorText(driver)) !== null, 15000);
    assert.equal(await editorText(driver), "again");
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("the status bar's counts follow typing, and its unsaved mark saves the file", async () => {
  const home = makeHome();
  const file = join(home, "counts.md");
  writeFileSync(file, "Hello world\n");
  const program = await startFrame({ home, args: [file] });
  const { driver } = program;
  try {
    await driver.wait(async () => (await editorText(driver)) === "Hello world", 15000);
    await driver.wait(() => countsAre(driver, { words: 2, chineseChars: 0, chars: 11 }), 10000);
    const editor = await driver.findElement(By.css(EDITOR));
    // A word starting the next paragraph is a word of its own.
    await typeAtEnd(driver, editor, "ab");
    await driver.wait(() => countsAre(driver, { words: 3, chineseChars: 0, chars: 13 }), 10000);
    // Typing on inside the paragraph is counted as well.
    await editor.sendKeys(" x");
    await driver.wait(() => countsAre(driver, { words: 4, chineseChars: 0, chars: 15 }), 10000);
    await typeAtEnd(driver, editor, "你好");
    await driver.wait(() => countsAre(driver, { words: 6, chineseChars: 2, chars: 17 }), 10000);

    const unsaved = await driver.wait(until.elementLocated(By.css('.status-bar__save[data-save-state="unsaved"]')), 10000);
    await unsaved.click();
    await driver.wait(() => readFileSync(file, "utf8") === "Hello world\n\nab x\n\n你好\n", 10000);
    await driver.wait(async () => (await driver.findElements(By.css(".status-bar__save"))).length === 0, 10000);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("Edit > Clear empties the document as one step that Undo takes back", async () => {
  const home = makeHome();
  const file = join(home, "clear.md");
  writeFileSync(file, "keep me\n");
  const program = await startFrame({ home, args: [file] });
  const { driver } = program;
  try {
    await driver.wait(async () => (await editorText(driver)) === "keep me", 15000);
    await typeAtEnd(driver, await driver.findElement(By.css(EDITOR)), "and me");
    await chooseFromMenu(driver, ["edit", "clear"]);
    await driver.wait(async () => (await editorText(driver)) === "", 10000);
    await driver.actions().keyDown(Key.CONTROL).sendKeys("z").keyUp(Key.CONTROL).perform();
    await driver.wait(async () => (await editorText(driver)) === "keep me\n\nand me", 10000);
    // Nothing of it reached the file: manual saving writes only when asked.
    assert.equal(readFileSync(file, "utf8"), "keep me\n");
  } finally {
    await program.stop();
    cleanup(home);
  }
});
