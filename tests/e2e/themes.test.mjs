// Themes and settings in the real program: choosing the dark interface theme
// with the status bar's switch in one window makes a second window follow
// through the native state broadcast; importing a theme file in the theme
// panel (opened from the application menu) changes how the open document
// looks (and nothing of the file reaches outside the theme's own
// declarations); the settings dialog's default-handler row shows what the
// native side reports; the UI library's rules of the frame's components come
// from the sheets the build made, in the light and the dark theme, and it
// builds none of them itself.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { atRest, chooseFromMenu, cleanup, invoke, makeHome, repoRoot, startFrame, waitForHost } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, until } = require("selenium-webdriver");

const EDITOR = By.css('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror');

const uiTheme = (driver) => driver.executeScript("return document.documentElement.getAttribute('data-ui-theme')");

test("choosing the dark interface theme in one window makes the other window follow", async () => {
  const { driver, stop, home } = await startFrame();
  try {
    const first = await driver.getWindowHandle();
    const opened = await invoke(driver, "new_window");
    assert.equal(opened.ok, true, JSON.stringify(opened));
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 2, 15000, "the second window");
    const second = (await driver.getAllWindowHandles()).find((h) => h !== first);
    await driver.switchTo().window(second);
    assert.equal(await waitForHost(driver), opened.value);
    await driver.wait(async () => (await uiTheme(driver)) === "light", 15000, "the second window's light theme");

    await driver.switchTo().window(first);
    assert.equal(await uiTheme(driver), "light");
    await driver.findElement(By.css('[data-testid="status-bar"] [data-theme-toggle]')).click();
    await driver.wait(async () => (await uiTheme(driver)) === "dark", 10000, "the dark theme in the first window");
    assert.equal(await driver.executeScript("return localStorage.getItem('current-ui-template')"), "ui-dark-twilight");

    await driver.switchTo().window(second);
    await driver.wait(async () => (await uiTheme(driver)) === "dark", 10000, "the dark theme followed in the second window");
  } finally {
    await stop();
    cleanup(home);
  }
});

test("importing a theme file changes the document's look, and only through the theme's declarations", async () => {
  const home = makeHome();
  const doc = join(home, "look.md");
  writeFileSync(doc, "# Look\n\nA paragraph to colour.\n");
  const themeFile = join(home, "Ink.JSON");
  writeFileSync(
    themeFile,
    JSON.stringify({
      version: 3,
      primaryColor: "#336699",
      styleTree: {
        paragraph: {
          type: "root",
          selector: '[data-editor="paragraph"]',
          label: "paragraph",
          style: {
            color: "#ff0000",
            fontSize: "31px; display: none",
            backgroundColor: "red } body { display: none",
            listStyleImage: "url(javascript:alert(1))",
          },
        },
      },
    }),
  );
  const { driver, stop } = await startFrame({ home, args: [doc] });
  try {
    await driver.wait(until.elementLocated(EDITOR), 20000, "the editor");
    const paragraph = await driver.findElement(By.css('.ProseMirror [data-editor="paragraph"]'));
    const color = () => driver.executeScript("return getComputedStyle(arguments[0]).color", paragraph);
    await chooseFromMenu(driver, ["view", "right-tab-theme"]);
    await driver.wait(until.elementLocated(By.css('[data-testid="theme-sider"]')), 15000, "the theme panel");
    // The built-in template is applied first.
    await driver.wait(async () => driver.executeScript("return !!document.getElementById('content-style-injector')?.textContent"), 10000, "the built-in template's style");
    assert.notEqual(await color(), "rgb(255, 0, 0)");

    const input = await driver.findElement(By.css('[data-testid="theme-import-input"]'));
    await driver.executeScript("arguments[0].hidden = false", input);
    await input.sendKeys(themeFile);
    await driver.wait(async () => (await color()) === "rgb(255, 0, 0)", 10000, "the imported colour on the paragraph");

    const css = await driver.executeScript("return document.getElementById('content-style-injector').textContent");
    assert.equal(css, '[data-editor="paragraph"] {\n  color: #ff0000;\n}');
    assert.equal(await driver.executeScript("return getComputedStyle(document.body).display"), "block");
    assert.notEqual(await driver.executeScript("return getComputedStyle(arguments[0]).fontSize", paragraph), "31px");
    const stored = JSON.parse(await driver.executeScript("return localStorage.getItem('templates-content')"));
    assert.deepEqual(stored.map((t) => t.name), ["Ink"]);
    assert.equal(readFileSync(doc, "utf8"), "# Look\n\nA paragraph to colour.\n");
  } finally {
    await stop();
    cleanup(home);
  }
});

test("the settings dialog shows the default Markdown handler as the native side reports it", async () => {
  const { driver, stop, home } = await startFrame();
  try {
    const native = await invoke(driver, "get_default_handler_state");
    assert.equal(native.ok, true, JSON.stringify(native));
    const expected = native.value.state + ("reason" in native.value ? ":" + native.value.reason : "");
    await chooseFromMenu(driver, ["file", "settings"]);
    const tabCss = '.ant-modal .ant-tabs-tab[data-node-key="integration"]';
    await driver.wait(() => atRest(driver, tabCss), 15000, "the settings dialog");
    await driver.findElement(By.css(tabCss)).click();
    const status = await driver.wait(until.elementLocated(By.css('[data-testid="default-handler-status"]')), 15000, "the default-handler row");
    await driver.wait(async () => (await status.getAttribute("data-state")) !== "loading", 10000, "the native state in the row");
    assert.equal(await status.getAttribute("data-state"), expected);
    assert.ok((await status.getAttribute("textContent")).trim().length > 0);
    const buttons = await (await driver.findElement(By.css('[data-testid="default-handler-row"]'))).findElements(By.css("button"));
    assert.equal(buttons.length, native.value.state === "notDefault" || native.value.state === "needsUserAction" ? 1 : 0);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("the UI library's rules of the frame's components come from the built sheets, before the page's own, and it builds none of them at start-up or for the dark theme", async () => {
  const { driver, stop, home } = await startFrame();
  // Rules the library built and inserted itself (its theme's custom properties, per theme, are not rules of a component).
  const built = () =>
    driver.executeScript(
      "return [...document.querySelectorAll('style[data-css-hash]:not([data-token-hash])')].filter((s) => s.textContent.trim()).map((s) => s.textContent.slice(0, 60))",
    );
  try {
    const head = await driver.executeScript(`
      const sheets = [...document.head.querySelectorAll('link[rel=stylesheet]')].map((l) => l.getAttribute('href'));
      return { first: sheets.findIndex((h) => !/uiLibrary/.test(h)), last: sheets.findLastIndex((h) => /uiLibrary/.test(h)),
        listed: getComputedStyle(Object.assign(document.body.appendChild(document.createElement('div')), { className: 'data-ant-cssinjs-cache-path' })).content };`);
    assert.ok(head.last >= 0 && head.last < head.first, JSON.stringify(head));
    assert.match(head.listed, /Button-Button\|ant-btn/);
    assert.deepEqual(await built(), []);
    await driver.findElement(By.css('[data-testid="status-bar"] [data-theme-toggle]')).click();
    await driver.wait(async () => (await uiTheme(driver)) === "dark", 10000, "the dark theme");
    assert.deepEqual(await built(), []);
  } finally {
    await stop();
    cleanup(home);
  }
});
