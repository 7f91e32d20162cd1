// The idle-time integrity scan in the real program: once the user leaves the
// editor alone, the stored documents other than the shown one are read back
// through the editor's round-trip test, and one whose text would not read
// back correctly gets its suspect mark in the document list.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { activePath, cleanup, handOver, idOfTab, makeHome, READY_EDITOR, repoRoot, startProgram, texts, waitForPage as ready } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, until } = require("selenium-webdriver");

test("a stored document that would not read back correctly gets its suspect mark after idle time, a healthy one none", async () => {
  const home = makeHome();
  const healthy = join(home, "healthy.md");
  // A link definition followed by a line of HTML does not read back as the
  // same document, so it could not be stored again safely.
  const damaged = join(home, "damaged.md");
  const shown = join(home, "shown.md");
  writeFileSync(healthy, "# Healthy\n\nplain text with **bold**\n\n```js\nx = 1\n```\n");
  writeFileSync(damaged, "intro\n\n[a]: https://x.example\n<br>\n");
  writeFileSync(shown, "# Shown\n");

  // The first start puts the three documents in the library, the last one shown.
  const ids = {};
  const before = await startProgram({ home, args: [damaged] });
  try {
    await ready(before.driver);
    await before.driver.wait(async () => (await activePath(before.driver)) === damaged, 15000);
    for (const path of [healthy, shown]) {
      handOver(before.env, path);
      await before.driver.wait(async () => (await activePath(before.driver)) === path, 15000);
    }
    for (const [name, path] of Object.entries({ healthy, damaged, shown })) ids[name] = await idOfTab(before.driver, path);
    assert.ok(ids.healthy && ids.damaged && ids.shown, JSON.stringify(ids));
    // The engine writes page storage to disk a moment after the page set it.
    await new Promise((r) => setTimeout(r, 2000));
  } finally {
    await before.stop();
  }

  // The next start shows the last document again and scans the other two once it is left alone.
  const after = await startProgram({ home });
  const { driver } = after;
  try {
    await ready(driver);
    await driver.wait(until.elementLocated(READY_EDITOR), 20000);
    assert.equal(await activePath(driver), shown);
    const found = texts("editor", "core.integrityScanFound").map((text) => text.replace("{{count}}", "1"));
    // The toast stays only a few seconds: the page notes every text that shows.
    await driver.executeScript(`
      window.__shownTexts = [document.body.innerText];
      new MutationObserver((records) => {
        for (const r of records) for (const n of r.addedNodes) if (n.textContent) window.__shownTexts.push(n.textContent);
      }).observe(document.body, { childList: true, subtree: true });`);
    // The scan starts after idle time and takes a while on a loaded machine.
    const suspect = `[data-testid="document-list"] [data-doc-id="${ids.damaged}"] .document-list__suspect`;
    await driver.wait(until.elementLocated(By.css(suspect)), 90000);
    // The toast comes when the run ends, after the documents checked behind the damaged one.
    await driver.wait(async () => driver.executeScript("return window.__shownTexts.some((s) => arguments[0].some((t) => s.includes(t)))", found), 20000, "no toast said what the scan found");
    const marked = await driver.executeScript(
      "return Object.fromEntries(Object.entries(arguments[0]).map(([name, id]) => [name, document.querySelectorAll(`[data-testid=\"document-list\"] [data-doc-id=\"${id}\"] .document-list__suspect`).length]))",
      ids,
    );
    assert.deepEqual(marked, { healthy: 0, damaged: 1, shown: 0 });
    const hint = await driver.findElement(By.css(suspect)).getAttribute("title");
    assert.ok(texts("documents", "suspectHint").includes(hint), hint);
  } finally {
    await after.stop();
    cleanup(home);
  }
});
