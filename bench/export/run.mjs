// Export time of a 20 KB and a 200 KB document (each with a diagram and
// formulas): to single-file HTML and to PDF through the real program, the
// PDF both to the moment the save dialog is asked and to the written file
// (median of several runs), beside printing the very same paper HTML with a
// bare hidden WebKitGTK web view and its print operation. The ratio PDF /
// bare print is what the export's own machinery (materialisation, the paper
// window, the scheme, the font subsetting) costs on top of the engine's
// print; the sizes show what the subsetting saves over the engine's own file.
// Usage: xvfb-run -a node bench/export/run.mjs [runs]   (after ./scripts/build.sh)
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { cleanup, makeHome, repoRoot, startProgram, userEnv, waitForHost } from "../../tests/e2e/harness.mjs";

const runs = Number(process.argv[2] ?? 3);
const bare = join(repoRoot, "build", "bench_bare_print");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function buildBare() {
  const flags = spawnSync("pkg-config", ["--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"], { encoding: "utf8" }).stdout.trim().split(/\s+/);
  const cc = spawnSync("c++", ["-std=c++20", "-O2", "-o", bare, join(repoRoot, "bench/export/bare_print.cpp"), ...flags], { stdio: "inherit" });
  if (cc.status !== 0) throw new Error("the bare print program does not build");
}

function documentOf(bytes) {
  const parts = ["```mermaid", "graph TD", "  A[Start] --> B{Check}", "  B -->|yes| C[Done]", "  B -->|no| A", "```", ""];
  parts.push("$$", "\\int_0^1 x^2 \\, dx = \\frac{1}{3}", "$$", "");
  for (let i = 0; parts.join("\n").length < bytes; i++) {
    parts.push(`## Section ${i}`, "", `Paragraph ${i} with $e^{i\\pi} + ${i} = ${i - 1}$: ` + "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ".repeat(8), "");
    parts.push("- first item", "- second item with **bold** and `code`", "");
    parts.push("| a | b |", "| --- | --- |", `| ${i} | ${i * 2} |`, "");
    parts.push("```js", `const value${i} = ${i};`, "```", "");
  }
  return "# Benchmark\n\n" + parts.join("\n");
}

// Milliseconds from the call to the save dialog's question and to the end.
async function timed(driver, script, target) {
  await driver.executeScript(
    "window.__dialogAt = null; window.__ravloDesktopFilePort__.current.save = async () => { window.__dialogAt = performance.now(); return arguments[0]; };",
    target,
  );
  const answer = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const t0 = performance.now();
     (${script})().then((ok) => done({ ok, ms: performance.now() - t0, dialog: window.__dialogAt - t0 }), (e) => done({ ok: false, e: String(e) }));`,
  );
  if (!answer.ok) throw new Error(`export failed: ${answer.e ?? "nothing written"}`);
  return answer;
}

function bareOnce(html, pdf, home) {
  return new Promise((ok, fail) => {
    const child = spawn(bare, [html, pdf], { env: userEnv(home), stdio: ["ignore", "ignore", "pipe"] });
    let buf = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      fail(new Error("the bare print did not finish"));
    }, 120000);
    child.stderr.on("data", (d) => {
      buf += d;
      const m = /PRINTED ([\d.]+)/.exec(buf);
      if (m) {
        clearTimeout(timer);
        ok(Number(m[1]));
      }
    });
  });
}

async function measure(name, bytes) {
  const home = makeHome();
  mkdirSync(join(home, "out"), { recursive: true });
  const docPath = join(home, `${name}.md`);
  const markdown = documentOf(bytes);
  writeFileSync(docPath, markdown);
  const program = await startProgram({ home, args: [docPath] });
  const html = [];
  const pdf = [];
  let paper = "";
  try {
    const { driver } = program;
    await waitForHost(driver);
    await driver.wait(async () => driver.executeScript("return !!window.__ravloExportAutomation && !!document.querySelector('[data-editor=ravloMDEditor] h1')"), 30000);
    for (let i = 0; i < runs; i++) html.push((await timed(driver, "() => window.__ravloExportAutomation.exportSingleHtml()", join(home, "out", `b${i}.html`))).ms);
    for (let i = 0; i < runs; i++) pdf.push(await timed(driver, "() => window.__ravloExportAutomation.exportPdf('user')", join(home, "out", `b${i}.pdf`)));
    paper = await driver.executeAsyncScript(
      "const done = arguments[arguments.length - 1]; window.__ravloExportAutomation.paperHtml(arguments[0]).then(done, (e) => done(''));",
      markdown,
    );
  } finally {
    await program.stop();
  }
  const paperPath = join(home, "out", "paper.html");
  writeFileSync(paperPath, paper);
  const printed = [];
  for (let i = 0; i < runs; i++) printed.push(await bareOnce(paperPath, join(home, "out", `bare${i}.pdf`), home));
  const sizeKb = (p) => (statSync(p).size / 1024).toFixed(0);
  const total = median(pdf.map((r) => r.ms));
  console.log(`${name}: ${(markdown.length / 1024).toFixed(0)} KB of Markdown, paper ${(paper.length / 1024).toFixed(0)} KB`);
  console.log(`  single-file HTML export:  ${median(html).toFixed(0)} ms (median of ${runs})`);
  console.log(`  PDF export, to the dialog: ${median(pdf.map((r) => r.dialog)).toFixed(0)} ms`);
  console.log(`  PDF export, to the file:   ${total.toFixed(0)} ms`);
  console.log(`  bare WebKitGTK print:      ${median(printed).toFixed(0)} ms (load to finished print)`);
  console.log(`  ratio PDF export / bare print: ${(total / median(printed)).toFixed(2)}`);
  console.log(`  PDF size: ${sizeKb(join(home, "out", "b0.pdf"))} KB (bare print of the same paper: ${sizeKb(join(home, "out", "bare0.pdf"))} KB)`);
  cleanup(home);
}

buildBare();
await measure("20 KB document", 20_000);
await measure("200 KB document", 200_000);
