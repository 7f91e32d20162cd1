// Memory benchmark in the real program (WebKitGTK under Xvfb): the memory
// of the web process of the program's one window (every WebKitWebProcess
// started for the run's home; the page's workers are threads of it, the
// network process is left out on both sides) with a 1 MB document, and with
// an empty one, once the editor is ready and a few quiet seconds have passed.
// Beside it, two bare WebKitGTK windows (bench_bare_html) of the same size:
// one showing the program's DOM as it stands as static HTML (scripts removed,
// linked style sheets written in; a long document's window draws only the
// blocks near the view, so this page holds a few screens of the document),
// and one showing that page with the whole document in the editor's place,
// as static HTML from a CommonMark renderer: the bare window holding the
// document's HTML.
// RSS counts every page the process touches; PSS splits shared pages among
// the processes that share them. The machine's available memory is printed
// with each row: the engine releases memory when the system runs short, so a
// reading taken then is low.
//
// Run (after ./scripts/build.sh):
//   xvfb-run -n <display> -s "-screen 0 1400x1000x24" node bench/memory/run.mjs
import { spawn } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { cleanup, makeHome, READY_EDITOR, repoRoot, startProgram, userEnv, waitForPage } from "../../tests/e2e/harness.mjs";
import { ofSize } from "../lib/documents.mjs";
import { createRequire } from "node:module";

const require = createRequire(join(repoRoot, "web/package.json"));
const { until } = require("selenium-webdriver");
const { micromark } = await import(require.resolve("micromark"));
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

/**
 * The page as static HTML, its linked style sheets written in (the bare
 * window's file cannot load them from the program's scheme); with an
 * argument, that HTML in the editor's place.
 */
const PAGE_HTML = `
  const copy = document.documentElement.cloneNode(true);
  copy.querySelectorAll('script').forEach((s) => s.remove());
  const sheets = new Map([...document.styleSheets].filter((s) => s.href).map((s) => [s.href, s]));
  copy.querySelectorAll('link[rel=stylesheet]').forEach((link) => {
    const sheet = sheets.get(link.href);
    const style = document.createElement('style');
    style.textContent = sheet ? [...sheet.cssRules].map((r) => r.cssText).join('\\n') : '';
    link.replaceWith(style);
  });
  const editor = copy.querySelector('.ProseMirror');
  if (arguments[0] !== undefined && editor) editor.innerHTML = arguments[0];
  return '<!doctype html>' + copy.outerHTML;`;

const availableMiB = () => Number(/^MemAvailable:\s+(\d+)/m.exec(readFileSync("/proc/meminfo", "utf8"))[1]) >> 10;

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
    const available = availableMiB();
    const html = await driver.executeScript(PAGE_HTML);
    const wholeHtml = await driver.executeScript(PAGE_HTML, micromark(text));
    return { memory, available, html, wholeHtml };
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
    return { ...webProcessMemory(home), available: availableMiB() };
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
  const drawn = await inBareWindow(program.html);
  const whole = await inBareWindow(program.wholeHtml);
  rows.push({ label, program: { ...program.memory, available: program.available }, drawn, whole });
}
const cell = (bare, program) =>
  `${mib(bare.rss)} ${(program.rss / bare.rss).toFixed(2).padStart(5)}x ${mib(bare.pss)} ${(program.pss / bare.pss).toFixed(2).padStart(5)}x`;
console.log(
  "web process memory      ravloMD RSS / PSS           bare, DOM as drawn: RSS  ratio  PSS  ratio     bare, whole document: RSS  ratio  PSS  ratio   available MiB (ravloMD, drawn, whole)",
);
for (const { label, program, drawn, whole } of rows)
  console.log(
    `${label.padEnd(18)} ${mib(program.rss)} ${mib(program.pss)}     ${cell(drawn, program)}     ${cell(whole, program)}     ${program.available} ${drawn.available} ${whole.available}`,
  );
console.log(
  "ratios are ravloMD / bare; target: 1 MB document <= 1.5x the bare window holding its HTML (the whole document's column)",
);
