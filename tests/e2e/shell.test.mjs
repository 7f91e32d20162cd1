// The native shell in the real program: a second start hands its Markdown
// file to the running instance and ends at once.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { cleanup, invoke, programPath, startProgram, waitForHost } from "./harness.mjs";

test("a second start hands its file to the running window", async () => {
  const { driver, stop, home, env } = await startProgram();
  try {
    await waitForHost(driver);
    // Collect what reaches the page from now on, whether it arrives as an
    // event or waits in the window's queue.
    await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.__e2eOpened = [];
      window.__RAVLO_HOST__.listen("open-markdown-files", (e) => window.__e2eOpened.push(...e.payload)).then(() => done());
    `);
    const file = join(home, "handed over.md");
    writeFileSync(file, "# handed over\n");
    const second = spawnSync(programPath, [file, "relative.md", "--flag"], { env, timeout: 15000 });
    assert.equal(second.status, 0, String(second.stderr));
    // Until the window has asked for its queue once, handed files wait there
    // and no event is sent; the window's own start-up may ask first and open
    // them, so a file that reaches the frame that way counts as handed too.
    const tabs = () => driver.executeScript("return [...document.querySelectorAll('body > #root .editor-tabs__tab')].map((t) => t.title)");
    await driver.wait(async () => {
      const pending = await invoke(driver, "take_pending_open_files");
      if (pending.ok && pending.value.length) {
        await driver.executeScript("window.__e2eOpened.push(...arguments[0])", pending.value);
      }
      const opened = await driver.executeScript("return window.__e2eOpened");
      return opened.includes(file) || (await tabs()).includes(file);
    }, 10000);
    const opened = await driver.executeScript("return window.__e2eOpened");
    if (opened.length) assert.deepEqual(opened, [file]);
    else assert.deepEqual((await tabs()).filter((title) => /handed over|relative|flag/.test(title)), [file]);
    // Still one program: only the main window exists.
    assert.deepEqual(await invoke(driver, "has_other_editor_windows"), { ok: true, value: false });
  } finally {
    await stop();
    cleanup(home);
  }
});
