// What a save and an export write, in the real program: a save through a
// symbolic link reaches the file it leads to and keeps the link, a file
// keeps its mode, a read-only file is not replaced; saving and the draft
// mirror go on while WeChat calls hang on a silent server; a PDF export never
// writes through a link at its destination.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, lstatSync, mkdirSync, readFileSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { cleanup, handOver, invoke, makeHome, READY_EDITOR, repoRoot, startProgram, typeAtEnd, waitForHost } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { Key, until } = require("selenium-webdriver");

const shownText = (driver) => driver.executeScript("return document.querySelector('[data-testid=\"markdown-editor\"][data-ready=\"true\"] .ProseMirror')?.innerText?.trim() ?? null");

async function showFile(driver, shown) {
  await driver.wait(until.elementLocated(READY_EDITOR), 20000);
  await driver.wait(async () => (await shownText(driver)) === shown, 15000, `the editor shows "${shown}"`);
  return driver.findElement(READY_EDITOR);
}

const saveState = (driver) => driver.executeScript("return document.querySelector('[data-save-state]')?.dataset.saveState ?? null");

async function mirrorTexts(driver) {
  const answer = await invoke(driver, "read_draft_mirror");
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return (answer.value ?? []).map((e) => e.content);
}

test("a save writes through a link, keeps the file's mode and leaves a read-only file alone", async () => {
  const home = makeHome();
  mkdirSync(join(home, "real"));
  mkdirSync(join(home, "docs"));
  const real = join(home, "real/notes.md");
  writeFileSync(real, "real text\n");
  chmodSync(real, 0o600);
  const link = join(home, "docs/link.md");
  symlinkSync(real, link);
  const locked = join(home, "docs/locked.md");
  writeFileSync(locked, "locked text\n");
  chmodSync(locked, 0o444);
  const program = await startProgram({ home, args: [link] });
  const { driver } = program;
  try {
    await waitForHost(driver);
    let editor = await showFile(driver, "real text");
    await typeAtEnd(driver, editor, "through the link");
    await editor.sendKeys(Key.chord(Key.CONTROL, "s"));
    await driver.wait(() => readFileSync(real, "utf8").includes("through the link"), 10000, "the linked file gets the text");
    assert.ok(lstatSync(link).isSymbolicLink(), "the link stays a link");
    assert.equal(statSync(real).mode & 0o777, 0o600);

    // Read-only by its mode (root could write it): the save fails, says so,
    // and the text stays a draft.
    handOver(program.env, locked);
    editor = await showFile(driver, "locked text");
    await typeAtEnd(driver, editor, "not to be written");
    await editor.sendKeys(Key.chord(Key.CONTROL, "s"));
    await driver.wait(async () => (await saveState(driver)) === "failed", 10000, "the save is shown as failed");
    assert.equal(readFileSync(locked, "utf8"), "locked text\n");
    assert.equal(statSync(locked).mode & 0o777, 0o444);
    await driver.wait(async () => (await mirrorTexts(driver)).some((t) => t.includes("not to be written")), 10000, "the text stays a draft");
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("saving and the draft mirror go on while a dozen WeChat calls hang", async () => {
  // Takes connections and never answers.
  const held = [];
  const silent = createServer((socket) => held.push(socket));
  await new Promise((ok) => silent.listen(0, "127.0.0.1", ok));
  const base = `http://127.0.0.1:${silent.address().port}`;
  const home = makeHome();
  const file = join(home, "busy.md");
  writeFileSync(file, "before\n");
  const program = await startProgram({ home, args: [`--automation-wechat-api=${base}`, file] });
  const { driver } = program;
  try {
    await waitForHost(driver);
    const editor = await showFile(driver, "before");
    await driver.executeScript(`for (let i = 0; i < 12; i++)
      window.__RAVLO_HOST__.invoke("wechat_api", { route: "draft", query: {}, jsonBody: "{}", media: null }).catch(() => {});`);
    await driver.wait(() => held.length >= 12, 10000, "the hung calls reach the silent server");

    await typeAtEnd(driver, editor, "typed while publishing hangs");
    // The mirror gets the text without a save.
    await driver.wait(async () => (await mirrorTexts(driver)).some((t) => t.includes("typed while publishing hangs")), 10000, "the mirror write");
    await editor.sendKeys(Key.chord(Key.CONTROL, "s"));
    await driver.wait(() => readFileSync(file, "utf8").includes("typed while publishing hangs"), 10000, "the save");
  } finally {
    await program.stop();
    for (const s of held) s.destroy();
    silent.close();
    cleanup(home);
  }
});

test("a PDF export refuses a link at its destination and leaves the linked file alone", async () => {
  const home = makeHome();
  const bashrc = join(home, ".bashrc");
  writeFileSync(bashrc, "export PATH\n");
  const evil = join(home, "evil.pdf");
  symlinkSync(bashrc, evil);
  const program = await startProgram({ home });
  const { driver } = program;
  try {
    await waitForHost(driver);
    const answer = await invoke(driver, "export_pdf", { html: "<!doctype html><p>paper</p>", destPath: evil });
    assert.equal(answer.ok, false, JSON.stringify(answer));
    assert.match(answer.error, /符号链接/);
    assert.equal(readFileSync(bashrc, "utf8"), "export PATH\n");
    assert.ok(lstatSync(evil).isSymbolicLink());
  } finally {
    await program.stop();
    cleanup(home);
  }
});
