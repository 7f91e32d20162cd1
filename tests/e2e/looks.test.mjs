// How the editor looks in the real program at its default window size: the
// line being typed stays above the status bar, code text is readable in
// every highlight theme, diagram labels fit their boxes, and every pop-up
// and edit panel lies inside the window. Each check measures the laid-out
// page; screenshots go to build/e2e-artifacts/.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { tmpdir } from "node:os";
import { caretAtEnd, cleanup, makeHome, openInEditor, openWorkspace, repoRoot, showWorkspace } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const ARTIFACTS = join(repoRoot, "build", "e2e-artifacts");
const CODE_THEMES = ["github", "github-dark", "monokai", "atom-one-dark", "atom-one-light", "vs", "vs2015", "stackoverflow-light", "stackoverflow-dark"];

const DOC = `# Looks

Leftmost words open the selection toolbar at the editor's left edge.

A line of words to fill the line up to the right edge of the editor so that the slash menu opens there and must stay inside.

\`\`\`js
const answer = 42; // the answer
function greet(name) { return "hello " + name; }
\`\`\`

\`\`\`mermaid
graph TD
  A[Start] --> B[Finish]
\`\`\`

$$
E = mc^2
$$

The end.
`;

let program;
let home;

async function shot(name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  writeFileSync(join(ARTIFACTS, `looks-${name}.png`), await program.driver.takeScreenshot(), "base64");
}

// The rectangle of the first element matching the selector, and whether the
// points near its corners show the element itself (not something over it,
// not a clipping ancestor's outside).
const RECT_SCRIPT = `
  const el = document.querySelector(arguments[0]);
  if (!el) return null;
  const r = el.getBoundingClientRect();
  const inset = 4;
  const points = [[r.left + inset, r.top + inset], [r.right - inset, r.top + inset], [r.left + inset, r.bottom - inset], [r.right - inset, r.bottom - inset]];
  const covered = points.filter(([x, y]) => { const hit = document.elementFromPoint(x, y); return !hit || !el.contains(hit); });
  const shown = covered.length === 0;
  const by = covered.map(([x, y]) => { const hit = document.elementFromPoint(x, y); return hit ? hit.className || hit.tagName : "nothing"; });
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: innerWidth, height: innerHeight, shown, by };
`;

async function rectOf(css) {
  return program.driver.executeScript(RECT_SCRIPT, css);
}

function assertInsideWindow(rect, what) {
  assert.ok(rect, `${what} is shown`);
  assert.ok(rect.left >= 8 && rect.top >= 8 && rect.right <= rect.width - 8 && rect.bottom <= rect.height - 8, `${what} lies 8 px inside the window: ${JSON.stringify(rect)}`);
  assert.ok(rect.shown, `${what} is not covered or clipped: ${JSON.stringify(rect)}`);
}

async function waitFor(what, probe, timeoutMs = 10000) {
  await program.driver.wait(probe, timeoutMs, what);
}

before(async () => {
  home = makeHome();
  const file = join(home, "looks.md");
  writeFileSync(file, DOC);
  program = await openInEditor(home, file);
  const size = await program.driver.executeScript("return [innerWidth, outerWidth, outerHeight]");
  assert.equal(size[1], 1200, `the default window is 1200 wide: ${size}`);
});

after(async () => {
  await program?.stop();
  if (home) cleanup(home);
});

test("code text is at least 4.5:1 against its background in every highlight theme, light and dark", async () => {
  const { driver } = program;
  await driver.wait(until.elementLocated(By.css(".ProseMirror pre.code-block-pre .hljs-keyword")), 15000);
  const contrastScript = `
    const parse = (c) => { const m = c.match(/[\\d.]+/g).map(Number); return { rgb: m.slice(0, 3), a: m.length > 3 ? m[3] : 1 }; };
    const over = (top, under) => top.rgb.map((v, i) => v * top.a + under[i] * (1 - top.a));
    // What an element is drawn on: its own background over those of its ancestors.
    const backdrop = (el) => {
      const layers = [];
      for (let e = el; e; e = e.parentElement) layers.push(parse(getComputedStyle(e).backgroundColor));
      let rgb = [255, 255, 255];
      for (const layer of layers.reverse()) rgb = over(layer, rgb);
      return rgb;
    };
    const lum = (rgb) => { const [r, g, b] = rgb.map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; }); return 0.2126 * r + 0.7152 * g + 0.0722 * b; };
    const pre = document.querySelector('.ProseMirror pre.code-block-pre');
    const bg = backdrop(pre);
    const fg = over(parse(getComputedStyle(pre).color), bg);
    const [hi, lo] = [lum(fg), lum(bg)].sort((a, b) => b - a);
    return { ratio: (hi + 0.05) / (lo + 0.05), fg, bg };
  `;
  const failures = [];
  for (const ui of ["light", "dark"]) {
    if ((await driver.executeScript("return document.documentElement.getAttribute('data-ui-theme')")) !== ui) {
      await driver.findElement(By.css('[data-testid="status-bar"] [data-theme-toggle]')).click();
      await waitFor(`the ${ui} interface`, async () => (await driver.executeScript("return document.documentElement.getAttribute('data-ui-theme')")) === ui);
    }
    for (const theme of CODE_THEMES) {
      // Another window changing the preference: the stored record and its storage event.
      await driver.executeScript(
        `const key = 'editor-preferences';
         const record = { ...JSON.parse(localStorage.getItem(key) ?? '{}'), codeHighlightTheme: arguments[0] };
         const text = JSON.stringify(record);
         localStorage.setItem(key, text);
         dispatchEvent(new StorageEvent('storage', { key, newValue: text }));`,
        theme,
      );
      await waitFor(`the ${theme} theme`, async () => driver.executeScript("return document.getElementById('hljs-theme-link')?.getAttribute('data-theme') === arguments[0]", theme));
      // The theme's style sheet loads after the link names it: measure once
      // two readings a moment apart agree.
      let reading = await driver.executeScript(contrastScript);
      for (let tries = 0; tries < 20; tries++) {
        await new Promise((r) => setTimeout(r, 250));
        const next = await driver.executeScript(contrastScript);
        const same = JSON.stringify(next) === JSON.stringify(reading);
        reading = next;
        if (same) break;
      }
      const { ratio, fg, bg } = reading;
      if (!(ratio >= 4.5)) failures.push(`${ui}/${theme}: ${ratio.toFixed(2)} (${fg.map(Math.round)} on ${bg.map(Math.round)})`);
      if (theme === "atom-one-dark" || theme === "github") {
        await driver.executeScript("document.querySelector('.ProseMirror pre.code-block-pre').scrollIntoView({ block: 'center' })");
        await shot(`code-${ui}-${theme}`);
      }
    }
  }
  assert.deepEqual(failures, []);
});

test("a diagram label's text fits inside its box", async () => {
  const { driver } = program;
  await driver.wait(until.elementLocated(By.css('section[data-editor="mermaid"] .mermaid-svg-container svg .node')), 20000);
  await driver.executeScript("document.querySelector('section[data-editor=\"mermaid\"]').scrollIntoView({ block: 'center' })");
  const labels = await driver.executeScript(`
    return [...document.querySelectorAll('section[data-editor="mermaid"] svg .node')].map((node) => {
      const label = node.querySelector('.nodeLabel, text');
      // The label is clipped by its foreignObject, which was sized from the measured text.
      const box = (label.closest('foreignObject') ?? node.querySelector('rect, polygon, path, circle')).getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(label);
      const text = range.getBoundingClientRect();
      return { text: label.textContent, textWidth: text.width, boxWidth: box.width, textLeft: text.left, textRight: text.right, boxLeft: box.left, boxRight: box.right };
    });
  `);
  await shot("diagram");
  assert.deepEqual(labels.map((l) => l.text).sort(), ["Finish", "Start"]);
  for (const l of labels) assert.ok(l.textLeft >= l.boxLeft - 0.5 && l.textRight <= l.boxRight + 0.5, `"${l.text}" fits its box: ${JSON.stringify(l)}`);
});

test("the selection toolbar at the editor's left edge and the slash menu at its right edge lie inside the window", async () => {
  const { driver, editor } = program;
  // A double click on the paragraph's first word selects it; the toolbar opens on release.
  const first = await driver.findElement(By.xpath("//div[contains(@class,'ProseMirror')]/p[starts-with(normalize-space(.),'Leftmost')]"));
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", first);
  const origin = await driver.executeScript(
    `const text = arguments[0].firstChild; const range = document.createRange(); range.setStart(text, 0); range.setEnd(text, 3);
     const r = range.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
    first,
  );
  await driver.actions().move({ x: origin.x, y: origin.y }).doubleClick().perform();
  await waitFor("the selection toolbar", async () => !!(await rectOf('[data-testid="selection-toolbar"]')));
  await driver.sleep(200);
  await shot("selection-toolbar");
  assertInsideWindow(await rectOf('[data-testid="selection-toolbar"]'), "the selection toolbar");
  await editor.sendKeys(Key.ESCAPE);

  // The caret after the last blank of the paragraph's first line, at the editor's right edge.
  const long = await driver.findElement(By.xpath("//div[contains(@class,'ProseMirror')]/p[starts-with(normalize-space(.),'A line of words')]"));
  await driver.executeScript(
    `const p = arguments[0]; const text = p.firstChild; const range = document.createRange();
     const lineTop = (i) => { range.setStart(text, i); range.setEnd(text, i + 1); return range.getClientRects()[0].top; };
     const top = lineTop(0); let at = 0;
     for (let i = 0; i < text.length - 1; i++) { if (lineTop(i) > top + 2) break; if (text.data[i] === ' ') at = i + 1; }
     p.closest('.ProseMirror').focus();
     const sel = getSelection(); const caret = document.createRange(); caret.setStart(text, at); caret.collapse(true);
     sel.removeAllRanges(); sel.addRange(caret);`,
    long,
  );
  await driver.sleep(150);
  await editor.sendKeys("/");
  await waitFor("the slash menu", async () => !!(await rectOf('[data-testid="slash-menu"]')));
  await driver.sleep(200);
  await shot("slash-menu");
  assertInsideWindow(await rectOf('[data-testid="slash-menu"]'), "the slash menu");
  await editor.sendKeys(Key.ESCAPE, Key.BACK_SPACE);
});

test("the diagram and formula edit panels fit the window with their buttons visible", async () => {
  const { driver } = program;
  for (const [block, toolbar, panel] of [
    ['section[data-editor="mermaid"]', ".mermaid-toolbar", ".mermaid-edit-panel"],
    ['[data-editor="math-block"]', ".math-toolbar", ".math-edit-panel"],
  ]) {
    await driver.executeScript("document.querySelector(arguments[0]).scrollIntoView({ block: 'center' })", block);
    await driver.findElement(By.css(block)).click();
    await waitFor(`the toolbar of ${block}`, async () => !!(await rectOf(`${toolbar} .anticon-edit`)));
    await driver.sleep(200);
    await shot(toolbar.slice(1));
    assertInsideWindow(await rectOf(`${toolbar}.rich-block-toolbar`), toolbar);
    await driver.findElement(By.css(`${toolbar} .anticon-edit`)).click();
    await waitFor(`the edit panel of ${block}`, async () => !!(await rectOf(panel)));
    await driver.sleep(300);
    await shot(panel.slice(1));
    assertInsideWindow(await rectOf(panel), panel);
    const buttons = await driver.executeScript(
      `return [...document.querySelector(arguments[0]).querySelectorAll('[class*="-edit-panel__actions"] button')].map((b) => b.textContent.trim());`,
      panel,
    );
    assert.equal(buttons.length, 3, `Delete, Cancel and Save: ${buttons}`);
    for (let i = 0; i < buttons.length; i++) {
      const r = await driver.executeScript(
        `const b = document.querySelector(arguments[0]).querySelectorAll('[class*="-edit-panel__actions"] button')[arguments[1]]; const r = b.getBoundingClientRect();
         const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
         return { top: r.top, bottom: r.bottom, shown: !!hit && b.contains(hit) };`,
        panel,
        i,
      );
      assert.ok(r.top >= 0 && r.bottom <= (await driver.executeScript("return innerHeight")) && r.shown, `${panel} button "${buttons[i]}" is visible: ${JSON.stringify(r)}`);
    }
    // Cancel, the middle one of Delete, Cancel and Save.
    await driver.executeScript("document.querySelector(arguments[0]).querySelectorAll('[class*=\"-edit-panel__actions\"] button')[1].click()", panel);
    await waitFor(`the edit panel of ${block} closed`, async () => !(await rectOf(panel)));
  }
});

test("after typing 60 lines at the end of the document the caret line lies above the status bar", async () => {
  const { driver, editor } = program;
  await caretAtEnd(driver, editor);
  await driver.sleep(100);
  for (let i = 0; i < 60; i++) await editor.sendKeys(Key.ENTER, `line ${i}`);
  await driver.sleep(300);
  const geometry = await driver.executeScript(`
    const r = getSelection().getRangeAt(0).getBoundingClientRect();
    const status = document.querySelector('[data-testid="status-bar"]').getBoundingClientRect();
    const header = document.querySelector('.editor-stage__header')?.getBoundingClientRect();
    return { caretTop: r.top, caretBottom: r.bottom, statusTop: status.top, headerBottom: header ? header.bottom : 0 };
  `);
  await shot("typing-end");
  assert.ok(geometry.caretBottom > geometry.caretTop, JSON.stringify(geometry));
  assert.ok(geometry.caretBottom <= geometry.statusTop - 4, `the caret line is above the status bar: ${JSON.stringify(geometry)}`);
  assert.ok(geometry.caretTop >= geometry.headerBottom, `the caret line is below the toolbar: ${JSON.stringify(geometry)}`);
});

test("a task item typed in the editor has a box at the text's size, on its first line", async () => {
  const { driver, editor } = program;
  await caretAtEnd(driver, editor);
  await driver.sleep(100);
  await editor.sendKeys(Key.ENTER, "- [ ] a task typed just now");
  await waitFor("the task item", async () => driver.executeScript("return !!document.querySelector('.ProseMirror li[data-checked] .task-list-icon')"));
  await driver.sleep(200);
  const g = await driver.executeScript(`
    const li = [...document.querySelectorAll('.ProseMirror li[data-checked]')].pop();
    const icon = li.querySelector('.task-list-icon').getBoundingClientRect();
    const text = li.querySelector('.children p');
    const range = document.createRange(); range.selectNodeContents(text);
    const line = range.getClientRects()[0];
    return { iconTop: icon.top, iconBottom: icon.bottom, iconHeight: icon.height, lineTop: line.top, lineBottom: line.bottom, fontSize: parseFloat(getComputedStyle(text).fontSize) };
  `);
  await shot("task");
  assert.ok(g.iconHeight >= g.fontSize, `the box is at least the text's size: ${JSON.stringify(g)}`);
  const middle = (g.iconTop + g.iconBottom) / 2;
  assert.ok(middle >= g.lineTop && middle <= g.lineBottom, `the box stands on the text's first line: ${JSON.stringify(g)}`);
});

test("the file tree's context menu opened at the window's bottom lies inside the window", async () => {
  const { driver } = program;
  const folder = mkdtempSync(join(tmpdir(), "ravlo-looks-ws-"));
  try {
    writeFileSync(join(folder, "a.md"), "a\n");
    await openWorkspace(driver, folder);
    await showWorkspace(driver);
    const row = `[data-path="${join(folder, "a.md")}"]`;
    await waitFor("the tree row", async () => driver.executeScript("return !!document.querySelector(arguments[0])", row), 15000);
    await driver.executeScript(
      `const el = document.querySelector(arguments[0]); const r = el.getBoundingClientRect();
       el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: r.x + 10, clientY: innerHeight - 12 }));`,
      row,
    );
    await waitFor("the tree's context menu", async () => !!(await rectOf(".ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu")));
    await driver.sleep(300);
    await shot("tree-menu");
    assertInsideWindow(await rectOf(".ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu"), "the tree's context menu");
  } finally {
    await driver.actions().sendKeys(Key.ESCAPE).perform().catch(() => undefined);
    cleanup(folder);
  }
});
