// Entering a document in the real program brings the reader where they
// were: a tab switched back to shows the part of the document it showed when
// it was left, and a search hit in a document that is not shown opens it at
// the hit's line at the first click; the outline and the word count show the
// document entered, by a tab or from the document list.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { isDeepStrictEqual } from "node:util";
import { activePath, cleanup, handOver, makeHome, openWorkspace, READY_EDITOR, repoRoot, showPanel, showWorkspace, startProgram, texts, visible, waitForPage } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, until } = require("selenium-webdriver");

const paragraphs = (n, mark = () => "") => Array.from({ length: n }, (_, i) => `Paragraph ${i + 1} ${mark(i + 1)}text that fills the line.`).join("\n\n") + "\n";

// The editor's scrolling area, its scroll offset and the first paragraph whose bottom lies below its top.
const VIEW_STATE = `
  const pm = document.querySelector('[data-testid="markdown-editor"] .ProseMirror');
  let box = pm;
  while (box && !(['auto', 'scroll'].includes(getComputedStyle(box).overflowY) && box.scrollHeight > box.clientHeight)) box = box.parentElement;
  box = box ?? document.scrollingElement;
  const top = box.getBoundingClientRect().top;
  const first = [...pm.children].find((el) => el.getBoundingClientRect().bottom > top + 1);
  return { scrollTop: box.scrollTop, first: first?.textContent ?? null, top, bottom: box.getBoundingClientRect().bottom };`;

// A tab's title is its path, with a mark after it while it is a preview.
const waitShown = (driver, path) =>
  driver.wait(async () => ((await activePath(driver)) ?? "").startsWith(path) && (await driver.findElements(READY_EDITOR)).length > 0, 20000);

test("a tab switched back to shows what it showed when it was left", async () => {
  const home = makeHome();
  const long = join(home, "long.md");
  const other = join(home, "other.md");
  const upper = join(home, "upper.md");
  writeFileSync(long, paragraphs(150));
  writeFileSync(other, "# Other\n\nshort\n");
  writeFileSync(upper, paragraphs(150, () => "upper "));
  const { driver, stop, env } = await startProgram({ home, args: [long] });
  try {
    await waitForPage(driver);
    await waitShown(driver, long);
    // Scroll the long document to its middle.
    await driver.executeScript(VIEW_STATE.replace("return {", "box.scrollTop = box.scrollHeight / 2; return {"));
    await new Promise((r) => setTimeout(r, 300));
    const left = await driver.executeScript(VIEW_STATE);
    assert.ok(left.scrollTop > 1000 && left.first, JSON.stringify(left));
    handOver(env, other);
    await waitShown(driver, other);
    handOver(env, long);
    await waitShown(driver, long);
    await driver.wait(async () => (await driver.executeScript(VIEW_STATE)).first === left.first, 10000).catch(() => {});
    const back = await driver.executeScript(VIEW_STATE);
    assert.equal(back.first, left.first, `back at ${JSON.stringify(back)}, left at ${JSON.stringify(left)}`);
    // One left at its top comes back at its top, though the one shown
    // between was left scrolled to its middle.
    handOver(env, upper);
    await waitShown(driver, upper);
    handOver(env, long);
    await waitShown(driver, long);
    handOver(env, upper);
    await waitShown(driver, upper);
    await new Promise((r) => setTimeout(r, 300));
    const top = await driver.executeScript(VIEW_STATE);
    assert.ok(top.scrollTop < 1 && top.first?.startsWith("Paragraph 1 upper"), JSON.stringify(top));
  } finally {
    await stop();
    cleanup(home);
  }
});

test("a search hit in a document that is not shown opens it at the hit's line", async () => {
  const dir = mkdtempSync(join(tmpdir(), "ravlo-e2e-entry-"));
  writeFileSync(join(dir, "long.md"), paragraphs(150, (n) => (n === 120 ? "needle " : "")));
  writeFileSync(join(dir, "other.md"), "# Other\n\nshort\n");
  const home = makeHome();
  // No document is shown: the hit's document is opened by the click.
  const { driver, stop } = await startProgram({ home });
  try {
    await waitForPage(driver);
    assert.ok(await showWorkspace(driver), "the workspace tab shows");
    await openWorkspace(driver, dir);
    // The search tab is shown from the page's menu, beside the document area.
    await driver.actions().contextClick(await driver.findElement(By.css('[data-page-context-menu] [data-testid="empty-state"]'))).perform();
    await driver.wait(async () => visible(driver, '.context-menu-popup [data-menu-id$="left-tab-search"]'), 10000);
    await driver.findElement(By.css('.context-menu-popup [data-menu-id$="left-tab-search"]')).click();
    assert.ok(await showPanel(driver, '[data-testid="workspace-search"]', texts("layout", "sider.tabs.search")), "the search tab shows");
    await driver.findElement(By.css('[data-testid="workspace-search-input"]')).sendKeys("needle");
    const hit = await driver.wait(until.elementLocated(By.css(".ws-search__hit")), 15000);
    await hit.click();
    await waitShown(driver, join(dir, "long.md"));
    const inView = async () =>
      driver.executeScript(
        VIEW_STATE.replace(
          "return {",
          "const p = [...pm.children].find((el) => el.textContent.includes('needle')); const r = p?.getBoundingClientRect(); return { hit: !!r && r.top >= top - 1 && r.bottom <= box.getBoundingClientRect().bottom + 1,",
        ),
      );
    await driver.wait(async () => (await inView()).hit, 10000).catch(() => {});
    const seen = await inView();
    assert.ok(seen.hit, `the hit's paragraph is in view: ${JSON.stringify(seen)}`);
  } finally {
    await stop();
    cleanup(home);
    rmSync(dir, { recursive: true, force: true });
  }
});

// What the outline panel and the status bar's word count show.
const SIDE_STATE = `return {
  outline: [...document.querySelectorAll('[data-testid="outline-panel"] .outline-panel__item')].map((el) => el.textContent),
  words: Number(document.querySelector('[data-testid="status-counts"] [data-count="words"]')?.textContent.match(/[\\d,]+$/)?.[0].replace(/,/g, '') ?? -1),
};`;

test("the outline and the word count show the document entered by a tab or from the document list", async () => {
  const home = makeHome();
  const docs = {
    alpha: { path: join(home, "alpha.md"), text: "# Alpha one\n\nRed green blue.\n\n## Alpha two\n", outline: ["Alpha one", "Alpha two"], words: 7 },
    beta: { path: join(home, "beta.md"), text: "# Beta\n\nOne two three four five six seven eight nine.\n", outline: ["Beta"], words: 10 },
  };
  for (const doc of Object.values(docs)) writeFileSync(doc.path, doc.text);
  const { driver, stop, env } = await startProgram({ home, args: [docs.alpha.path] });
  try {
    await waitForPage(driver);
    await waitShown(driver, docs.alpha.path);
    const outlineLabels = texts("layout", "sider.tabs.outline");
    assert.ok(await showPanel(driver, '[data-testid="outline-panel"]', outlineLabels), "the outline shows");
    // Once the editor shows a document, the side panel and the status bar follow it (not the document left).
    const shows = async (doc, how) => {
      await waitShown(driver, doc.path);
      const want = { outline: doc.outline, words: doc.words };
      let seen;
      await driver.wait(async () => isDeepStrictEqual((seen = await driver.executeScript(SIDE_STATE)), want), 5000).catch(() => {});
      assert.deepEqual(seen, want, `${how}: ${doc.path}`);
    };
    await shows(docs.alpha, "at start");
    handOver(env, docs.beta.path);
    await shows(docs.beta, "opened beside");
    const clickTab = (path) =>
      driver.executeScript("[...document.querySelectorAll('body > #root .editor-tabs__tab')].find((t) => t.title.startsWith(arguments[0])).click()", path);
    await clickTab(docs.alpha.path);
    await shows(docs.alpha, "tab switched back to");
    await clickTab(docs.beta.path);
    await shows(docs.beta, "tab switched to again");
    // From the document list; the outline, shown before, stayed mounted behind it.
    assert.ok(await showPanel(driver, '[data-testid="document-list"]', texts("layout", "sider.tabs.documents")), "the document list shows");
    const row = await driver.wait(until.elementLocated(By.css(`[data-testid="document-list"] li[title=${JSON.stringify(docs.alpha.path)}]`)), 10000);
    await row.click();
    await waitShown(driver, docs.alpha.path);
    assert.ok(await showPanel(driver, '[data-testid="outline-panel"]', outlineLabels), "the outline shows again");
    await shows(docs.alpha, "opened from the document list");
  } finally {
    await stop();
    cleanup(home);
  }
});

test("text typed while a long document opens is typed into it once it is in, not lost", async () => {
  const home = makeHome();
  const long = join(home, "long.md");
  const other = join(home, "other.md");
  writeFileSync(long, paragraphs(20000));
  writeFileSync(other, "# Other\n\nshort\n");
  const { driver, stop, env } = await startProgram({ home, args: [other] });
  try {
    await waitForPage(driver);
    await waitShown(driver, other);
    handOver(env, long);
    // Its tab is there while its text is still on its way in.
    await driver.wait(async () => ((await activePath(driver)) ?? "").startsWith(long), 20000);
    await driver.actions().sendKeys("Typed").perform();
    const early = (await driver.findElements(READY_EDITOR)).length === 0;
    await waitShown(driver, long);
    const text = () => driver.executeScript(`return document.querySelector('[data-testid="markdown-editor"] .ProseMirror').textContent`);
    await driver.wait(async () => (await text()).includes("Typed"), 10000, "the keys typed during the open are not in the document");
    assert.ok(early, "the keys came after the document was in: the test did not type during the open");
    assert.ok(!(await text()).includes("TypedTyped"));
  } finally {
    await stop();
    cleanup(home);
  }
});
