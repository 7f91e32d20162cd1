// Replace across files in the real program: a workspace of 272 Markdown
// files of about 10 KB, each with one hit, is searched in the search panel
// and "replace all" is clicked; the time from the click to the end of the run
// (the button ready again, every file on disk replaced) is printed beside a
// plain Node loop that writes the same bytes the way the native write does
// (temporary file, flush, rename, folder flush), and `sed -i` on the same
// files. Also prints when the page's steps ended (every file read and
// replaced natively, every file written, the summary shown: marks the page
// sets, ms after the click), the longest task of the page while the run
// lasted (a 4 ms timer loop notes every gap) and how many progress counts
// the panel showed in the frames of each run. The native calls themselves
// cannot be counted from here: the host object the page calls is frozen.
//
//   xvfb-run -n <display> node bench/workspace/replace.mjs [runs]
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

// Searches the fresh fixture, clicks "replace all" and answers the
// milliseconds until the run ended, with the page's marks and tasks.
async function replaceRun(driver, dir, field) {
  writeFixture(dir);
  // The watcher's rescan of the fixture's writes (its 200 ms debounce and
  // the page's 250 ms delay) is over before the click, so it is not timed.
  await new Promise((r) => setTimeout(r, 1500));
  await field.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  await driver.wait(async () => driver.executeScript("return document.querySelectorAll('.ws-search__file').length === 0"), 10000);
  await field.sendKeys(QUERY);
  await driver.wait(
    async () => driver.executeScript("return document.querySelectorAll('.ws-search__file').length === arguments[0]", FILES),
    20000,
  );
  const measured = await driver.executeAsyncScript(
    `const [count, done] = arguments;
     const button = document.querySelector('[data-testid="workspace-replace-all"]');
     const start = performance.now();
     let started = false;
     let longest = 0;
     let longestAt = 0;
     let last = start;
     let stop = false;
     const tick = () => {
       const now = performance.now();
       if (now - last - 4 > longest) {
         longest = now - last - 4;
         longestAt = last - start;
       }
       last = now;
       if (!stop) setTimeout(tick, 4);
     };
     setTimeout(tick, 4);
     const counts = new Set();
     button.click();
     const poll = () => {
       const shown = document.querySelector('[data-testid="workspace-replace-progress"]');
       if (shown) counts.add(shown.textContent);
       const busy = button.classList.contains('ant-btn-loading');
       if (busy) started = true;
       const end = (ms) => {
         stop = true;
         const marks = Object.fromEntries(["replace.computed", "replace.written", "replace.noticed"].map((n) => [n, (performance.getEntriesByName(n, "mark").at(-1)?.startTime ?? NaN) - start]));
         done({ ms, longest, longestAt, marks, progress: counts.size });
       };
       if (started && !busy) end(performance.now() - start);
       else if (performance.now() - start > 60000) end(-1);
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
  console.log(`replace across ${FILES} files (10 KB each), median of ${RUNS} runs`);
  console.log(
    `click to run ended      page ${page.toFixed(0)} ms   node atomic-write loop ${node.toFixed(0)} ms   ratio ${(page / Math.max(node, 1)).toFixed(2)}   sed -i ${sed.toFixed(0)} ms (no flush)   target <= 1000 ms`,
  );
  // A build that sets no marks prints no steps.
  const steps = Object.keys(runs[0].marks).filter((n) => runs.every((r) => typeof r.marks[n] === "number")).sort((a, b) => median(runs.map((r) => r.marks[a])) - median(runs.map((r) => r.marks[b])));
  console.log(`the page's steps        ${steps.map((n) => `${n.replace("replace.", "")} ${median(runs.map((r) => r.marks[n])).toFixed(0)}`).join(", ")}, run ended ${page.toFixed(0)} (ms after the click, median)`);
  console.log(
    `longest page task       median ${median(runs.map((r) => r.longest)).toFixed(0)} ms (each run: ${runs.map((r) => `${r.longest.toFixed(0)} ms at ${r.longestAt.toFixed(0)}`).join(", ")})`,
  );
  console.log(`progress counts shown   ${runs.map((r) => r.progress).join(", ")} (distinct counts painted in each run)`);
} finally {
  await stop();
  cleanup(home);
  rmSync(dir, { recursive: true, force: true });
  rmSync(plain, { recursive: true, force: true });
}
