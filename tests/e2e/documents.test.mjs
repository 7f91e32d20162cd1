// Documents in the real program: typed text survives a crash through the
// draft mirror and is offered back at the next start, a change made outside
// while the file is open asks what to do, Ctrl+S replaces the file
// atomically with what was typed, and keys typed while a long document
// loads are typed into it once it is in.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { cleanup, clickWhenStill, handOver, invoke, makeHome, programPids, repoRoot, startProgram, waitForHost, typeAtEnd as typeAtEndOf } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const EDITOR = By.css('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror');

// Every language's text of a documents message, read from the page's sources,
// so the check holds whatever language the page picked.
function documentsTexts(key) {
  const dir = join(repoRoot, "web/src/i18n/locales");
  return readdirSync(dir).map((lang) => {
    const source = readFileSync(join(dir, lang, "documents.ts"), "utf8");
    const m = new RegExp(`"${key}":\\s*"((?:[^"\\\\]|\\\\.)*)"`).exec(source);
    assert.ok(m, `${lang} has documents:${key}`);
    return JSON.parse(`"${m[1]}"`);
  });
}

// The text the editor shows (its rendering, not the Markdown).
async function shownText(driver) {
  return driver.executeScript("return document.querySelector('[data-testid=\"markdown-editor\"][data-ready=\"true\"] .ProseMirror')?.innerText ?? null");
}

async function waitForShown(driver, expected, timeout = 15000) {
  await driver.wait(async () => (await shownText(driver))?.trim() === expected, timeout);
}

async function startWithFile(home, file, shown) {
  const program = await startProgram({ home, args: [file] });
  await waitForHost(program.driver);
  await program.driver.wait(until.elementLocated(EDITOR), 15000);
  await waitForShown(program.driver, shown);
  return program;
}

const typeAtEnd = async (driver, keys) => typeAtEndOf(driver, await driver.findElement(EDITOR), keys);

async function mirrorEntries(driver) {
  const answer = await invoke(driver, "read_draft_mirror");
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return answer.value ?? [];
}

async function killHard(home) {
  const pids = programPids(home);
  assert.equal(pids.length, 1, `one program process for ${home}, found ${pids}`);
  process.kill(pids[0], "SIGKILL");
  for (let i = 0; i < 100 && programPids(home).length > 0; i++) await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(programPids(home), []);
}

/** Kills the program hard and starts it again for the same user. */
async function crashAndRestart(home, program) {
  await killHard(home);
  await program.stop();
  const next = await startProgram({ home });
  await waitForHost(next.driver);
  return next;
}

test("typed text survives a crash and is offered back at the next start", async () => {
  const home = makeHome();
  const file = join(home, "notes.md");
  const saved = "# Notes\n\nsaved line\n";
  writeFileSync(file, saved);
  const words = "typed before the crash, 中文 and ünï";
  let first = await startWithFile(home, file, "Notes\n\nsaved line");
  let second = null;
  try {
    await typeAtEnd(first.driver, words);
    const typed = `${saved}\n${words}\n`;
    // The mirror gets the text within its schedule, without any save.
    await first.driver.wait(async () => (await mirrorEntries(first.driver)).some((e) => e.content === typed), 10000);
    second = await crashAndRestart(home, first);
    first = null;
    assert.equal(readFileSync(file, "utf8"), saved);
    const { driver } = second;
    const offered = await driver.wait(until.elementLocated(By.css('[data-testid="recovered-drafts"] li')), 15000);
    assert.equal((await driver.findElements(By.css('[data-testid="recovered-drafts"] li'))).length, 1);
    // The boot splash lies over the page until the frame has painted.
    await driver.wait(async () => driver.executeScript("return !document.getElementById('boot-splash')"), 10000);
    await offered.findElement(By.css('[data-action="restore"]')).click();
    await driver.wait(until.elementLocated(EDITOR), 10000);
    await waitForShown(driver, `Notes\n\nsaved line\n\n${words}`);
    assert.deepEqual(await driver.findElements(By.css('[data-testid="recovered-drafts"]')), []);
    // Restoring brings the text back; only a save writes it.
    assert.equal(readFileSync(file, "utf8"), saved);
  } finally {
    await first?.stop();
    await second?.stop();
    cleanup(home);
  }
});

test("text typed just before a crash of a long document is mirrored within moments of the last key", async () => {
  const home = makeHome();
  const file = join(home, "long.md");
  // Long enough that writing its Markdown takes longer than a frame, which
  // makes the editor wait for a longer pause in typing before it writes.
  const body = Array.from({ length: 4000 }, (_, i) => `Paragraph ${i} with **some** words and \`code\` in it.`).join("\n\n");
  const saved = `# Long\n\n${body}\n`;
  writeFileSync(file, saved);
  let first = await startProgram({ home, args: [file] });
  let second = null;
  try {
    await waitForHost(first.driver);
    await first.driver.wait(until.elementLocated(EDITOR), 60000);
    // A first key lets the editor measure how long its writes take.
    await typeAtEnd(first.driver, "w");
    await new Promise((r) => setTimeout(r, 3000));
    await first.driver.findElement(EDITOR).sendKeys(" last words");
    // The keys may still be queued for a busy page when the call returns: the
    // moments count from the last key the editor has taken.
    await first.driver.wait(
      async () => (await first.driver.executeScript("return arguments[0].lastElementChild?.textContent", await first.driver.findElement(EDITOR))) === "w last words",
      15000,
    );
    await new Promise((r) => setTimeout(r, 400));
    second = await crashAndRestart(home, first);
    first = null;
    assert.equal(readFileSync(file, "utf8"), saved);
    const { driver } = second;
    const entries = await mirrorEntries(driver);
    assert.equal(entries.length, 1);
    assert.ok(entries[0].content.endsWith("\n\nw last words\n"), JSON.stringify(entries[0].content.slice(-40)));
    await driver.wait(until.elementLocated(By.css('[data-testid="recovered-drafts"] li')), 15000);
  } finally {
    await first?.stop();
    await second?.stop();
    cleanup(home);
  }
});

test("a change made outside while the file is open asks what to do", async () => {
  const home = makeHome();
  const file = join(home, "watched.md");
  writeFileSync(file, "as opened\n");
  const program = await startWithFile(home, file, "as opened");
  const { driver } = program;
  try {
    const outside = "changed by another program, and longer\n";
    writeFileSync(file, outside);
    // The dialog that shows with the question: another dialog of the page may
    // stand hidden in the document meanwhile.
    const expected = documentsTexts("externalChanged");
    const title = await driver.wait(async () => {
      for (const candidate of await driver.findElements(By.css(".ant-modal .ant-modal-title"))) {
        if (expected.includes(await candidate.getText().catch(() => ""))) return candidate;
      }
      return false;
    }, 25000, "no dialog asks about the outside change");
    // The primary answer reloads the file's text.
    const reload = await title.findElement(By.xpath("./ancestor::*[contains(concat(' ', normalize-space(@class), ' '), ' ant-modal ')]//*[contains(@class,'ant-modal-footer')]//button[contains(@class,'ant-btn-primary')]"));
    await clickWhenStill(driver, reload);
    await waitForShown(driver, outside.trim());
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("a save after an outside rewrite of the same size does not write over it", async () => {
  const home = makeHome();
  const file = join(home, "kept.md");
  writeFileSync(file, "first version\n");
  const program = await startWithFile(home, file, "first version");
  const { driver } = program;
  try {
    const editor = await typeAtEnd(driver, "ours");
    await editor.sendKeys(Key.chord(Key.CONTROL, "s"));
    const saved = "first version\n\nours\n";
    await driver.wait(async () => readFileSync(file, "utf8") === saved, 10000);
    // Another program rewrites the file in place: same file, same size.
    const theirs = "FIRST VERSION\n\nOURS\n";
    writeFileSync(file, theirs);
    await editor.sendKeys("!", Key.chord(Key.CONTROL, "s"));
    await new Promise((r) => setTimeout(r, 3000));
    assert.equal(readFileSync(file, "utf8"), theirs);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("Ctrl+S replaces the file atomically with the typed text", async () => {
  const home = makeHome();
  const file = join(home, "saved.md");
  writeFileSync(file, "first version\n");
  const inodeBefore = statSync(file).ino;
  const program = await startWithFile(home, file, "first version");
  const { driver } = program;
  try {
    const editor = await typeAtEnd(driver, "second line, typed");
    const typed = "first version\n\nsecond line, typed\n";
    await editor.sendKeys(Key.chord(Key.CONTROL, "s"));
    await driver.wait(async () => readFileSync(file, "utf8") === typed, 10000);
    // Written beside and renamed over the old file, which leaves nothing behind.
    assert.notEqual(statSync(file).ino, inodeBefore);
    assert.deepEqual(readdirSync(home).filter((n) => n.startsWith(".ravlo-md-")), []);
    // The saved text is no draft any more.
    await driver.wait(async () => (await mirrorEntries(driver)).length === 0, 10000);
    assert.equal(await driver.findElements(By.css(".editor-tabs__mark")).then((l) => l.length), 0);
    // The next save sends only the change: the file still comes out whole,
    // characters outside the basic plane included.
    const inodeBetween = statSync(file).ino;
    // The driver cannot type characters outside the basic plane: the page's
    // own text input takes them, as a paste or an input method gives them.
    await driver.executeScript(`document.execCommand("insertText", false, " é中😀 and on")`);
    await editor.sendKeys(Key.chord(Key.CONTROL, "s"));
    const again = "first version\n\nsecond line, typed é中😀 and on\n";
    await driver.wait(async () => readFileSync(file, "utf8") === again, 10000, "the second save is not on disk");
    assert.notEqual(statSync(file).ino, inodeBetween);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("keys typed while a long document loads are typed into it once it is in, saved with it and undone as one change", async () => {
  const home = makeHome();
  const first = join(home, "first.md");
  const long = join(home, "long.md");
  writeFileSync(first, "first\n");
  // Long enough that its load takes seconds, its top shown meanwhile.
  const text =
    "Long start here\n\n" +
    Array.from({ length: 12000 }, (_, i) => `Paragraph ${i} with **some** *inline* marks, \`code\` and more words to fill it.`).join("\n\n") +
    "\n";
  writeFileSync(long, text);
  const program = await startWithFile(home, first, "first");
  const { driver } = program;
  const top = () =>
    driver.executeScript(
      "const el = document.querySelector('[data-testid=\"markdown-editor\"]'); return { ready: el?.getAttribute('data-ready') === 'true', top: el?.querySelector('.ProseMirror')?.firstElementChild?.textContent ?? null };",
    );
  try {
    handOver(program.env, long);
    await driver.wait(async () => (await top()).top === "Long start here", 20000);
    assert.equal((await top()).ready, false, "the document is still loading");
    await driver.actions().sendKeys("Typed ").perform();
    assert.equal((await top()).ready, false, "the keys were typed while it loaded");
    await driver.wait(async () => {
      const now = await top();
      return now.ready && now.top === "Typed Long start here";
    }, 30000);
    // Unsaved, and saved as the whole text with the keys.
    await driver.wait(async () => (await driver.findElements(By.css(".editor-tabs__mark"))).length > 0, 10000);
    const editor = await driver.findElement(EDITOR);
    await editor.sendKeys(Key.chord(Key.CONTROL, "s"));
    await driver.wait(async () => readFileSync(long, "utf8") === "Typed " + text, 15000);
    // One change: undoing it gives back the text as it was opened.
    await editor.sendKeys(Key.chord(Key.CONTROL, "z"));
    await driver.wait(async () => (await top()).top === "Long start here", 10000);
    await editor.sendKeys(Key.chord(Key.CONTROL, "s"));
    await driver.wait(async () => readFileSync(long, "utf8") === text, 15000);
  } finally {
    await program.stop();
    cleanup(home);
  }
});
