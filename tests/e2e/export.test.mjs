// Export in the real program: a document with a heading, a table, an image
// and code exported to single-file HTML (opened again in the web view, where
// the image shows without any outside resource) and printed to an A4 PDF
// through the hidden paper window, both chosen from the application menu;
// the inline-style extraction in the shipped engine, reached through the
// page's automation entry. The save dialog is answered at the page's file
// port.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { chooseFromMenu, cleanup, makeHome, startFrame, startProgram, waitForHost } from "./harness.mjs";

// A 2x2 red PNG.
const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==";
const DOC = [
  "# Quarterly Report",
  "",
  "Intro paragraph with `inline code`.",
  "",
  "| Region | Sales |",
  "| --- | --- |",
  "| North | 42 |",
  "",
  `![chart](data:image/png;base64,${PNG})`,
  "",
  "```js",
  "const total = 42;",
  "```",
  "",
].join("\n");

const documentShown = (driver) => driver.wait(async () => driver.executeScript("return !!document.querySelector('[data-editor=ravloMDEditor] h1')"), 20000);

async function ready(driver) {
  await waitForHost(driver);
  await driver.wait(async () => driver.executeScript("return !document.getElementById('boot-splash')"), 15000);
  // A first start given a file shows a still copy of the frame with its first
  // blocks until the editor takes over: the editor's own heading, not the copy's.
  await driver.wait(async () => driver.executeScript("return !!window.__ravloExportAutomation && !document.getElementById('light-frame') && !!document.querySelector('[data-editor=ravloMDEditor] h1')"), 20000);
}

async function run(driver, script, ...args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     Promise.resolve().then(() => (${script})(...Array.from(arguments).slice(0, -1))).then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: String(e && e.message || e) }));`,
    ...args,
  );
}

const answerSave = (driver, path) => driver.executeScript("window.__ravloDesktopFilePort__.current.save = async () => arguments[0];", path);

test("a document exports to single-file HTML that shows its image from inside the file, and prints to an A4 PDF", async () => {
  const home = makeHome();
  const doc = join(home, "report.md");
  writeFileSync(doc, DOC);
  const program = await startFrame({ home, args: [doc] });
  const { driver } = program;
  try {
    await documentShown(driver);
    const htmlPath = join(home, "report.html");
    await answerSave(driver, htmlPath);
    await chooseFromMenu(driver, ["file", "export", "export-html"]);
    await driver.wait(() => existsSync(htmlPath) && readFileSync(htmlPath, "utf8").includes("</html>"), 20000, "the HTML file");
    const page = readFileSync(htmlPath, "utf8");
    assert.match(page, /^<!doctype html>/);
    assert.match(page, /<title>Quarterly Report<\/title>/);
    assert.match(page, /<table/);
    // The code block is highlighted: its text is split into spans.
    assert.match(page.replace(/<[^>]+>/g, ""), /const total = 42;/);
    // Nothing is loaded from outside the file.
    assert.doesNotMatch(page, /(src|href)="https?:/);

    // Opened in the web view, the page shows the image from its own bytes.
    await driver.executeScript("document.open(); document.write(arguments[0]); document.close();", page);
    await driver.wait(async () => driver.executeScript("const i = document.querySelector('article img'); return !!i && i.complete && i.naturalWidth === 2;"), 10000);
    assert.equal(await driver.executeScript("return document.querySelector('article h1').textContent"), "Quarterly Report");
  } finally {
    await program.stop();
  }

  const again = await startFrame({ home, args: [doc] });
  try {
    await documentShown(again.driver);
    const pdfPath = join(home, "report.pdf");
    await answerSave(again.driver, pdfPath);
    await chooseFromMenu(again.driver, ["file", "export", "export-pdf"]);
    // The file is complete once the print has finished and the paper window is gone.
    await again.driver.wait(
      async () => existsSync(pdfPath) && readFileSync(pdfPath).includes("%%EOF") && (await run(again.driver, "() => window.__RAVLO_HOST__.invoke('plugin:window|get_all_windows')")).v?.length === 1,
      30000,
      "the PDF file",
    );
    assert.equal(readFileSync(pdfPath).subarray(0, 5).toString(), "%PDF-");
    const info = spawnSync("pdfinfo", [pdfPath], { encoding: "utf8" });
    assert.match(info.stdout, /Page size:\s+595(\.\d+)? x 84[12](\.\d+)? pts \(A4\)/);
    const text = spawnSync("pdftotext", [pdfPath, "-"], { encoding: "utf8" }).stdout;
    assert.match(text, /Quarterly Report/);
    assert.match(text, /North/);
    // The paper window is gone again.
    const labels = await run(again.driver, "() => window.__RAVLO_HOST__.invoke('plugin:window|get_all_windows')");
    assert.deepEqual(labels, { ok: true, v: ["main"] });
  } finally {
    await again.stop();
    cleanup(home);
  }
});

// About three A4 pages of text in regular, bold, italic and monospaced faces.
function reportOfPages() {
  const lines = ["# Annual Report", ""];
  for (let i = 1; i <= 14; i++) {
    lines.push(`## Section ${i}`, "", `Paragraph ${i} has **bold words**, *italic words* and \`inline code\`. ` + "The quick brown fox jumps over the lazy dog. ".repeat(6), "");
  }
  return lines.join("\n");
}

// Share of inked pixels on the first page, drawn small in grey.
function inkOfFirstPage(pdfPath) {
  const pgm = spawnSync("pdftoppm", ["-r", "50", "-gray", "-f", "1", "-l", "1", "-singlefile", pdfPath], { maxBuffer: 1 << 24 }).stdout;
  // The header "P5\n<w> <h>\n255\n" is followed by one byte per pixel.
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.subarray(0, 40).toString("latin1"));
  const pixels = pgm.subarray(header[0].length);
  let dark = 0;
  for (const p of pixels) if (p < 200) dark++;
  return dark / pixels.length;
}

test("a PDF of a few pages embeds only font subsets, and the save dialog is asked while the document still renders", async () => {
  const home = makeHome();
  const doc = join(home, "annual.md");
  writeFileSync(doc, reportOfPages());
  const program = await startProgram({ home, args: [doc] });
  const { driver } = program;
  try {
    await ready(driver);
    const pdfPath = join(home, "annual.pdf");
    // The order of the dialog's question and the hidden rendering session's coming and going.
    await driver.executeScript(
      `const steps = (window.__exportSteps = []);
       const session = (node) => node.nodeType === 1 && node.getAttribute("aria-hidden") === "true" && (node.getAttribute("style") || "").includes("-99999px");
       new MutationObserver((records) => {
         for (const r of records) {
           for (const n of r.addedNodes) if (session(n)) steps.push("rendering");
           for (const n of r.removedNodes) if (session(n)) steps.push("rendered");
         }
       }).observe(document.body, { childList: true });
       window.__ravloDesktopFilePort__.current.save = async () => (steps.push("asked"), arguments[0]);`,
      pdfPath,
    );
    const exported = await run(driver, "() => window.__ravloExportAutomation.exportPdf('user')");
    assert.deepEqual(exported, { ok: true, v: true });
    const steps = await driver.executeScript("return window.__exportSteps");
    assert.ok(steps.includes("rendered") && steps.indexOf("asked") < steps.indexOf("rendered"), steps.join(", "));

    const pages = Number(/Pages:\s+(\d+)/.exec(spawnSync("pdfinfo", [pdfPath], { encoding: "utf8" }).stdout)?.[1]);
    assert.ok(pages >= 3, `${pages} pages`);
    const fonts = spawnSync("pdffonts", [pdfPath], { encoding: "utf8" }).stdout.trim().split("\n").slice(2);
    assert.ok(fonts.length >= 3, fonts.join("\n"));
    // Columns from the end: object ID (two), uni, sub, emb.
    for (const row of fonts) {
      const cols = row.trim().split(/\s+/);
      assert.deepEqual(cols.slice(-5, -2), ["yes", "yes", "yes"], row);
    }
    // Whole font files made this file several megabytes.
    const size = statSync(pdfPath).size;
    assert.ok(size < 1024 * 1024, `${size} bytes for ${pages} pages`);
    assert.match(spawnSync("pdftotext", [pdfPath, "-"], { encoding: "utf8" }).stdout, /Section 14/);
    // The subset fonts still draw their glyphs: the text page carries ink.
    assert.ok(inkOfFirstPage(pdfPath) > 0.02);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("inline-style extraction in the shipped engine", async () => {
  const home = makeHome();
  const doc = join(home, "abc.md");
  writeFileSync(doc, "# Title\n\nabc\n");
  const program = await startProgram({ home, args: [doc] });
  const { driver } = program;
  try {
    await ready(driver);
    const whole = await run(driver, "() => window.__ravloExportAutomation.extractInlineHtml()");
    assert.equal(whole.ok, true);
    assert.equal(whole.v.ok, true);
    assert.match(whole.v.html, /Title/);
    // The editor shows the document as before.
    assert.equal(await driver.executeScript("return document.querySelector('[data-editor=ravloMDEditor] p').textContent"), "abc");

    // Styled by the theme alone: a paragraph keeps its colour off (the same as
    // its parent's), bold text gets its differing colour; generated content
    // before a heading becomes a real section.
    const probe = await run(
      driver,
      `async () => {
        const style = document.createElement("style");
        style.textContent = '#export-probe h2::before { content: "\\\\00a7  "; color: rgb(1, 2, 3); }';
        document.head.appendChild(style);
        const root = document.createElement("div");
        root.id = "export-probe";
        root.setAttribute("data-editor", "ravloMDEditor");
        root.innerHTML = '<h2>Heading</h2><p>plain <strong data-editor="bold">bold</strong></p><p><img src="data:image/png;base64,${PNG}"></p><p style="width: 50%">half</p>';
        document.body.appendChild(root);
        try {
          const html = await window.__ravloExportAutomation.inlineStyles(root);
          const out = document.createElement("div");
          out.innerHTML = html;
          const p = out.querySelector("p");
          return {
            pColor: p.style.color,
            strongColor: out.querySelector("strong").style.color,
            before: out.querySelector("h2").firstElementChild?.tagName + ":" + out.querySelector("h2").firstElementChild?.textContent,
            imgWidth: out.querySelector("img").style.width,
            half: out.querySelectorAll("p")[2].style.width,
          };
        } finally { root.remove(); style.remove(); }
      }`,
    );
    assert.equal(probe.ok, true, probe.e);
    assert.equal(probe.v.pColor, "");
    assert.notEqual(probe.v.strongColor, "");
    assert.equal(probe.v.before, "SECTION:\u00a7 ");
    assert.equal(probe.v.imgWidth, "");
    assert.equal(probe.v.half, "50%");
  } finally {
    await program.stop();
    cleanup(home);
  }
});

test("an empty document has nothing to extract", async () => {
  const home = makeHome();
  const doc = join(home, "empty.md");
  writeFileSync(doc, "");
  const program = await startProgram({ home, args: [doc] });
  const { driver } = program;
  try {
    await waitForHost(driver);
    await driver.wait(async () => driver.executeScript("return !!window.__ravloExportAutomation && !!document.querySelector('[data-editor=ravloMDEditor]')"), 20000);
    const empty = await run(driver, "() => window.__ravloExportAutomation.extractInlineHtml()");
    assert.deepEqual(empty, { ok: true, v: { ok: false, reason: "content-empty" } });
  } finally {
    await program.stop();
    cleanup(home);
  }
});
