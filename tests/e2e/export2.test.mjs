// Every output of a document with rich blocks holds what the editor shows, in
// the real program: a document (tests/e2e/fixtures/rich-export.md) with a
// diagram and formulas at the top, a footnote, two outside links, a task
// list, indented code and a wide picture over 100 KB, then 150 paragraphs,
// then a second diagram and formula far below the first screen. It is
// exported to single-file HTML and to PDF from the application menu, and
// copied as inline-style HTML and for WeChat as the first action after start
// (the clipboard is read back from the X display).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";
import { resolve } from "node:path";
import { chooseFromMenu, cleanup, makeHome, pngOf, RICH, richContents, shownText, startFrame, texts } from "./harness.mjs";

const require = createRequire(resolve(import.meta.dirname, "../../web/package.json"));
const { By, until } = require("selenium-webdriver");

// A grey noise picture wider than the compressor's largest side (1920 px):
// the export scales it down, so the picture it inlines is smaller.
function noisePng(width, height) {
  let seed = 7;
  const raw = Buffer.alloc((width + 1) * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      raw[y * (width + 1) + 1 + x] = seed >>> 24;
    }
  return pngOf(width, height, 1, raw);
}

function homeWithFixture() {
  const home = makeHome();
  const doc = join(home, "rich.md");
  copyFileSync(RICH.fixture, doc);
  const picture = join(home, "wide.png");
  writeFileSync(picture, noisePng(2400, 300));
  assert.ok(statSync(picture).size > 100 * 1024);
  return { home, doc, pictureSize: statSync(picture).size };
}

// The frame's own elements are under `body > #root`: a first start given the
// document shows a still copy of the frame over it at first, and the copy's
// toolbar and headings are no buttons to press.
const editorShown = (driver) =>
  driver.wait(async () => driver.executeScript("return !!document.querySelector('body > #root [data-editor=ravloMDEditor] h1') && !!window.__ravloExportAutomation"), 20000);

const answerSave = (driver, path) => driver.executeScript("window.__ravloDesktopFilePort__.current.save = async () => arguments[0];", path);

function readClipboardHtml() {
  const out = spawnSync("xclip", ["-o", "-selection", "clipboard", "-t", "text/html"], { encoding: "utf8", timeout: 10000 });
  return out.status === 0 ? out.stdout : "";
}

const dataUrlBytes = (src) => Buffer.from(src.slice(src.indexOf(",") + 1), "base64").length;

test("the HTML and PDF exports hold every diagram, formula, footnote, link, check box and the compressed picture", async () => {
  const { home, doc, pictureSize } = homeWithFixture();
  const program = await startFrame({ home, args: [doc] });
  const { driver } = program;
  try {
    await editorShown(driver);
    const htmlPath = join(home, "rich.html");
    await answerSave(driver, htmlPath);
    await chooseFromMenu(driver, ["file", "export", "export-html"]);
    await driver.wait(() => existsSync(htmlPath) && readFileSync(htmlPath, "utf8").includes("</html>"), 30000, "the HTML file");
    const page = readFileSync(htmlPath, "utf8");
    const html = await richContents(driver, page);
    assert.equal(html.diagrams.length, 2, `diagrams: ${JSON.stringify(html.diagrams)}`);
    assert.ok(html.formulas >= 3, `formulas: ${html.formulas}`);
    assert.doesNotMatch(shownText(page), /\\frac|x\^3|y\^2/);
    assert.ok(html.text.includes(RICH.footnote), "the footnote text");
    for (const link of RICH.links) assert.ok(html.hrefs.includes(link), link);
    assert.deepEqual(html.boxes, [true, false]);
    const [picture] = html.images;
    assert.match(picture, /^data:image\/png;base64,/);
    assert.ok(dataUrlBytes(picture) < pictureSize, `the picture: ${dataUrlBytes(picture)} of ${pictureSize} bytes`);

    const pdfPath = join(home, "rich.pdf");
    await answerSave(driver, pdfPath);
    await chooseFromMenu(driver, ["file", "export", "export-pdf"]);
    await driver.wait(
      async () =>
        existsSync(pdfPath) &&
        readFileSync(pdfPath).includes("%%EOF") &&
        (await driver.executeAsyncScript("const done = arguments[0]; window.__RAVLO_HOST__.invoke('plugin:window|get_all_windows').then((w) => done(w.length), () => done(0));")) === 1,
      60000,
      "the PDF file",
    );
    // The PDF's text without blanks: the text extraction breaks lines and
    // splits words of the printed fonts anywhere.
    const text = spawnSync("pdftotext", [pdfPath, "-"], { encoding: "utf8" }).stdout.replace(/\s+/g, "");
    assert.ok(text.includes(RICH.footnote.replace(/\s+/g, "")), `the footnote text; the PDF ends: ${text.slice(-300)}`);
    assert.match(text, /Paragraph150/);
    assert.doesNotMatch(text, /\\frac|x\^3|y\^2|\\sqrt/);
  } finally {
    await program.stop();
    cleanup(home);
  }
});

// Starts the program on the fixture, runs `copy` as the first thing done in
// it, and answers the HTML the clipboard then holds.
async function firstCopy(copy) {
  const { home, doc } = homeWithFixture();
  const program = await startFrame({ home, args: [doc] });
  const { driver } = program;
  try {
    await editorShown(driver);
    await copy(driver);
    let html = "";
    await driver.wait(async () => (html = readClipboardHtml()).includes("Far"), 30000, "the clipboard holds no copy of the document");
    return { html, contents: await richContents(driver, html), stop: () => program.stop().then(() => cleanup(home)) };
  } catch (error) {
    await program.stop();
    cleanup(home);
    throw error;
  }
}

test("copy as inline-style HTML works as the first action after start and holds every rich block", async () => {
  const copied = await firstCopy(async (driver) => {
    const button = await driver.wait(until.elementLocated(By.css("body > #root [data-toolbar-item=copy-html]")), 15000);
    await driver.wait(until.elementIsVisible(button), 15000);
    await button.click();
  });
  try {
    const { contents } = copied;
    assert.equal(contents.diagrams.length, 2, `diagrams: ${JSON.stringify(contents.diagrams)}`);
    assert.ok(contents.formulas >= 3, `formulas: ${contents.formulas}`);
    assert.ok(contents.text.includes(RICH.footnote), "the footnote text");
    for (const link of RICH.links) assert.ok(contents.hrefs.includes(link), link);
    assert.deepEqual(contents.boxes, [true, false]);
  } finally {
    await copied.stop();
  }
});

test("copy for WeChat works as the first action after start: footnotes with the link addresses, indented code", async () => {
  const copied = await firstCopy(async (driver) => {
    const button = await driver.wait(until.elementLocated(By.css("body > #root [data-toolbar-item=wechat-menu]")), 15000);
    const labels = texts("layout", "toolbar.copyWechat").map((t) => `normalize-space()='${t}'`).join(" or ");
    const entry = By.xpath(`//*[contains(@class,'ant-dropdown') and not(contains(@class,'ant-dropdown-hidden'))]//li[contains(@class,'ant-dropdown-menu-item') and (${labels})]`);
    await driver.wait(async () => {
      await driver.actions().move({ x: 5, y: 5 }).perform();
      await driver.actions().move({ origin: button }).perform();
      const item = await driver.wait(until.elementLocated(entry), 3000).catch(() => null);
      if (!item) return false;
      const still = await driver
        .wait(async () => !/slide-up|dropdown-hidden/.test(await driver.executeScript("return arguments[0].closest('.ant-dropdown').className", item)), 3000)
        .then(() => true, () => false);
      if (!still) return false;
      await item.click();
      return true;
    }, 20000, "the WeChat menu's copy entry");
  });
  try {
    const { contents, html } = copied;
    assert.equal(contents.diagrams.length, 2, `diagrams: ${JSON.stringify(contents.diagrams)} in ${html.slice(html.indexOf("Far") - 1500, html.indexOf("Far") + 200)}`);
    assert.ok(contents.text.includes(RICH.footnote), "the footnote text");
    // Outside links are footnotes with their addresses; none stays a link.
    for (const link of RICH.links) assert.ok(contents.text.includes(link), link);
    assert.deepEqual(contents.hrefs, []);
    assert.deepEqual(contents.boxes, [true, false]);
    // The code line keeps its four leading blanks as en spaces.
    assert.match(html.replace(/\u2002/g, "&ensp;"), /(&ensp;){4}(<[^>]+>)*return/);
  } finally {
    await copied.stop();
  }
});
