// Workspace figures of the page in the real program, over the benchmark's
// tree of 20,000 Markdown files (made by run.sh): the time from opening the
// folder to its tree shown in the sidebar, and from a keystroke in the search
// field to the first results on screen, beside ripgrep on the same tree.
// The page's figure includes the search field's 300 ms of quiet before it
// asks; it is printed with and without it. Beside them: the scan and search
// commands called alone (the native side, the message and its parse), the
// scan answer's size and the rows the tree drew.
//
//   xvfb-run -a node bench/workspace/page.mjs [runs] [tree]
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { createRequire } from "node:module";
import { resolve } from "node:path";
import { cleanup, invoke, repoRoot, startProgram, waitForHost } from "../../tests/e2e/harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key } = require("selenium-webdriver");

const TREE = process.argv[3] ?? "/tmp/ravlo-bench-tree";
const RUNS = Number(process.argv[2] ?? 5);
const DEBOUNCE_MS = 300;
const QUERY = "needle42";

if (!existsSync(`${TREE}/.complete`)) {
  console.error(`the tree is missing: run bench/workspace/run.sh first (it makes ${TREE})`);
  process.exit(1);
}

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

function timeCommand(cmd, args) {
  const start = process.hrtime.bigint();
  try {
    execFileSync(cmd, args, { stdio: ["ignore", "ignore", "ignore"] });
  } catch {
    // rg answers 1 when nothing matched; the time still counts.
  }
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function showPanel(driver, css, label) {
  for (let i = 0; i < 100; i++) {
    const shown = await driver.executeScript(
      `const el = document.querySelector(arguments[0]);
       if (el && el.getClientRects().length > 0) return true;
       for (const tab of document.querySelectorAll('[role="tab"], .ant-tabs-tab, button')) if (arguments[1].includes(tab.textContent.trim())) { tab.click(); break; }
       return false;`,
      css,
      label,
    );
    if (shown) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the panel ${css} does not show`);
}

// Opens the tree as the workspace from the page (closing the one open
// before, so nothing of it is on screen) and answers the milliseconds until
// its first entries are on screen.
async function openToTree(driver) {
  const before = await invoke(driver, "workspace_current");
  if (before.value) await invoke(driver, "workspace_close", { lease: before.value.lease });
  await driver.wait(async () => driver.executeScript("return document.querySelectorAll('[data-path]').length === 0"), 10000);
  // Let the window finish following the close before the clock starts.
  await new Promise((r) => setTimeout(r, 500));
  const opened = await invoke(driver, "workspace_open_folder", { folder: TREE });
  if (!opened.ok) throw new Error(JSON.stringify(opened));
  return driver.executeAsyncScript(
    `const [config, done] = arguments;
     const start = performance.now();
     const below = config.folders[0].path + '/';
     const shown = () => [...document.querySelectorAll('[data-path]')].some((el) => el.dataset.path.startsWith(below));
     window.__RAVLO_HOST__.invoke('workspace_activate_config', { path: config.configPath, expectedGeneration: 0, preparedConfig: config })
       .then(() => {
         const poll = () => (shown() ? done(performance.now() - start) : requestAnimationFrame(poll));
         poll();
       }, () => done(-1));`,
    opened.value,
  );
}

// Where the time of an open goes: the scan command called alone (the native
// walk, the answer's JSON and its parse in the page), the answer's size, and
// the rows the tree drew.
async function scanAlone(driver) {
  const current = await invoke(driver, "workspace_current");
  return driver.executeAsyncScript(
    `const [lease, root, done] = arguments;
     const start = performance.now();
     window.__RAVLO_HOST__.invoke('workspace_scan', { root, sort: 'name', lease, supportedExtensions: ['md', 'markdown', 'png'] })
       .then((answer) => done({ ms: performance.now() - start, bytes: JSON.stringify(answer).length, rows: document.querySelectorAll('[data-path]').length }), () => done(null));`,
    current.value.lease,
    TREE,
  );
}

// The search command called alone, with the options the search field uses.
async function searchAlone(driver) {
  const current = await invoke(driver, "workspace_current");
  return driver.executeAsyncScript(
    `const [lease, root, query, done] = arguments;
     const start = performance.now();
     window.__RAVLO_HOST__.invoke('workspace_search', { query, roots: [root], sort: 'name', opts: { caseSensitive: false, wholeWord: false, regex: false }, lease })
       .then(() => done(performance.now() - start), () => done(-1));`,
    current.value.lease,
    TREE,
    QUERY,
  );
}

// Puts the whole query into the empty search field in one input event, as
// its last keystroke would, and answers the milliseconds until hits are on screen.
async function keystrokeToResults(driver, field) {
  await field.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  await driver.wait(async () => driver.executeScript("return document.querySelectorAll('.ws-search__hit').length === 0"), 5000);
  await new Promise((r) => setTimeout(r, DEBOUNCE_MS + 200));
  return driver.executeAsyncScript(
    `const [input, query, done] = arguments;
     const start = performance.now();
     const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
     setter.call(input, query);
     input.dispatchEvent(new Event('input', { bubbles: true }));
     const poll = () => (document.querySelector('.ws-search__hit') ? done(performance.now() - start) : requestAnimationFrame(poll));
     poll();`,
    field,
    QUERY,
  );
}

const { driver, stop, home } = await startProgram();
try {
  await waitForHost(driver);
  await showPanel(driver, '[data-testid="workspace-pane"]', ["工作区", "Workspace", "工作區", "ワークスペース", "작업 공간"]);
  const opens = [];
  for (let i = 0; i < RUNS; i++) opens.push(await openToTree(driver));
  const scans = [];
  for (let i = 0; i < RUNS; i++) scans.push(await scanAlone(driver));
  // The search tab sits in a group of its own; the page's menu shows any left tab.
  await driver.actions().contextClick(await driver.findElement(By.css('[data-page-context-menu] [data-testid="empty-state"]'))).perform();
  await driver.wait(async () => (await driver.findElements(By.css('.context-menu-popup [data-menu-id$="left-tab-search"]'))).length > 0, 5000);
  await driver.findElement(By.css('.context-menu-popup [data-menu-id$="left-tab-search"]')).click();
  await showPanel(driver, '[data-testid="workspace-search"]', ["搜索", "Search", "搜尋", "検索", "검색"]);
  const field = await driver.findElement(By.css('[data-testid="workspace-search-input"]'));
  const searches = [];
  const searchCalls = [];
  for (let i = 0; i < RUNS; i++) {
    searches.push(await keystrokeToResults(driver, field));
    searchCalls.push(await searchAlone(driver));
  }

  const rgList = median(Array.from({ length: RUNS }, () => timeCommand("rg", ["--files", "--max-depth", "25", "-g", "*.md", "-g", "*.png", TREE])));
  const rgSearch = median(Array.from({ length: RUNS }, () => timeCommand("rg", ["-F", "-i", "-m", "20", "-g", "*.md", "-g", "*.markdown", "--max-depth", "25", "-n", QUERY, TREE])));
  const open = median(opens);
  const search = median(searches);
  const ratio = (a, b) => (a / Math.max(b, 1)).toFixed(2);
  console.log(`tree: ${TREE}, median of ${RUNS} runs`);
  console.log(`open to tree shown      page ${open.toFixed(0)} ms   rg --files ${rgList.toFixed(0)} ms   ratio ${ratio(open, rgList)}`);
  // Without a GPU the engine's GL path sometimes paints no frame for a second
  // or more (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1 avoids it): such outliers show here.
  console.log(`  each open: ${opens.map((x) => x.toFixed(0)).join(" ")} ms`);
  const scan = scans.filter(Boolean);
  if (scan.length)
    console.log(`  of which the scan command alone ${median(scan.map((x) => x.ms)).toFixed(0)} ms (answer ${(scan[0].bytes / 1024).toFixed(0)} KiB); rows drawn ${scan[0].rows}`);
  console.log(`keystroke to results    page ${search.toFixed(0)} ms (${(search - DEBOUNCE_MS).toFixed(0)} ms after the 300 ms quiet)   rg ${rgSearch.toFixed(0)} ms   ratio ${ratio(search - DEBOUNCE_MS, rgSearch)}`);
  console.log(`  of which the search command alone ${median(searchCalls).toFixed(0)} ms`);
  console.log("(the tree shows at most 2,000 entries; rg lists every file and includes its process start-up)");
} finally {
  await stop();
  cleanup(home);
}
