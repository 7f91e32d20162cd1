// Marks and keys of the document views in the real program: documents opened
// one after another and not edited carry no unsaved mark, whatever the one
// left held, and a save of them writes nothing; Enter in the document list's rename field asks once and
// the question stays until it is answered; quick open closes on Escape from
// its first opening on.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { activePath, cleanup, handOver, makeHome, openWorkspace, READY_EDITOR, repoRoot, showPanel, showWorkspace, startProgram, texts, typeAtEnd, visible, waitForPage } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const waitShown = (driver, path) =>
  driver.wait(async () => (await activePath(driver)) === path && (await driver.findElements(READY_EDITOR)).length > 0, 20000);

// The tabs that carry a save mark, by file path.
const markedTabs = (driver) =>
  driver.executeScript("return [...document.querySelectorAll('body > #root .editor-tabs__tab')].filter((t) => t.querySelector('.editor-tabs__mark')).map((t) => t.title)");

const ctrl = (driver, key) => driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();

// Files whose text the editor writes back in another form than the file
// holds, or that the editor's blocks look at when they are shown.
const OPENED = {
  "plain.md": "# Plain\n\nA paragraph.\n",
  "front.md": "---\ntitle: Front\ndate: 2024-01-02\n---\n\n# Front matter\n\ntext\n",
  "loose.md": "Heading\n=======\n\n* one\n* two\n\n- [ ] task\n- [x] done\n\n```js\nlet a = 1\n```\n\n| a | b |\n|---|:-:|\n| 1 | 2 |\n\n![pic](missing.png)\n",
  "crlf.md": "# Windows\r\n\r\nline one\r\nline two\r\n",
};

// Opened one after another, the first with unsaved typing (the save mode is
// manual), the others not edited.
test("documents opened one after another and not edited carry no unsaved mark, and a save writes nothing", async () => {
  const home = makeHome();
  const paths = Object.entries(OPENED).map(([name, text]) => {
    const path = join(home, name);
    writeFileSync(path, text);
    return path;
  });
  const { driver, stop, env } = await startProgram({ home, args: [paths[0]] });
  try {
    await waitForPage(driver);
    await waitShown(driver, paths[0]);
    await typeAtEnd(driver, await driver.findElement(READY_EDITOR), "typed");
    await driver.wait(async () => (await markedTabs(driver)).includes(paths[0]), 10000);
    for (const path of paths.slice(1)) {
      handOver(env, path);
      await waitShown(driver, path);
      // Past the editor's emit pause, the draft mirror's merge and the autosave pause.
      await sleep(800);
      assert.deepEqual(await markedTabs(driver), [paths[0]], `after opening ${path}`);
    }
    const before = paths.map((p) => statSync(p).mtimeMs);
    await ctrl(driver, "s");
    await sleep(1500);
    assert.deepEqual(paths.map((p) => statSync(p).mtimeMs), before, "a save of an unchanged document writes nothing");
    assert.deepEqual(await markedTabs(driver), [paths[0]]);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("Enter in the document list's rename field asks once, and the question waits for its answer", async () => {
  const home = makeHome();
  const file = join(home, "old name.md");
  writeFileSync(file, "# Old\n");
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await waitForPage(driver);
    await waitShown(driver, file);
    assert.ok(await showPanel(driver, '[data-testid="document-list"]', texts("layout", "sider.tabs.documents")), "the document list shows");
    const row = await driver.wait(until.elementLocated(By.css('[data-testid="document-list"] li[data-doc-id]')), 10000);
    await driver.actions().contextClick(row).perform();
    const renameLabels = texts("documents", "rename");
    await driver.wait(
      async () =>
        driver.executeScript(
          `const item = [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')].find((el) => arguments[0].includes(el.textContent.trim()));
           if (item) item.click();
           return !!item;`,
          renameLabels,
        ),
      10000,
    );
    const input = await driver.wait(until.elementLocated(By.css(".document-list__rename input")), 5000);
    await driver.executeScript("arguments[0].focus(); arguments[0].select();", input);
    await input.sendKeys("new name", Key.ENTER);
    const dialogs = () => driver.executeScript("return document.querySelectorAll('.ant-modal-confirm').length");
    await driver.wait(async () => (await dialogs()) > 0, 5000);
    // The Enter that committed the name answered nothing: the question stays, once.
    await sleep(1500);
    assert.equal(await dialogs(), 1, "one question stays open");
    assert.ok(existsSync(file), "nothing renamed before the answer");
    const ok = await driver.findElement(By.css(".ant-modal-confirm .ant-btn-primary"));
    await ok.click();
    const renamed = join(home, "new name.md");
    await driver.wait(async () => existsSync(renamed) && !existsSync(file), 10000);
    await driver.wait(async () => (await dialogs()) === 0, 5000);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("quick open closes on Escape at its first opening and at the next", async () => {
  const dir = mkdtempSync(join(tmpdir(), "ravlo-e2e-marks-"));
  writeFileSync(join(dir, "alpha.md"), "# Alpha\n\ntext\n");
  writeFileSync(join(dir, "beta.md"), "# Beta\n");
  const home = makeHome();
  const { driver, stop } = await startProgram({ home, args: [join(dir, "alpha.md")] });
  try {
    await waitForPage(driver);
    const editor = await driver.wait(until.elementLocated(READY_EDITOR), 20000);
    assert.ok(await showWorkspace(driver), "the workspace tab shows");
    await openWorkspace(driver, dir);
    await driver.wait(async () => visible(driver, `[data-path=${JSON.stringify(join(dir, "beta.md"))}]`), 10000);
    const shown = () => visible(driver, '[data-testid="quick-open-input"]');
    for (const round of ["first", "second"]) {
      // Opened with the focus in the document, where the shortcut is pressed in use.
      await editor.click();
      await ctrl(driver, "t");
      await driver.wait(shown, 5000, `quick open shows (${round})`);
      await sleep(300);
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await driver.wait(async () => !(await shown()), 5000, `Escape closes quick open (${round})`);
    }
  } finally {
    await stop();
    cleanup(home);
    rmSync(dir, { recursive: true, force: true });
  }
});
