// Memory benchmark in the real program (WebKitGTK under Xvfb): the web
// process's memory with one window showing a 1 MB document, and with an
// empty one, once the editor is ready and a few quiet seconds have passed.
// Beside it: a bare WebKitGTK window (bench_bare_html) showing the same
// page as static HTML (the program's DOM as it stands, scripts removed).
// RSS counts every page the process touches; PSS splits shared pages among
// the processes that share them.
//
// Run (after ./scripts/build.sh):
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/memory/run.mjs
import { spawn } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { cleanup, makeHome, READY_EDITOR, repoRoot, startProgram, userEnv, waitForPage } from "../../tests/e2e/harness.mjs";
import { ofSize } from "../lib/documents.mjs";
import { createRequire } from "node:module";

const require = createRequire(join(repoRoot, "web/package.json"));
const { until } = require("selenium-webdriver");
const SETTLE_MS = 5000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const mib = (kb) => `${(kb / 1024).toFixed(0).padStart(6)} MiB`;

/** RSS and PSS (kB) summed over the web processes started for this home. */
function webProcessMemory(home) {
  let rss = 0;
  let pss = 0;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0")[0].endsWith("WebKitWebProcess")) continue;
      if (!readFileSync(`/proc/${entry}/environ`, "utf8").split("\0").includes(`HOME=${home}`)) continue;
      const rollup = readFileSync(`/proc/${entry}/smaps_rollup`, "utf8");
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      /* gone meanwhile */
    }
  }
  return { rss, pss };
}

const PAGE_HTML = `
  const copy = document.documentElement.cloneNode(true);
  copy.querySelectorAll('script').forEach((s) => s.remove());
  return '<!doctype html>' + copy.outerHTML;`;

async function inProgram(text, marker) {
  const home = makeHome();
  const file = join(home, "doc.md");
  writeFileSync(file, text);
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await waitForPage(driver);
    const editor = await driver.wait(until.elementLocated(READY_EDITOR), 120000);
    if (marker) await driver.wait(async () => (await editor.getText()).includes(marker), 120000);
    await sleep(SETTLE_MS);
    const memory = webProcessMemory(home);
    const html = await driver.executeScript(PAGE_HTML);
    return { memory, html };
  } finally {
    await stop();
    cleanup(home);
  }
}

async function inBareWindow(html) {
  const home = makeHome();
  const file = join(home, "page.html");
  writeFileSync(file, html);
  const child = spawn(join(repoRoot, "build", "bench_bare_html"), [file], { env: userEnv(home), stdio: ["ignore", "ignore", "pipe"] });
  try {
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("the bare window did not load its page")), 120000);
      child.stderr.on("data", (chunk) => String(chunk).includes("LOADED") && (clearTimeout(timer), resolve()));
      child.on("exit", () => reject(new Error("the bare window ended")));
    });
    await sleep(SETTLE_MS);
    return webProcessMemory(home);
  } finally {
    child.kill("SIGKILL");
    cleanup(home);
  }
}

const rows = [];
for (const [label, text, marker] of [
  ["empty document", "", null],
  ["1 MB document", ofSize(1_000_000), "Section 0"],
]) {
  const program = await inProgram(text, marker);
  const bare = await inBareWindow(program.html);
  rows.push({ label, program: program.memory, bare });
}
console.log("web process memory      ravloMD RSS    bare RSS      ratio   ravloMD PSS    bare PSS      ratio");
for (const { label, program, bare } of rows)
  console.log(
    `${label.padEnd(18)} ${mib(program.rss)}  ${mib(bare.rss)}  ${(program.rss / bare.rss).toFixed(2).padStart(6)}x  ${mib(program.pss)}  ${mib(bare.pss)}  ${(program.pss / bare.pss).toFixed(2).padStart(6)}x`,
  );
console.log("target: 1 MB document <= 1.5x the bare window holding its HTML");
