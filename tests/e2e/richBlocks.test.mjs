// Rich blocks in the real program: a document with a diagram, formulas, a
// table of contents, code blocks and front matter renders each of them and,
// saved without an edit, stays byte for byte what it was; diagrams and
// formulas from a file run no script (a flag the would-be script sets stays
// unset); diagrams far below the visible part render only once scrolled near;
// the code block toolbar sits above the block being typed in and copies
// what the block holds when pressed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { autoSaveHome, caretAtEnd, cleanup, makeHome, openInEditor, repoRoot } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const EDITOR = By.css('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror');

// Waits for a selector inside the editor; on a time-out reports what the editor shows.
async function waitFor(driver, selector, timeout = 20000) {
  try {
    return await driver.wait(until.elementLocated(By.css(selector)), timeout);
  } catch {
    const html = await driver.executeScript("return document.querySelector('.ProseMirror')?.innerHTML.slice(0, 3000)");
    assert.fail(`no ${selector} within ${timeout} ms; the editor shows: ${html}`);
  }
}

const RICH = `---
title: Rich blocks
tags: [one, two]
updated: 2024-01-01 00:00:00
---

# Overview

<!-- @node:toc -->
* [Overview](#overview)
  * [Details](#details)

\`\`\`mermaid
graph TD
  A[Start] --> B[End]
\`\`\`

$$
E = mc^2
$$

Inline $a^2 + b^2$ formula.

\`\`\`js
const answer = 42;
function twice(x) { return x * 2; }
\`\`\`

\`\`\`
def greet(name):
    return "hello " + name
\`\`\`

## Details

Closing text.
`;

test("a document with every rich block renders each one and is saved unedited byte for byte", async () => {
  const home = await autoSaveHome();
  const file = join(home, "rich.md");
  writeFileSync(file, RICH);
  const { driver, stop } = await openInEditor(home, file);
  try {
    await waitFor(driver, 'section[data-editor="mermaid"] .mermaid-svg-container svg');
    await waitFor(driver, 'section[data-editor="math-block"] mjx-container svg');
    await waitFor(driver, '[data-editor="math-inline"] mjx-container svg');
    await waitFor(driver, 'section[data-editor="code-block"] code span.hljs-keyword');
    await waitFor(driver, 'section[data-editor="yaml"] .yaml-field[data-yaml-key="title"]');
    const toc = await driver.executeScript(
      "return [...document.querySelectorAll('body > #root section[data-editor=\"toc\"] .toc-node-item')].map((li) => li.textContent)",
    );
    assert.deepEqual(toc, ["Overview", "Details"]);
    const inlineLabel = await driver.executeScript("return document.querySelector('[data-editor=\"math-inline\"] svg').getAttribute('aria-label')");
    assert.equal(inlineLabel, "a^2 + b^2");
    // The formula library and the highlight theme come from the program's own assets.
    const assets = await driver.executeScript(`return {
      origin: location.origin,
      mathjax: [...document.scripts].map((s) => s.src).filter((src) => src.includes("mathjax")),
      theme: document.getElementById("hljs-theme-link")?.getAttribute("data-theme") ?? null,
    }`);
    assert.ok(assets.mathjax.length > 0 && assets.mathjax.every((src) => src.startsWith(assets.origin + "/mathjax/")), JSON.stringify(assets));
    assert.equal(assets.theme, "atom-one-dark");

    // The cursor in the block without a language: it is labelled, not written.
    await driver.executeScript(`
      const code = [...document.querySelectorAll('section[data-editor="code-block"]')].find((s) => s.dataset.language === "");
      const target = code.querySelector("code");
      target.closest('.ProseMirror').focus();
      const range = document.createRange(); range.setStart(target.firstChild ?? target, 1); range.collapse(true);
      getSelection().removeAllRanges(); getSelection().addRange(range);`);
    await driver.wait(
      async () => driver.executeScript("return !!document.querySelector('section[data-editor=\"code-block\"][data-language=\"\"] .code-block-lang--detected')"),
      10000,
    );
    await driver.findElement(EDITOR).sendKeys(Key.chord(Key.CONTROL, "s"));
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(readFileSync(file, "utf8"), RICH);
    const detected = await driver.executeScript("return document.querySelector('.code-block-lang--detected').textContent");
    assert.equal(detected, "python");
  } finally {
    await stop();
    cleanup(home);
  }
});

const HOSTILE = `# Hostile content

\`\`\`mermaid
graph TD
  A[Click me] --> B["<img src=x onerror=window.__pwned='img'>"]
  click A call __pwnedCall()
  click B href "javascript:window.__pwned='link'"
\`\`\`

Formula $\\href{javascript:window.__pwned='href'}{x}$ here.

$$
\\href{javascript:window.__pwned='block'}{y} + \\style{position:fixed;top:0}{z}
$$
`;

test("diagrams and formulas from a file run no script", async () => {
  const home = await autoSaveHome();
  const file = join(home, "hostile.md");
  writeFileSync(file, HOSTILE);
  const { driver, stop } = await openInEditor(home, file);
  try {
    await driver.executeScript("window.__pwnedCall = () => { window.__pwned = 'click'; };");
    const svg = await waitFor(driver, 'section[data-editor="mermaid"] .mermaid-svg-container svg');
    await waitFor(driver, '[data-editor="math-inline"] mjx-container svg');
    await waitFor(driver, 'section[data-editor="math-block"] mjx-container svg');
    // A real click on the diagram, then a click event on every node and link.
    await driver.actions().move({ origin: svg }).click().perform();
    await driver.executeScript(`
      for (const el of document.querySelectorAll('.ProseMirror g.node, .ProseMirror g.node *, .ProseMirror svg a, .ProseMirror mjx-container [data-mml-node]')) {
        el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
      }`);
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await driver.executeScript("return window.__pwned ?? null"), null);
    const leftovers = await driver.executeScript(`
      const root = document.querySelector('.ProseMirror');
      const found = [];
      for (const el of root.querySelectorAll('*')) {
        for (const attr of el.attributes) {
          const address = /^(href|xlink:href|src|action|formaction)$/i.test(attr.name);
          if (/^on/i.test(attr.name) || (address && /javascript:/i.test(attr.value))) found.push(el.tagName + ' ' + attr.name);
        }
      }
      for (const el of root.querySelectorAll('mjx-container [style]')) if (/position/i.test(el.getAttribute('style'))) found.push('style ' + el.getAttribute('style'));
      return found;`);
    assert.deepEqual(leftovers, []);
    assert.equal(readFileSync(file, "utf8"), HOSTILE);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("diagrams far below the visible part wait until the window is scrolled near them", async () => {
  const home = await autoSaveHome();
  const file = join(home, "many.md");
  const filler = Array.from({ length: 40 }, (_, i) => `Filler paragraph ${i} between the diagrams.`).join("\n\n");
  const sections = Array.from({ length: 12 }, (_, i) => `## Part ${i}\n\n\`\`\`mermaid\ngraph TD\n  A${i}[Start ${i}] --> B${i}[End ${i}]\n\`\`\`\n\n${filler}`);
  writeFileSync(file, sections.join("\n\n") + "\n");
  const { driver, stop } = await openInEditor(home, file);
  // Which diagrams have drawn their picture, by the label each one carries
  // (a long document's blocks far from the view are not in the page at all).
  const rendered = () =>
    driver.executeScript(
      `return [...document.querySelectorAll('.ProseMirror section[data-editor="mermaid"] .mermaid-svg-container svg')].map((svg) => (svg.textContent.match(/Start (\\d+)/) ?? [])[1]).filter(Boolean).map(Number)`,
    );
  try {
    await waitFor(driver, 'section[data-editor="mermaid"] .mermaid-svg-container svg');
    await new Promise((r) => setTimeout(r, 1500));
    const first = await rendered();
    assert.ok(first.includes(0), `the first diagram: ${JSON.stringify(first)}`);
    assert.ok(!first.includes(11), `the last diagram rendered while far out of view: ${JSON.stringify(first)}`);
    await driver.executeScript(`
      let scroller = document.querySelector('.ProseMirror').parentElement;
      while (scroller && !(/(auto|scroll)/.test(getComputedStyle(scroller).overflowY) && scroller.scrollHeight > scroller.clientHeight)) scroller = scroller.parentElement;
      scroller ??= document.scrollingElement;
      scroller.scrollTop = scroller.scrollHeight;`);
    // Near the end, the last diagram is drawn; brought into view, it renders.
    await driver.wait(
      () =>
        driver.executeScript(`
          const last = [...document.querySelectorAll('.ProseMirror section[data-editor="mermaid"]')].at(-1);
          // (Until the window has followed the scroll, the last one drawn is far above.)
          if (!last || last.getBoundingClientRect().top < -3 * innerHeight) return false;
          last.scrollIntoView({ block: "center" });
          return true;`),
      10000,
    );
    await driver.wait(async () => (await rendered()).includes(11), 20000, "the last diagram did not render once scrolled to");
  } finally {
    await stop();
    cleanup(home);
  }
});

const TOOLBAR = ".code-block-toolbar .code-block-toolbar";

test("the code block toolbar stays above the block typed in and copies the text the block holds then", async () => {
  const home = makeHome();
  const file = join(home, "code.md");
  writeFileSync(file, "Intro paragraph.\n\n".repeat(8) + "```js\nconst answer = 42;\n```\n\nEnd.\n");
  const { driver, stop } = await openInEditor(home, file);
  try {
    const code = await waitFor(driver, 'section[data-editor="code-block"] pre code');
    await caretAtEnd(driver, code);
    await driver.findElement(EDITOR).sendKeys(" // typed");
    // (The toolbar's own element, inside the overlay root of the same class name.)
    await waitFor(driver, TOOLBAR);
    const gap = () =>
      driver.executeScript(`
        const bar = document.querySelector(arguments[0]).getBoundingClientRect();
        const pre = document.querySelector('section[data-editor="code-block"] pre').getBoundingClientRect();
        return Math.round(pre.top - bar.bottom);`, TOOLBAR);
    assert.equal(await gap(), 0, "the toolbar is not right above its block");
    await driver.findElement(EDITOR).sendKeys(" more");
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await gap(), 0, "the toolbar moved off its block while typing");
    await driver.findElement(By.css(`${TOOLBAR} .anticon-copy`)).click();
    let copied = "";
    await driver.wait(
      () => (copied = spawnSync("xclip", ["-o", "-selection", "clipboard"], { encoding: "utf8", timeout: 5000 }).stdout ?? "").includes("more"),
      10000,
      "the clipboard does not hold the block's text",
    );
    assert.equal(copied, "const answer = 42; // typed more");
  } finally {
    await stop();
    cleanup(home);
  }
});
