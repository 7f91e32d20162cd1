// The workspace sidebar in the real program: a folder opened as the active
// workspace shows its tree and follows changes made outside; text is
// searched and replaced across two files on disk, with the progress shown
// while the replace runs; and, with the entry
// commands, files are created, renamed and moved by drag and drop from the
// tree with the link that pointed at the moved file rewritten; an entry is
// inserted into the open document as a reference relative to its folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { atRest, cleanup, invoke, openWorkspace, repoRoot, showPanel, showWorkspace, startProgram, texts, typeAtEnd, visible, waitForHost } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The search tab sits in a group of its own; the page's menu (a right click
// beside the document area) shows any left tab.
async function showSearch(driver) {
  const panel = '[data-testid="workspace-search"]';
  if (await visible(driver, panel)) return true;
  await driver.actions().contextClick(await driver.findElement(By.css('[data-page-context-menu] [data-testid="empty-state"]'))).perform();
  await waitFor("the page menu", () => visible(driver, '.context-menu-popup [data-menu-id$="left-tab-search"]'));
  await driver.findElement(By.css('.context-menu-popup [data-menu-id$="left-tab-search"]')).click();
  return showPanel(driver, panel, texts("layout", "sider.tabs.search"));
}

const row = (path) => `[data-path=${JSON.stringify(path)}]`;

async function waitFor(what, check, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

async function withWorkspace(files, run) {
  const dir = mkdtempSync(join(tmpdir(), "ravlo-e2e-wsui-"));
  for (const [name, text] of Object.entries(files)) {
    const path = join(dir, name);
    mkdirSync(resolve(path, ".."), { recursive: true });
    if (text !== null) writeFileSync(path, text);
  }
  const { driver, stop, home } = await startProgram();
  try {
    await waitForHost(driver);
    assert.ok(await showWorkspace(driver), "the workspace tab shows");
    await openWorkspace(driver, dir);
    await waitFor("the tree", () => visible(driver, row(dir)));
    await run(driver, dir);
  } finally {
    await stop();
    cleanup(home);
    rmSync(dir, { recursive: true, force: true });
  }
}

test("an opened folder shows its tree, and a file added outside appears", async () => {
  await withWorkspace({ "readme.md": "# Start\n", "notes/b.md": "b\n", "notes/pic.png": "x", "skip.txt": "x" }, async (driver, dir) => {
    for (const path of [join(dir, "readme.md"), join(dir, "notes"), join(dir, "notes", "b.md"), join(dir, "notes", "pic.png")]) {
      assert.ok(await visible(driver, row(path)), path);
    }
    assert.equal(await visible(driver, row(join(dir, "skip.txt"))), false);
    writeFileSync(join(dir, "notes", "added outside.md"), "new\n");
    await waitFor("the file added outside", () => visible(driver, row(join(dir, "notes", "added outside.md"))));
  });
});

test("search and replace across two files writes both on disk", async () => {
  await withWorkspace({ "a.md": "the quick fox\n", "sub/b.md": "fox and fox\n", "c.md": "no match\n" }, async (driver, dir) => {
    assert.ok(await showSearch(driver), "the search tab shows");
    const input = await driver.findElement(By.css('[data-testid="workspace-search-input"]'));
    await input.sendKeys("fox");
    await waitFor("two files of hits", async () =>
      driver.executeScript("return document.querySelectorAll('.ws-search__file').length === 2"),
    );
    await driver.findElement(By.css('[data-testid="workspace-replace-toggle"]')).click();
    await driver.findElement(By.css('[data-testid="workspace-replace-input"]')).sendKeys("cat");
    // Notes every progress text shown, and whether the run was still going then.
    await driver.executeScript(
      `const button = document.querySelector('[data-testid="workspace-replace-all"]');
       window.__progressSeen = [];
       new MutationObserver(() => {
         const shown = document.querySelector('[data-testid="workspace-replace-progress"]');
         if (shown) window.__progressSeen.push({ text: shown.textContent, running: button.classList.contains('ant-btn-loading') });
       }).observe(document.body, { subtree: true, childList: true, characterData: true });`,
    );
    await driver.findElement(By.css('[data-testid="workspace-replace-all"]')).click();
    await waitFor("both files replaced on disk", () =>
      readFileSync(join(dir, "a.md"), "utf8") === "the quick cat\n" && readFileSync(join(dir, "sub", "b.md"), "utf8") === "cat and cat\n",
    );
    assert.equal(readFileSync(join(dir, "c.md"), "utf8"), "no match\n");
    await waitFor("the run to end", async () =>
      driver.executeScript("return !document.querySelector('[data-testid=\"workspace-replace-all\"]').classList.contains('ant-btn-loading')"),
    );
    const forms = texts("shell", "workspace.replaceProgress").map(
      (form) => new RegExp(`^${form.replace(/[.*+?^${}()|[\]\\]/g, "\\$&").replace("\\{\\{done\\}\\}", "[0-2]").replace("\\{\\{total\\}\\}", "2")}$`),
    );
    const seen = await driver.executeScript("return window.__progressSeen");
    assert.ok(
      seen.some((s) => s.running && forms.some((form) => form.test(s.text))),
      `progress of the two files shown while the run went on: ${JSON.stringify(seen)}`,
    );
    assert.equal(await visible(driver, '[data-testid="workspace-replace-progress"]'), false, "the progress goes with the run");
  });
});

// Fires the HTML drag events of a drag from one element onto another, as a mouse drag would.
async function dragOnto(driver, fromCss, toCss) {
  await driver.executeScript(
    `const from = document.querySelector(arguments[0]), to = document.querySelector(arguments[1]);
     const data = new DataTransfer();
     const fire = (el, type) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
     fire(from, 'dragstart'); fire(to, 'dragenter'); fire(to, 'dragover'); fire(to, 'drop'); fire(from, 'dragend');`,
    fromCss,
    toCss,
  );
}

// Types the text over the field's whole content and presses Enter. The
// content is selected by script: a held Control would turn the typed "r"
// into the reload key.
async function replaceText(driver, field, text) {
  await driver.executeScript("arguments[0].focus(); arguments[0].select();", field);
  await field.sendKeys(text, Key.ENTER);
}

async function chooseMenuItem(driver, labels) {
  await waitFor("the context menu", () =>
    driver.executeScript(
      `const labels = arguments[0];
       const item = [...document.querySelectorAll('.ant-dropdown-menu-item')].find((el) => labels.includes(el.textContent.trim()));
       if (item) item.click();
       return !!item;`,
      labels,
    ),
  );
}

test("files are created, renamed and moved from the tree, and the link to a moved file follows it", async (t) => {
  await withWorkspace({ "index.md": "see [the note](note.md)\n", "archive/.keep": null }, async (driver, dir) => {
    const probe = await invoke(driver, "workspace_create_entry", {});
    if (!probe.ok && /not found/.test(String(probe.error))) {
      t.skip("the native entry commands are not in the program yet");
      return;
    }
    assert.ok(await visible(driver, row(join(dir, "archive"))), "the archive folder is in the tree");

    await driver.actions().contextClick(await driver.findElement(By.css(row(dir)))).perform();
    await chooseMenuItem(driver, texts("shell", "workspace.newFile"));
    const name = await driver.wait(until.elementLocated(By.css('[data-testid="workspace-new-entry-input"]')), 10000);
    await replaceText(driver, name, "draft");
    await waitFor("draft.md on disk", () => existsSync(join(dir, "draft.md")));
    await waitFor("draft.md in the tree", () => visible(driver, row(join(dir, "draft.md"))));
    await waitFor("the dialog gone", async () => !(await visible(driver, ".ant-modal-wrap")));

    await driver.findElement(By.css(row(join(dir, "draft.md")))).click();
    await driver.findElement(By.css('[data-testid="workspace-tree"]')).sendKeys(Key.F2);
    const rename = await driver.wait(until.elementLocated(By.css('[data-testid="workspace-rename-input"]')), 10000);
    await replaceText(driver, rename, "note.md");
    await waitFor("note.md on disk", () => existsSync(join(dir, "note.md")) && !existsSync(join(dir, "draft.md")));
    await waitFor("note.md in the tree", () => visible(driver, row(join(dir, "note.md"))));

    await dragOnto(driver, row(join(dir, "note.md")), row(join(dir, "archive")));
    await waitFor("the reference question", () => atRest(driver, '[data-testid="workspace-ref-fix-with-refs"]'));
    await driver.findElement(By.css('[data-testid="workspace-ref-fix-with-refs"]')).click();
    await waitFor("the file moved on disk", () => existsSync(join(dir, "archive", "note.md")) && !existsSync(join(dir, "note.md")));
    await waitFor("the link rewritten", () => readFileSync(join(dir, "index.md"), "utf8") === "see [the note](archive/note.md)\n");
  });
});

const EDITOR = '[data-testid="markdown-editor"][data-ready="true"] .ProseMirror';

// Opens an element's context menu with the event a right click sends. A
// right click synthesised by WebDriver also delivers a primary click, which
// on a tree row would open the file.
async function openContextMenu(driver, css) {
  await driver.executeScript(
    `const el = document.querySelector(arguments[0]); const r = el.getBoundingClientRect();
     el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: r.x + 10, clientY: r.y + r.height / 2 }));`,
    css,
  );
}

test("an entry inserted from the tree becomes a reference relative to the document; without a document it warns; a folder's search shows the search panel", async () => {
  await withWorkspace({ "index.md": "start\n", "notes/b.md": "b\n" }, async (driver, dir) => {
    const target = row(join(dir, "notes", "b.md"));
    await waitFor("the notes folder open", () => visible(driver, target));
    await openContextMenu(driver, target);
    await chooseMenuItem(driver, texts("shell", "workspace.insertToDoc"));
    const warnings = texts("shell", "workspace.insertNoDoc");
    await waitFor("the no-document warning", () =>
      driver.executeScript("return [...document.querySelectorAll('.ant-notification-notice')].some((n) => arguments[0].some((w) => n.textContent.includes(w)))", warnings),
    );

    // The tree may be drawn again meanwhile (its folder is watched): the row is clicked once it is there.
    await waitFor("index.md clicked in the tree", () => driver.findElement(By.css(row(join(dir, "index.md")))).then((r) => r.click()).then(() => true, () => false));
    await waitFor("index.md in the editor", () => driver.executeScript("return document.querySelector(arguments[0])?.innerText.trim() === 'start'", EDITOR));
    await typeAtEnd(driver, await driver.findElement(By.css(EDITOR)), "see ");
    await openContextMenu(driver, target);
    await chooseMenuItem(driver, texts("shell", "workspace.insertToDoc"));
    await waitFor("the link in the editor", () => driver.executeScript("return !!document.querySelector(arguments[0] + ' a')", EDITOR));
    await waitFor("the unsaved mark", () => visible(driver, '.status-bar__save[data-save-state="unsaved"]'));
    await driver.findElement(By.css('.status-bar__save[data-save-state="unsaved"]')).click();
    await waitFor("the reference saved", () => readFileSync(join(dir, "index.md"), "utf8") === "start\n\nsee [b](notes/b.md)\n");

    await openContextMenu(driver, row(join(dir, "notes")));
    await chooseMenuItem(driver, texts("shell", "workspace.searchInFolder"));
    await waitFor("the search panel", () => visible(driver, '[data-testid="workspace-search"]'));
  });
});
