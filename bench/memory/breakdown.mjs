// Where the web process's memory goes, in the real program (WebKitGTK under
// Xvfb): one window opens a document, and from the moment its text shows the
// process's RSS is printed every half second; then its mappings grouped by
// name (anonymous memory split by protection and mapping size), beside the
// same for a bare window (bench_bare_html) showing the page as static HTML.
// With JSC_logGC=1 in the environment the engine prints each collection of
// every JavaScript heap (the page's and each worker's) on stderr: the size
// before a collection and "=> N kb" live after it.
//
// Run (after ./scripts/build.sh):
//   xvfb-run -n <display> -s "-screen 0 1400x1000x24" node bench/memory/breakdown.mjs [empty|1mb] [seconds]
import { spawn } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";
import { cleanup, makeHome, READY_EDITOR, repoRoot, startProgram, userEnv, waitForPage } from "../../tests/e2e/harness.mjs";
import { ofSize } from "../lib/documents.mjs";

const require = createRequire(join(repoRoot, "web/package.json"));
const { until } = require("selenium-webdriver");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const text = process.argv[2] === "empty" ? "" : ofSize(1_000_000);
const seconds = Number(process.argv[3] ?? 10);

function webProcesses(home) {
  const pids = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0")[0].endsWith("WebKitWebProcess")) continue;
      if (readFileSync(`/proc/${entry}/environ`, "utf8").split("\0").includes(`HOME=${home}`)) pids.push(entry);
    } catch {
      /* gone meanwhile */
    }
  }
  return pids;
}

/** RSS and the private dirty part of it (what the engine's memory pressure handler counts), MiB. */
function resident(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(rollup)?.[1] ?? 0) >> 10;
  return `${field("Rss")} (private dirty ${field("Private_Dirty")}, lazy free ${field("LazyFree")}, anonymous ${field("Anonymous")})`;
}

/** RSS (kB) by mapping name; anonymous mappings by protection and size class. */
function mappings(pid) {
  const groups = new Map();
  let name = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (head) {
      const mb = (parseInt(head[2], 16) - parseInt(head[1], 16)) / 1048576;
      const size = mb < 4 ? "< 4 MB" : mb < 64 ? "< 64 MB" : ">= 64 MB";
      name = head[4].replace(/\(deleted\)/, "").replace(/^\/memfd:.*/, (m) => m.replace(/\d+/g, "")).trim();
      name ||= `[anonymous ${head[3]}, mappings ${size}]`;
      continue;
    }
    const rss = /^Rss:\s+(\d+)/.exec(line);
    if (rss && name) groups.set(name, (groups.get(name) ?? 0) + Number(rss[1]));
  }
  return groups;
}

function printMappings(label, home) {
  for (const pid of webProcesses(home)) {
    const rows = [...mappings(pid).entries()].sort((a, b) => b[1] - a[1]);
    const total = rows.reduce((sum, [, kb]) => sum + kb, 0);
    console.log(`${label}: web process ${pid}, ${(total / 1024).toFixed(0)} MiB`);
    for (const [name, kb] of rows.slice(0, 12)) console.log(`  ${(kb / 1024).toFixed(1).padStart(7)} MiB  ${name}`);
  }
}

const home = makeHome();
const file = join(home, "doc.md");
writeFileSync(file, text);
const { driver, stop } = await startProgram({ home, args: [file] });
let html;
try {
  await waitForPage(driver);
  const editor = await driver.wait(until.elementLocated(READY_EDITOR), 120000);
  if (text) await driver.wait(async () => (await editor.getText()).includes("Section 0"), 120000);
  const shown = Date.now();
  for (let i = 0; i <= seconds * 2; i++) {
    const at = ((Date.now() - shown) / 1000).toFixed(1);
    console.log(`+${at.padStart(5)} s  RSS ${webProcesses(home).map(resident).join(" + ")} MiB`);
    await sleep(500);
  }
  printMappings("ravloMD", home);
  html = await driver.executeScript(
    "const copy = document.documentElement.cloneNode(true); copy.querySelectorAll('script').forEach((s) => s.remove()); return '<!doctype html>' + copy.outerHTML;",
  );
} finally {
  await stop();
  cleanup(home);
}

const bareHome = makeHome();
const page = join(bareHome, "page.html");
writeFileSync(page, html);
const child = spawn(join(repoRoot, "build", "bench_bare_html"), [page], { env: userEnv(bareHome), stdio: ["ignore", "ignore", "pipe"] });
try {
  await new Promise((resolve) => child.stderr.on("data", (chunk) => String(chunk).includes("LOADED") && resolve()));
  await sleep(5000);
  printMappings("bare window, the DOM as drawn", bareHome);
} finally {
  child.kill("SIGKILL");
  cleanup(bareHome);
}
