// The application frame in the real program: files routed to the window
// open once the page is ready, the native title follows the active document,
// the interface's font lists name only installed families, the writing aid's
// panel shows the first time it is asked for, the left panel
// keeps its width across a restart, the reload keys go to the
// page's own guarded refresh, right-clicks show the page's menu and never the
// browser's, stray file drops never navigate, and screenshots of the frame in
// both themes are left under build/e2e-artifacts for a look.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { chooseFromMenu, cleanup, invoke, makeHome, programPath, repoRoot, startFrame, startProgram, typeAtEnd, waitForHost } from "./harness.mjs";
import { viewableTopLevels, xClick } from "./xpointer.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const ARTIFACTS = join(repoRoot, "build", "e2e-artifacts");
const TABS = ".editor-stage__header [role='tab']";
const PAGE_MENU = ".context-menu-popup";

// The frame's own tabs: the stored copy of the frame, while it is being taken
// at an idle moment, matches its rules against a copy in a hidden holder.
async function tabNames(driver) {
  return driver.executeScript(`return [...document.querySelectorAll(arguments[0])].filter((t) => !t.closest("[hidden]")).map((t) => t.querySelector(".editor-tabs__name")?.textContent ?? null)`, TABS);
}

const EDITOR = '[data-testid="markdown-editor"][data-ready="true"] .ProseMirror';

/** The active document's text as the editor shows it (its rendering, not the Markdown). */
async function editorText(driver) {
  return driver.executeScript("return document.querySelector(arguments[0])?.innerText?.trim() ?? null", EDITOR);
}



async function nativeTitle(driver) {
  const answer = await invoke(driver, "plugin:window|title", { label: "main" });
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return answer.value;
}

function secondStart(env, file) {
  const run = spawnSync(programPath, [file], { env, timeout: 15000 });
  assert.equal(run.status, 0, String(run.stderr));
}

async function centreOf(driver, selector) {
  return driver.executeScript(
    "const b = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: b.left + b.width / 2, y: b.top + b.height / 2 }",
    selector,
  );
}

async function siderWidth(driver) {
  return driver.executeScript("return Math.round(document.querySelector('.app-sider').getBoundingClientRect().width)");
}

// Grabs the handle well above its middle, where the panel's collapse button
// sits. Both points are fixed before the drag: the handle moves with the
// width while the pointer does, so a point taken from it later is off by
// what the page painted meanwhile.
async function dragBy(driver, element, dx) {
  const { x, y } = await driver.executeScript(
    "const b = arguments[0].getBoundingClientRect(); return { x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2) - 250 }",
    element,
  );
  await driver.actions().move({ x, y }).press().move({ x: x + dx, y }).release().perform();
}

// Waits for the left panel to show the width; a timeout tells the width it shows.
async function widthBecomes(driver, width) {
  await driver.wait(async () => (await siderWidth(driver)) === width, 5000).catch(async () => assert.equal(await siderWidth(driver), width, "the left panel's width"));
}

test("a file routed while the page loads is opened once the page is ready", async () => {
  const program = await startProgram();
  const { driver, home, env, stop } = program;
  try {
    const file = join(home, "routed.md");
    writeFileSync(file, "# routed\n\nopened after the page was ready\n");
    // The page has only begun to boot: the file waits in the native queue or
    // in the frame's own queue until the document session has loaded.
    await waitForHost(driver);
    secondStart(env, file);
    await driver.wait(async () => (await editorText(driver)) === "routed\n\nopened after the page was ready", 15000);
    assert.deepEqual(await tabNames(driver), ["routed"]);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("the frame's interface font lists name only families an installed font answers, ending in a generic one; the answers are kept for the next start", async () => {
  const { driver, stop, home } = await startFrame();
  try {
    const KEPT = "ravlo-missing-font-families";
    await driver.wait(async () => driver.executeScript(`return !!localStorage.getItem("${KEPT}")`), 15000, "the kept answers");
    const r = await driver.executeScript(`
      const families = (el) => getComputedStyle(el).fontFamily.split(",").map((f) => f.trim().replace(/^(["'])(.*)\\1$/, "$2"));
      const probe = document.createElement("span");
      probe.textContent = "mmmmmmmmmmlli1WQ@#";
      probe.style.cssText = "position:absolute;visibility:hidden;font-size:72px;white-space:nowrap";
      document.body.appendChild(probe);
      const width = (family) => ((probe.style.fontFamily = family), probe.getBoundingClientRect().width);
      const answered = (f) => ["monospace", "serif"].some((b) => width('"' + f + '", ' + b) !== width(b));
      const list = families(document.querySelector(".ant-app"));
      const named = list.slice(0, -1).filter((f) => !/^(-apple-system|system-ui|ui-.*|sans-serif|serif|monospace)$/.test(f));
      const kept = JSON.parse(localStorage.getItem("${KEPT}"));
      const result = { list, missing: named.filter((f) => !answered(f)), kept: kept.length, wrong: kept.filter(([f, gone]) => gone === answered(f)) };
      probe.remove();
      return result;`);
    assert.deepEqual(r.missing, [], JSON.stringify(r.list));
    assert.ok(r.kept > 0);
    assert.deepEqual(r.wrong, []);
    assert.match(r.list.at(-1), /^(sans-serif|serif|monospace|system-ui|.*Emoji)$/, JSON.stringify(r.list));
  } finally {
    await stop();
    cleanup(home);
  }
});

test("the writing aid's panel shows its controls the first time it is asked for, with a fresh profile's settings", async () => {
  const home = makeHome();
  const file = join(home, "doc.md");
  writeFileSync(file, "Some text.\n");
  const program = await startFrame({ home, args: [file] });
  const { driver } = program;
  try {
    await driver.wait(until.elementLocated(By.css('[data-testid="markdown-editor"][data-ready="true"]')), 15000);
    await chooseFromMenu(driver, ["view", "right-tab-writingAid"]);
    const panel = await driver.wait(until.elementLocated(By.css('[data-testid="writing-aid-panel"]')), 10000);
    await driver.wait(until.elementIsVisible(panel), 5000);
    assert.ok((await panel.findElements(By.css(".ant-switch"))).length >= 2);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("the native window title follows the active document; names with markup stay text", async () => {
  const home = makeHome();
  const first = join(home, "first.md");
  const markup = join(home, "<b>bold<img src=x onerror=window.__pwned=1>.md");
  writeFileSync(first, "first\n");
  writeFileSync(markup, "markup\n");
  const program = await startFrame({ home, args: [first] });
  const { driver, env } = program;
  try {
    await driver.wait(async () => (await nativeTitle(driver)) === "first - ravloMD", 15000);
    secondStart(env, markup);
    const markupName = "<b>bold<img src=x onerror=window.__pwned=1>";
    await driver.wait(async () => (await nativeTitle(driver)) === `${markupName} - ravloMD`, 15000);
    assert.deepEqual(await tabNames(driver), ["first", markupName]);
    assert.equal(await driver.executeScript("return document.querySelectorAll('.editor-stage__header b, .editor-stage__header img').length"), 0);
    assert.equal(await driver.executeScript("return window.__pwned"), null);
    // Back to the first tab: the title follows.
    await driver.findElement(By.css(TABS)).click();
    await driver.wait(async () => (await nativeTitle(driver)) === "first - ravloMD", 10000);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("a long document's open overtaken by another's ends on the second one: its text, its tab and the title, none of the first", async () => {
  const home = makeHome();
  // Long enough for each to show its first part ahead of the whole text.
  const body = (name) => `${name} first line\n\n` + Array.from({ length: 400 }, (_, i) => `${name} paragraph ${i} with *some* text.`).join("\n\n") + "\n";
  const first = join(home, "alpha.md");
  const second = join(home, "beta.md");
  writeFileSync(first, body("Alpha"));
  writeFileSync(second, body("Beta"));
  const program = await startFrame({ home });
  const { driver, env } = program;
  try {
    secondStart(env, first);
    secondStart(env, second);
    await driver.wait(async () => (await nativeTitle(driver)) === "beta - ravloMD", 15000);
    await driver.wait(async () => (await editorText(driver))?.startsWith("Beta first line"), 15000);
    // Settled: nothing of the first open comes in after.
    await new Promise((r) => setTimeout(r, 1000));
    const text = await editorText(driver);
    assert.ok(text.startsWith("Beta first line") && !text.includes("Alpha"), text.slice(0, 80));
    assert.equal(await nativeTitle(driver), "beta - ravloMD");
    const active = await driver.executeScript(`return [...document.querySelectorAll(arguments[0])].filter((t) => !t.closest("[hidden]") && t.getAttribute("aria-selected") === "true").map((t) => t.querySelector(".editor-tabs__name")?.textContent)`, TABS);
    assert.deepEqual(active, ["beta"]);
    assert.deepEqual((await tabNames(driver)).filter((n) => n === "alpha" || n === "beta").sort(), ["alpha", "beta"]);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("the left panel's width survives a restart and stays within its limits", async () => {
  const home = makeHome();
  try {
    const first = await startFrame({ home });
    try {
      const { driver } = first;
      assert.equal(await siderWidth(driver), 340);
      const handle = await driver.findElement(By.css(".sider-resize-handle--left"));
      await dragBy(driver, handle, 90);
      await widthBecomes(driver, 430);
      // Far beyond the limit it stops at 500.
      await dragBy(driver, handle, 400);
      await widthBecomes(driver, 500);
      await dragBy(driver, handle, -60);
      await widthBecomes(driver, 440);
      await driver.wait(async () => driver.executeScript("return JSON.parse(localStorage.getItem('rvmd-panel-state') || '{}').siderWidth === 440"), 5000);
    } finally {
      await first.stop();
    }
    const second = await startFrame({ home });
    try {
      assert.equal(await siderWidth(second.driver), 440);
    } finally {
      await second.stop();
    }
  } finally {
    cleanup(home);
  }
});

test("F5, Ctrl+R and Ctrl+Shift+R go to the page's own refresh, which keeps the drafts first", async () => {
  const home = makeHome();
  const file = join(home, "refresh.md");
  writeFileSync(file, "saved\n");
  const program = await startFrame({ home, args: [file] });
  const { driver } = program;
  try {
    await driver.wait(async () => (await editorText(driver)) === "saved", 15000);
    await typeAtEnd(driver, await driver.findElement(By.css(EDITOR)), "typed before the refresh");
    const typed = "saved\n\ntyped before the refresh\n";

    for (const [label, chord] of [
      ["F5", [Key.F5]],
      ["Ctrl+R", [Key.CONTROL, "r"]],
      ["Ctrl+Shift+R", [Key.CONTROL, Key.SHIFT, "r"]],
    ]) {
      // Seen after the frame's own key handler: whether it took the key.
      await driver.executeScript(`
        window.__beforeRefresh = true;
        window.addEventListener("keydown", (e) => {
          if (e.key === "F5" || e.key.toLowerCase() === "r") sessionStorage.setItem("e2e-reload-key", String(e.defaultPrevented));
        }, true);
      `);
      let actions = driver.actions();
      for (const key of chord) actions = actions.keyDown(key);
      for (const key of [...chord].reverse()) actions = actions.keyUp(key);
      await actions.perform();
      await driver.wait(async () => driver.executeScript("return window.__beforeRefresh === undefined && !!document.querySelector('[data-testid=\"app-root\"]')"), 15000);
      assert.equal(await driver.executeScript("return sessionStorage.getItem('e2e-reload-key')"), "true", `${label} was left to the browser`);
      // The refresh wrote the typed text to the recovery file before reloading.
      const mirror = await invoke(driver, "read_draft_mirror");
      assert.ok(mirror.ok && mirror.value.some((e) => e.content === typed), `${label}: ${JSON.stringify(mirror)}`);
    }
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("a right-click shows the page's own menu, never the browser's", async () => {
  const program = await startFrame();
  const { driver, home } = program;
  try {
    await driver.wait(async () => (await driver.findElements(By.css('[data-page-context-menu] [data-testid="empty-state"]'))).length === 1, 15000);
    const shown = viewableTopLevels();
    const at = await centreOf(driver, '[data-testid="empty-state"]');
    xClick(at.x, at.y, 3);
    await driver.wait(async () => (await driver.findElements(By.css(PAGE_MENU))).length === 1, 5000);
    const labels = await driver.executeScript(`return [...document.querySelectorAll(arguments[0] + " .ant-menu-item")].length`, PAGE_MENU);
    assert.ok(labels >= 10, `page menu items: ${labels}`);
    assert.deepEqual(viewableTopLevels(), shown, "a native menu window appeared");
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await driver.wait(async () => (await driver.findElements(By.css(PAGE_MENU))).length === 0, 5000);

    // Outside the editing area nothing opens, and the browser's menu stays away too.
    const bar = await centreOf(driver, ".app-statusbar");
    xClick(bar.x, bar.y, 3);
    await new Promise((r) => setTimeout(r, 600));
    assert.equal((await driver.findElements(By.css(PAGE_MENU))).length, 0);
    assert.deepEqual(viewableTopLevels(), shown, "a native menu window appeared over the status bar");

    // Even where the page's handlers never see the right-click, the web view
    // shows no menu of its own: the host turned it off.
    await driver.executeScript("window.addEventListener('contextmenu', (e) => e.stopImmediatePropagation(), true)");
    xClick(at.x, at.y, 3);
    await new Promise((r) => setTimeout(r, 800));
    assert.deepEqual(viewableTopLevels(), shown, "the web view's own menu appeared");
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("files dragged over the status bar or a side panel are refused and never navigate", async () => {
  const program = await startFrame();
  const { driver, home } = program;
  try {
    const before = await driver.getCurrentUrl();
    for (const selector of [".app-statusbar", ".app-sider"]) {
      const outcome = await driver.executeScript(
        `const dt = new DataTransfer();
         dt.items.add(new File(["# dropped"], "dropped.md", { type: "text/markdown" }));
         const target = document.querySelector(arguments[0]);
         const over = new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: dt });
         target.dispatchEvent(over);
         const effect = dt.dropEffect;
         const drop = new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: dt });
         target.dispatchEvent(drop);
         return { over: over.defaultPrevented, effect, drop: drop.defaultPrevented };`,
        selector,
      );
      assert.deepEqual(outcome, { over: true, effect: "none", drop: true }, selector);
    }
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await driver.getCurrentUrl(), before);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

// The relative luminance of a computed "rgb(…)"/"rgba(…)" colour laid over a
// background colour (both from getComputedStyle).
const LUMINANCE = `
  const parse = (c) => (c.match(/[\\d.]+/g) || []).map(Number);
  const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; }).reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
  const over = (fg, bg) => { const [r, g, b, a = 1] = parse(fg); const [R, G, B] = parse(bg); return [r * a + R * (1 - a), g * a + G * (1 - a), b * a + B * (1 - a)]; };
  let bgEl = arguments[0];
  while (bgEl && (getComputedStyle(bgEl).backgroundColor === "rgba(0, 0, 0, 0)" || parse(getComputedStyle(bgEl).backgroundColor)[3] === 0)) bgEl = bgEl.parentElement;
  const bg = bgEl ? getComputedStyle(bgEl).backgroundColor : "rgb(255, 255, 255)";
  const text = lum(over(getComputedStyle(arguments[0]).color, bg));
  const back = lum(parse(bg));
  return (Math.max(text, back) + 0.05) / (Math.min(text, back) + 0.05);
`;

test("screenshots of the frame in the light and dark themes", async () => {
  mkdirSync(ARTIFACTS, { recursive: true });
  const home = makeHome();
  const file = join(home, "welcome.md");
  writeFileSync(file, "# A document\n\nSome text in the frame.\n\n> [!NOTE]\n> A note on a tinted box.\n");
  const program = await startFrame({ home, args: [file] });
  const { driver } = program;
  try {
    await driver.wait(async () => (await tabNames(driver)).includes("welcome"), 15000);
    // The still copy of the frame a first start shows with the file's first
    // blocks is gone (the editor took over), so clicks reach the frame.
    await driver.wait(async () => driver.executeScript("return !document.getElementById('light-frame')"), 20000);
    // Transient messages (the file being opened) gone first.
    await driver.wait(async () => driver.executeScript("return document.querySelectorAll('.ant-message-notice').length === 0"), 10000);
    writeFileSync(join(ARTIFACTS, "frame-light.png"), Buffer.from(await driver.takeScreenshot(), "base64"));

    // Right-click the stage beside the editor (the editor has a menu of its own).
    const corner = await driver.executeScript("const b = document.querySelector('[data-page-context-menu] .editor-panel').getBoundingClientRect(); return { x: Math.round(b.left + 4), y: Math.round(b.top + 4) }");
    await driver.actions().move({ origin: "viewport", x: corner.x, y: corner.y }).contextClick().perform();
    const toggle = await driver.wait(async () => (await driver.findElements(By.css(`${PAGE_MENU} [data-menu-id$="toggleTheme"]`)))[0], 5000);
    await toggle.click();
    await driver.wait(async () => (await invoke(driver, "plugin:window|theme", { label: "main" })).value === "dark", 5000);
    await new Promise((r) => setTimeout(r, 500));
    writeFileSync(join(ARTIFACTS, "frame-dark.png"), Buffer.from(await driver.takeScreenshot(), "base64"));
    // The document's text stays readable on the dark page, in a tinted box too;
    // the inline-style copy still reads the light colours.
    for (const [what, selector] of [["paragraph", "[data-editor=ravloMDEditor] > p"], ["note", "[data-editor=ravloMDEditor] blockquote p"]]) {
      const contrast = await driver.executeScript(LUMINANCE, await driver.findElement(By.css(selector)));
      assert.ok(contrast >= 4.5, `${what} text contrast in the dark theme is ${contrast.toFixed(2)}:1`);
    }
    const copied = await driver.executeScript(`
      const root = document.querySelector("[data-editor=ravloMDEditor]");
      root.setAttribute("data-light-palette", "");
      const color = getComputedStyle(root.querySelector(":scope > p")).color;
      root.removeAttribute("data-light-palette");
      return color;`);
    assert.ok((copied.match(/[\d.]+/g) || []).slice(0, 3).every((v) => Number(v) < 100), `the copy's paragraph colour is ${copied}`);
  } finally {
    await program.stop();
    cleanup(home);
  }
});
