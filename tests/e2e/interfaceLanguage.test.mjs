// The English interface in the real program shows no Chinese of its own:
// the footnote list's default heading and a new diagram's labels are in the
// interface language (the document's own text aside).
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { caretAtEnd, cleanup, makeHome, openInEditor, repoRoot, startProgram, waitForHost } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key } = require("selenium-webdriver");

const CJK = /[\u3400-\u9fff]/;

test("in the English interface the footnote heading and a new diagram carry no Chinese", async () => {
  const home = makeHome();
  // The first start picks the English interface and the automatic save.
  const first = await startProgram({ home });
  try {
    await waitForHost(first.driver);
    await first.driver.executeScript(
      "localStorage.setItem('app-locale', 'en'); localStorage.setItem('editor-preferences', JSON.stringify({ desktopSaveMode: 'auto' }));",
    );
    await new Promise((r) => setTimeout(r, 2000));
  } finally {
    await first.stop();
  }
  const file = join(home, "notes.md");
  writeFileSync(file, "A claim[^1].\n\n[^1]: The note.\n");
  const { driver, stop, editor } = await openInEditor(home, file);
  try {
    const heading = await driver.wait(async () => driver.executeScript("return document.querySelector('.ProseMirror .footnote-header')?.textContent ?? null"), 15000);
    assert.ok(heading && !CJK.test(heading), `the footnote heading: ${heading}`);
    await caretAtEnd(driver, await editor.findElement(By.css("p")));
    await editor.sendKeys(Key.chord(Key.CONTROL, Key.SHIFT, Key.ALT, "d"));
    await editor.sendKeys(Key.chord(Key.CONTROL, "s"));
    await driver.wait(async () => readFileSync(file, "utf8").includes("```mermaid"), 15000);
    const saved = readFileSync(file, "utf8");
    const diagram = saved.slice(saved.indexOf("```mermaid"));
    assert.ok(!CJK.test(diagram.slice(0, diagram.indexOf("```", 3) + 3)), `the new diagram:\n${saved}`);
  } finally {
    await stop();
    cleanup(home);
  }
});
