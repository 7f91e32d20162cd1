// Replace across files in the real program: a workspace of 272 Markdown
// files of about 10 KB, each with one hit, is searched in the search panel
// and "replace all" is clicked; the time from the click to the end of the run
// (the button ready again, every file on disk replaced) is printed beside a
// plain Node loop that writes the same bytes the way the native write does
// (temporary file, flush, rename, folder flush), and `sed -i` on the same
// files. Also prints the native calls the page made during the run.
//
//   xvfb-run -a node bench/workspace/replace.mjs [runs]
import { execFileSync } from "node:child_process";
import { closeSync, fsyncSync, mkdirSync, mkdtempSync, openSync, readFileSync, renameSync, rmSync, writeFileSync, writeSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { cleanup, openWorkspace, repoRoot, showPanel, showWorkspace, startProgram, texts, visible, waitForPage } from "../../tests/e2e/harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key } = require("selenium-webdriver");

const RUNS = Number(process.argv[2] ?? 5);
const FILES = 272;
const QUERY = "needle42";
const REPLACEMENT = "thread77";

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// The same texts every run: 272 files in 17 folders, one hit each.
const words = "alpha beta gamma delta notes markdown editor window folder search tree line table image quick brown fox".split(" ");
let seed = 7;
const rand = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};
const fixture = Array.from({ length: FILES }, (_, i) => {
  const lines = [];
  let size = 0;
  while (size < 10_000) {
    const line = Array.from({ length: 6 + rand(8) }, () => words[rand(words.length)]).join(" ");
    lines.push(line);
    size += line.length + 1;
  }
  lines[lines.length >> 1] += ` ${QUERY} here`;
  return { name: join(`part${String(i % 17).padStart(2, "0")}`, `note${String(i).padStart(3, "0")}.md`), text: lines.join("\n") + "\n" };
});

function writeFixture(dir) {
  for (const { name, text } of fixture) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), text);
  }
}

const allReplaced = (dir) => fixture.every(({ name }) => !readFileSync(join(dir, name), "utf8").includes(QUERY));

// The native write of one file: a temporary file beside it, flushed, renamed over it, the folder flushed.
function atomicWrite(path, text) {
  const temp = join(dirname(path), `.${Date.now()}.tmp`);
  const fd = openSync(temp, "w");
  writeSync(fd, text);
  fsyncSync(fd);
  closeSync(fd);
  renameSync(temp, path);
  const folder = openSync(dirname(path), "r");
  fsyncSync(folder);
  closeSync(folder);
}

function timeNodeLoop(dir) {
  writeFixture(dir);
  const start = process.hrtime.bigint();
  for (const { name } of fixture) {
    const path = join(dir, name);
    atomicWrite(path, readFileSync(path, "utf8").replaceAll(QUERY, REPLACEMENT));
  }
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function timeSed(dir) {
  writeFixture(dir);
  const start = process.hrtime.bigint();
  execFileSync("sed", ["-i", `s/${QUERY}/${REPLACEMENT}/g`, ...fixture.map(({ name }) => join(dir, name))]);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function showSearch(driver) {
  const panel = '[data-testid="workspace-search"]';
  if (await visible(driver, panel)) return;
  await driver.actions().contextClick(await driver.findElement(By.css('[data-page-context-menu] [data-testid="empty-state"]'))).perform();
  await driver.wait(async () => visible(driver, '.context-menu-popup [data-menu-id$="left-tab-search"]'), 5000);
  await driver.findElement(By.css('.context-menu-popup [data-menu-id$="left-tab-search"]')).click();
  if (!(await showPanel(driver, panel, texts("layout", "sider.tabs.search")))) throw new Error("the search panel does not show");
}

// Counts the page's native calls by command while the run lasts (none
// are counted when the host object cannot be wrapped).
const COUNT_CALLS = `
  const host = window.__RAVLO_HOST__;
  if (!window.__benchCounted) {
    window.__benchCounted = true;
    const invoke = host.invoke.bind(host);
    try {
      host.invoke = (cmd, args) => {
        window.__benchCalls[cmd] = (window.__benchCalls[cmd] ?? 0) + 1;
        return invoke(cmd, args);
      };
    } catch {}
  }
  window.__benchCalls = {};`;

// Searches the fresh fixture, clicks "replace all" and answers the
// milliseconds until the run ended, with the native calls it made.
async function replaceRun(driver, dir, field) {
  writeFixture(dir);
  await field.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  await driver.wait(async () => driver.executeScript("return document.querySelectorAll('.ws-search__file').length === 0"), 10000);
  await field.sendKeys(QUERY);
  await driver.wait(
    async () => driver.executeScript("return document.querySelectorAll('.ws-search__file').length === arguments[0]", FILES),
    20000,
  );
  const measured = await driver.executeAsyncScript(
    `const [count, done] = arguments;
     ${COUNT_CALLS}
     const button = document.querySelector('[data-testid="workspace-replace-all"]');
     const start = performance.now();
     let started = false;
     button.click();
     const poll = () => {
       const busy = button.classList.contains('ant-btn-loading');
       if (busy) started = true;
       if (started && !busy) done({ ms: performance.now() - start, calls: window.__benchCalls });
       else if (performance.now() - start > 60000) done({ ms: -1, calls: {} });
       else requestAnimationFrame(poll);
     };
     poll();`,
    FILES,
  );
  if (measured.ms < 0) throw new Error("the replace did not end within a minute");
  if (!allReplaced(dir)) throw new Error("not every file was replaced on disk");
  return measured;
}

const dir = mkdtempSync(join(tmpdir(), "ravlo-bench-replace-"));
const plain = mkdtempSync(join(tmpdir(), "ravlo-bench-replace-plain-"));
writeFixture(dir);
const { driver, stop, home } = await startProgram();
try {
  await waitForPage(driver);
  if (!(await showWorkspace(driver))) throw new Error("the workspace panel does not show");
  await openWorkspace(driver, dir);
  await driver.wait(async () => visible(driver, `[data-path=${JSON.stringify(dir)}]`), 10000);
  await showSearch(driver);
  await driver.findElement(By.css('[data-testid="workspace-replace-toggle"]')).click();
  await driver.findElement(By.css('[data-testid="workspace-replace-input"]')).sendKeys(REPLACEMENT);
  const field = await driver.findElement(By.css('[data-testid="workspace-search-input"]'));
  const runs = [];
  for (let i = 0; i < RUNS; i++) runs.push(await replaceRun(driver, dir, field));
  const node = median(Array.from({ length: RUNS }, () => timeNodeLoop(plain)));
  const sed = median(Array.from({ length: RUNS }, () => timeSed(plain)));
  const page = median(runs.map((r) => r.ms));
  const calls = runs[runs.length - 1].calls;
  const total = Object.values(calls).reduce((n, c) => n + c, 0);
  console.log(`replace across ${FILES} files (10 KB each), median of ${RUNS} runs`);
  console.log(
    `click to run ended      page ${page.toFixed(0)} ms   node atomic-write loop ${node.toFixed(0)} ms   ratio ${(page / Math.max(node, 1)).toFixed(2)}   sed -i ${sed.toFixed(0)} ms (no flush)`,
  );
  if (total > 0) console.log(`native calls of one run: ${total} (${Object.entries(calls).map(([c, n]) => `${c} ${n}`).join(", ")})`);
} finally {
  await stop();
  cleanup(home);
  rmSync(dir, { recursive: true, force: true });
  rmSync(plain, { recursive: true, force: true });
}
