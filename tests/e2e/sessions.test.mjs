// A window's document session in the real program: a document open in one
// window is brought forward there when another window asks for it, the
// window main gets its tabs back after a restart, and Save As into another
// folder takes the document's images along without replacing a file there;
// keys typed into the still copy of the last frame at a later start reach
// the editor.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import {
  activePath,
  cleanup,
  clickWhenStill,
  handOver,
  idOfTab,
  invoke,
  makeHome,
  openInEditor,
  READY_EDITOR,
  repoRoot,
  startProgram,
  waitForHost,
  waitForPage as ready,
} from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

// The frame's own tabs, not those of the still copy of the last frame that may cover it at start-up.
const TAB = By.css("body > #root .editor-tabs__tab");
const ACTIVE_TAB = By.css("body > #root .editor-tabs__tab--active");
const ROW = (id) => By.css(`[data-testid="document-list"] [data-doc-id="${id}"]`);

async function tabPaths(driver) {
  return driver.executeScript("return [...document.querySelectorAll('body > #root .editor-tabs__tab')].map((t) => t.title)");
}

// Every language's text of a documents message, read from the page's sources.
function documentsTexts(key) {
  const dir = join(repoRoot, "web/src/i18n/locales");
  return readdirSync(dir).map((lang) => {
    const m = new RegExp(`"${key}":\\s*"((?:[^"\\\\]|\\\\.)*)"`).exec(readFileSync(join(dir, lang, "documents.ts"), "utf8"));
    assert.ok(m, `${lang} has documents:${key}`);
    return JSON.parse(`"${m[1]}"`);
  });
}

test("a document open in one window is brought forward there when another window opens it", async () => {
  const home = makeHome();
  const a = join(home, "a.md");
  const b = join(home, "b.md");
  writeFileSync(a, "# A\n");
  writeFileSync(b, "# B\n");
  const program = await startProgram({ home, args: [a] });
  const { driver, env } = program;
  try {
    await ready(driver);
    await driver.wait(async () => (await activePath(driver)) === a, 15000);
    handOver(env, b);
    await driver.wait(async () => (await activePath(driver)) === b, 15000);
    const idA = await idOfTab(driver, a);
    assert.ok(idA);
    const main = await driver.getWindowHandle();

    const opened = await invoke(driver, "new_window");
    assert.deepEqual(opened, { ok: true, value: "w-1" });
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 2, 15000);
    const other = (await driver.getAllWindowHandles()).find((h) => h !== main);
    await driver.switchTo().window(other);
    assert.equal(await waitForHost(driver), "w-1");
    await ready(driver);
    const row = await driver.wait(until.elementLocated(ROW(idA)), 15000);
    await row.click();

    // The other window is left as it was; the window holding the document shows it.
    await driver.switchTo().window(main);
    await driver.wait(async () => (await activePath(driver)) === a, 10000);
    assert.deepEqual(await tabPaths(driver), [a, b]);
    await driver.switchTo().window(other);
    assert.deepEqual(await driver.findElements(TAB), []);
    assert.deepEqual(await invoke(driver, "acquire_doc_lease", { docId: idA }), { ok: true, value: { acquired: false } });
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("the window main gets its tabs back after a restart", async () => {
  const home = makeHome();
  const a = join(home, "first.md");
  const b = join(home, "second.md");
  writeFileSync(a, "first\n");
  writeFileSync(b, "second\n");
  const before = await startProgram({ home, args: [b] });
  try {
    await ready(before.driver);
    await before.driver.wait(async () => (await activePath(before.driver)) === b, 15000);
    handOver(before.env, a);
    await before.driver.wait(async () => (await tabPaths(before.driver)).length === 2, 15000);
    // The tab made active last is the one to come back active.
    const idB = await idOfTab(before.driver, b);
    await before.driver.findElement(By.css(`.editor-tabs__tab[data-tab-key="${idB}"]`)).click();
    await before.driver.wait(async () => (await activePath(before.driver)) === b, 10000);
    // The engine writes page storage to disk a moment after the page set it;
    // the session ends only after that.
    await new Promise((r) => setTimeout(r, 2000));
  } finally {
    await before.stop();
  }

  const after = await startProgram({ home });
  const { driver } = after;
  try {
    await ready(driver);
    await driver.wait(async () => (await tabPaths(driver)).length === 2, 15000);
    assert.deepEqual(await tabPaths(driver), [b, a]);
    await driver.wait(until.elementLocated(ACTIVE_TAB), 5000);
    assert.equal(await activePath(driver), b);
    await driver.wait(
      async () =>
        (await driver.executeScript("return document.querySelector('[data-testid=\"markdown-editor\"][data-ready=\"true\"] .ProseMirror')?.innerText ?? null"))?.trim() === "second",
      10000,
    );
  } finally {
    await after.stop();
    cleanup(home);
  }
});

// A 1x1 PNG, and one with other bytes under the same name in the target folder.
const PNG = Buffer.from("89504e470d0a1a0a0000000d4948445200000001000000010806000000" + "1f15c4890000000d49444154789c6360f80f00010101001b0c56" + "0000000049454e44ae426082", "hex");
const OTHER = Buffer.from("not the same picture");

test("Save As into another folder takes the document's images along and replaces nothing there", async () => {
  const home = makeHome();
  const docDir = join(home, "doc");
  const outDir = join(home, "out");
  mkdirSync(join(docDir, "assets"), { recursive: true });
  mkdirSync(join(outDir, "assets"), { recursive: true });
  const doc = join(docDir, "notes.md");
  writeFileSync(doc, "# Notes\n\n![pic](assets/pic.png)\n");
  writeFileSync(join(docDir, "assets", "pic.png"), PNG);
  writeFileSync(join(outDir, "assets", "pic.png"), OTHER);
  const target = join(outDir, "notes copy.md");
  const program = await startProgram({ home, args: [doc] });
  const { driver } = program;
  try {
    await ready(driver);
    await driver.wait(async () => (await activePath(driver)) === doc, 15000);
    const id = await idOfTab(driver, doc);
    // The GTK file chooser cannot be driven through WebDriver: the save
    // dialog is answered at the page's desktop file port, everything after
    // it (grants, reading, writing, copying) is the real program's.
    await driver.executeScript("window.__ravloDesktopFilePort__.current.save = async () => arguments[0];", target);
    const row = await driver.wait(until.elementLocated(ROW(id)), 15000);
    // A context click through WebDriver also sends a click, which closes the
    // menu again at once; the menu is opened by the event alone.
    const openMenu = () =>
      driver.executeScript(
        "const r = arguments[0].getBoundingClientRect(); arguments[0].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: r.x + 20, clientY: r.y + r.height / 2 }));",
        row,
      );
    // Hovering opens the submenu; the pointer goes to the item's centre on
    // the page. On a busy machine the submenu can miss one hover, or the menu
    // close on its way: move off and back on, opening the menu again when it
    // closed, until the submenu shows.
    let asMarkdown = null;
    for (let attempt = 0; attempt < 5 && !asMarkdown; attempt++) {
      try {
        let exportAs = (await driver.findElements(By.css('[data-menu-id$="-exportAs"]')))[0];
        if (!exportAs || !(await exportAs.isDisplayed())) {
          await openMenu();
          exportAs = await driver.wait(until.elementLocated(By.css('[data-menu-id$="-exportAs"]')), 5000);
          await driver.wait(until.elementIsVisible(exportAs), 5000);
        }
        const at = await driver.executeScript("const r = arguments[0].getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];", exportAs);
        if (attempt > 0) await driver.actions().move({ x: at[0], y: Math.max(1, at[1] - 40) }).perform();
        await driver.actions().move({ x: at[0], y: at[1] }).perform();
        asMarkdown = await driver.wait(until.elementLocated(By.css('[data-menu-id$="-exportMarkdown"]')), 3000);
        await driver.wait(until.elementIsVisible(asMarkdown), 3000);
      } catch {
        asMarkdown = null;
      }
    }
    assert.ok(asMarkdown, "the Export As submenu opens on hover");
    await clickWhenStill(driver, asMarkdown);

    await driver.wait(async () => {
      try {
        return readFileSync(target, "utf8").length > 0;
      } catch {
        return false;
      }
    }, 15000);
    await driver.wait(async () => readdirSync(join(outDir, "assets")).includes("pic-2.png"), 10000);
    assert.equal(readFileSync(target, "utf8"), "# Notes\n\n![pic](assets/pic-2.png)\n");
    assert.deepEqual(readFileSync(join(outDir, "assets", "pic-2.png")), PNG);
    assert.deepEqual(readFileSync(join(outDir, "assets", "pic.png")), OTHER);
    // The document itself stays where it was, unchanged.
    assert.equal(readFileSync(doc, "utf8"), "# Notes\n\n![pic](assets/pic.png)\n");
    assert.equal(await activePath(driver), doc);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("keys typed one by one from the still copy's paint until after the editor has taken over all reach the editor, in order", async () => {
  const home = makeHome();
  // No digits in the text: the typed ones are found by themselves.
  const file = join(home, "notes.md");
  writeFileSync(file, "# Notes\n\nFirst line\n\nSecond line\n");
  try {
    const first = await openInEditor(home, file);
    try {
      await new Promise((r) => setTimeout(r, 3000));
    } finally {
      await first.stop();
    }
    const { driver, stop } = await startProgram({ home });
    try {
      await driver.wait(async () => {
        try {
          return await driver.executeScript("return !!document.querySelector('#light-frame .ravlo-light-doc')");
        } catch {
          return false;
        }
      }, 15000);
      // Through the editor's switch to the document and its taking over from
      // the copy, and a few keys after.
      let sent = "";
      for (let after = 0; after < 3 && sent.length < 400; ) {
        const key = String(sent.length % 10);
        await driver.actions().sendKeys(key).perform();
        sent += key;
        if (!(await driver.executeScript("return !!document.getElementById('light-frame')"))) after++;
      }
      const editor = await driver.wait(until.elementLocated(READY_EDITOR), 20000);
      const digits = async () => (await editor.getText()).replace(/\D/g, "");
      await driver.wait(async () => (await digits()).length >= sent.length, 10000).catch(() => undefined);
      assert.equal(await digits(), sent);
    } finally {
      await stop();
    }
  } finally {
    cleanup(home);
  }
});

test("a file that is not UTF-8 says so in its own words and is left as it is", async () => {
  const home = makeHome();
  const file = join(home, "gbk.md");
  // "你好" in GBK: not UTF-8.
  writeFileSync(file, Buffer.from([0xc4, 0xe3, 0xba, 0xc3, 0x0a]));
  const before = statSync(file);
  const program = await startProgram({ home, args: [file] });
  const { driver } = program;
  try {
    await ready(driver);
    const expected = documentsTexts("fileNotUtf8").map((text) => text.replace("{{name}}", "gbk.md"));
    await driver.wait(async () => {
      const shown = await driver.executeScript("return [...document.querySelectorAll('.ant-message-notice')].map((n) => n.textContent)");
      return shown.some((text) => expected.includes(text));
    }, 15000);
    assert.deepEqual(await driver.findElements(TAB), []);
    const after = statSync(file);
    assert.deepEqual([after.ino, after.mtimeMs, after.size], [before.ino, before.mtimeMs, before.size]);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("keys typed into the still copy of the last frame at a later start reach the editor in order, a Backspace and an Enter as typed there", async () => {
  const home = makeHome();
  // No a, b or c in the text: the keys' letters are found by themselves.
  const file = join(home, "notes.md");
  writeFileSync(file, "# Notes\n\nFirst line\n\nSecond line\n");
  try {
    const first = await openInEditor(home, file);
    try {
      // The copy is taken once the page is idle after the document showed; the
      // engine writes page storage to disk a moment after.
      await new Promise((r) => setTimeout(r, 3000));
    } finally {
      await first.stop();
    }
    const { driver, stop } = await startProgram({ home });
    try {
      await driver.wait(async () => {
        try {
          return await driver.executeScript("return !!document.querySelector('#light-frame .ravlo-light-doc')");
        } catch {
          return false;
        }
      }, 15000);
      // Notes whether the copy was still up at each key, so a key that came
      // only after the editor took over shows as such.
      await driver.executeScript(`
        window.__e2eKeys = [];
        addEventListener("keydown", (e) => window.__e2eKeys.push([e.key, !!document.getElementById("light-frame")]), true);`);
      await driver.actions().sendKeys("ab", Key.BACK_SPACE, Key.ENTER, "c").perform();
      const editor = await driver.wait(until.elementLocated(READY_EDITOR), 20000);
      await driver.wait(async () => !(await driver.executeScript("return !!document.getElementById('light-frame')")), 20000);
      assert.deepEqual(await driver.executeScript("return window.__e2eKeys"), [
        ["a", true],
        ["b", true],
        ["Backspace", true],
        ["Enter", true],
        ["c", true],
      ]);
      const blocks = await driver.wait(async () => {
        const texts = await editor.findElements(By.css(":scope > *")).then((els) => Promise.all(els.map((e) => e.getText())));
        return texts.some((t) => t.includes("c")) ? texts : null;
      }, 10000);
      const all = blocks.join("\n");
      assert.equal(all.includes("b"), false, all);
      assert.equal(all.split("a").length - 1, 1, all);
      const at = blocks.findIndex((t) => t.includes("a"));
      // The Enter split the block at the caret: "a" ends one block, "c" starts the next.
      assert.ok(at >= 0 && blocks[at].endsWith("a") && blocks[at + 1]?.startsWith("c"), all);
    } finally {
      await stop();
    }
  } finally {
    cleanup(home);
  }
});
