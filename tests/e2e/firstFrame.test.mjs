// The built-in copy of the frame a first start paints from its entry script:
// still the frame a fresh start draws, painted at a first start, and taken
// over by the frame in place.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { inflateSync } from "node:zlib";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import {
  cleanup,
  makeHome,
  READY_EDITOR,
  repoRoot,
  startProgram,
} from "./harness.mjs";
import {
  CAPTURE_COMMAND,
  committedFirstFrame,
  firstFrameOf,
} from "../../scripts/capture-first-frame.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, until } = require("selenium-webdriver");

// Watches the copy from as early as the driver gets in: answers whether it
// is up, and when the frame is painted again (the copy ends) compares each
// element and text of the copy with the frame's own at the same place while
// both are still laid out: box, colours and font. Paths are element child
// indices. With a document (arguments[0]), the copy draws the document's
// first blocks only, and leaves the counts of the status bar unshown; the
// keys typed into it (arguments[1]) are in the editor's text once it has
// taken over.
const WATCH_TAKE_OVER = `
  const host = document.getElementById("light-frame");
  if (!host) return null;
  if (window.__takeOver) return true;
  const withDocument = arguments[0] === true;
  const typed = arguments[1] ?? "";
  const root = document.getElementById("root");
  const seen = (window.__takeOver = { storedKeys: localStorage.length, text: host.textContent, diffs: null, blocks: null });
  const PROPS = ["color", "backgroundColor", "fontFamily", "fontSize", "fontWeight", "visibility", "opacity", "borderTopColor"];
  // Elements the copy leaves out; adjacent text nodes are one in the copy.
  const SKIP = new Set(["STYLE", "LINK", "SCRIPT", "IFRAME", "CANVAS", "VIDEO", "AUDIO"]);
  const kids = (el) => [...el.children].filter((c) => !SKIP.has(c.tagName));
  const ownText = (el) => [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.data).join("");
  const compare = (a, b, path, out) => {
    if (out.length >= 20) return;
    if (withDocument && b.classList.contains("app-statusbar__start")) return;
    // The toolbar's block label follows the editor's selection a moment after its paint (checked once settled).
    if (withDocument && b.classList.contains("toolbar__heading")) return void (seen.heading = b.textContent);
    if (a.tagName !== b.tagName) return void out.push([path, "tag", a.tagName, b.tagName]);
    const [sa, sb] = [getComputedStyle(a), getComputedStyle(b)];
    // What is not drawn in either is not compared.
    const unseen = (s) => s.display === "none" || (s.opacity === "0" && path.length > 0);
    if (unseen(sa) && unseen(sb)) return;
    // The keys typed into the copy are the editor's once it takes over.
    if (ownText(a).replace(typed, "") !== ownText(b)) out.push([path, "text", ownText(a), ownText(b)]);
    const [ra, rb] = [a.getBoundingClientRect(), b.getBoundingClientRect()];
    for (const k of ["left", "top", "width", "height"])
      if (Math.abs(ra[k] - rb[k]) > 0.5) out.push([path, k, ra[k], rb[k], a.className?.baseVal ?? a.className]);
    for (const p of PROPS) if (p !== "opacity" || path.length > 0) if (sa[p] !== sb[p]) out.push([path, p, sa[p], sb[p]]);
    let ka = kids(a);
    const kb = kids(b);
    if (withDocument && b.classList.contains("ravlo-light-doc")) {
      ka = ka.slice(0, kb.length);
      seen.blocks = { copy: b.innerHTML, count: kb.length };
    }
    if (ka.length !== kb.length) out.push([path, "children", ka.length, kb.length]);
    for (let i = 0; i < Math.min(ka.length, kb.length); i++) compare(ka[i], kb[i], [...path, i], out);
  };
  new MutationObserver((_, watch) => {
    if (root.style.opacity === "0") return;
    watch.disconnect();
    const diffs = [];
    // The copy up now (a first start given a file puts the one with the document in the first one's place).
    const copy = document.getElementById("light-frame");
    if (copy) compare(root, copy.firstElementChild, [], diffs);
    seen.diffs = copy ? diffs : "the copy was gone before the frame was painted";
  }).observe(root, { attributes: true, attributeFilter: ["style"] });
  return true;`;

async function watchFromStart(driver, withDocument = false, typed = "") {
  for (const deadline = Date.now() + 20000; Date.now() < deadline;) {
    try {
      if (await driver.executeScript(WATCH_TAKE_OVER, withDocument, typed))
        return;
    } catch {
      /* the page is still loading */
    }
  }
  assert.fail("no copy of the frame was painted at a first start");
}

/** The pixels of a screenshot (8-bit RGB or RGBA, not interlaced, as the driver sends them). */
function pixelsOf(base64) {
  const png = Buffer.from(base64, "base64");
  const chunks = [];
  let width = 0;
  let height = 0;
  let channels = 0;
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString("ascii", at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR")
      [width, height, channels] = [
        data.readUInt32BE(0),
        data.readUInt32BE(4),
        { 2: 3, 6: 4 }[data[9]],
      ];
    if (type === "IDAT") chunks.push(data);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c =
        x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const paeth =
        Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c)
          ? a
          : Math.abs(p - b) <= Math.abs(p - c)
            ? b
            : c;
      out[y * stride + x] =
        (raw[y * (stride + 1) + 1 + x] +
          [0, a, b, (a + b) >> 1, paeth][filter]) &
        255;
    }
  }
  return { width, height, channels, data: out };
}

/** Pixels whose colour differs by more than the compositor's rounding (a step or two of a channel). */
function differingPixels(shotA, shotB) {
  const [a, b] = [pixelsOf(shotA), pixelsOf(shotB)];
  if (a.width !== b.width || a.height !== b.height) return Infinity;
  let n = 0;
  for (let i = 0; i < a.width * a.height; i++)
    for (let c = 0; c < 3; c++)
      if (
        Math.abs(a.data[i * a.channels + c] - b.data[i * b.channels + c]) > 2
      ) {
        n++;
        break;
      }
  return n;
}

const takeOver = (driver) =>
  driver.wait(
    () =>
      driver.executeScript(
        "return window.__takeOver.diffs && !document.getElementById('light-frame') ? window.__takeOver : null",
      ),
    20000,
  );

test("a first start paints the built-in copy of its frame, the frame takes over in place, and the copy is the frame a fresh start draws now", async () => {
  const home = makeHome();
  const { driver, stop } = await startProgram({ home });
  try {
    await watchFromStart(driver);
    const seen = await takeOver(driver);
    // The copy was the built-in one: nothing was stored yet.
    assert.equal(seen.storedKeys, 0);
    assert.deepEqual(
      seen.diffs,
      [],
      `the frame under the built-in copy differs from it where the copy went: ${JSON.stringify(seen.diffs)}`,
    );

    const fresh = await firstFrameOf(driver);
    const committed = committedFirstFrame();
    const stale = `the built-in copy of the first frame is out of date: run ${CAPTURE_COMMAND} and build again`;
    assert.ok(committed, stale);
    // The status bar names the year, which the copy takes from the start it
    // is shown at: another year is no reason to take it again.
    const yearless = (html) => html.replaceAll(/© \d{4} /g, "© YEAR ");
    assert.equal(
      yearless(committed.record.html),
      yearless(fresh.record.html),
      `${stale} (html differs)`,
    );
    // The root's custom properties are set by the frame's parts as each
    // learns its value (the top bar's height from its first layout, the tab
    // strip's once the session has loaded), in an order that varies from
    // start to start; the copy sets them back by name, so only the set counts.
    const byName = (attrs) =>
      attrs.map(([name, value]) =>
        name === "style"
          ? [name, value.split(";").map((d) => d.trim()).filter(Boolean).sort()]
          : [name, value],
      );
    for (const part of ["css", "rootAttrs", "bodyAttrs", "background"])
      assert.deepEqual(
        part === "rootAttrs" ? byName(committed.record[part]) : committed.record[part],
        part === "rootAttrs" ? byName(fresh.record[part]) : fresh.record[part],
        `${stale} (${part} differs)`,
      );
    for (const part of ["language", "dark", "size", "fontText", "fonts"])
      assert.deepEqual(
        committed[part],
        fresh[part],
        `${stale} (${part} differs)`,
      );

    // Painted over the frame it was taken from, the copy looks the same on
    // the screen.
    const frameShot = await driver.takeScreenshot();
    assert.equal(
      await driver.executeScript(
        "return window.__ravloFirstFrame.show(arguments[0])",
        committed,
      ),
      true,
    );
    await driver.executeScript(
      "return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))",
    );
    const copyShot = await driver.takeScreenshot();
    await driver.executeScript("window.__ravloFirstFrame.end()");
    assert.equal(
      differingPixels(frameShot, copyShot),
      0,
      "the built-in copy does not look like the frame it copies",
    );
  } finally {
    await stop();
    cleanup(home);
  }
});

test("a first start given a file shows its first blocks in the built-in copy where the editor draws them, its markup as text, and hands a key typed into the copy to the editor once", async () => {
  const home = makeHome();
  const file = join(home, "Notes.md");
  writeFileSync(
    file,
    [
      // A first line with an entity: the entry's plain reader leaves the file to the parse worker.
      "# Read &amp; write",
      "The first words, &lt;script&gt;alert(1)&lt;/script&gt; and `<b>code</b>`, *emphasis* and a [link](javascript:alert(1)).",
      "- an item\n- another",
      "```js\nconst a = 1;\n```",
      "After the code.",
      "",
    ].join("\n\n"),
  );
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await watchFromStart(driver, true, "Z");
    // A key typed while the copy shows the file's text.
    await driver.wait(
      () =>
        driver.executeScript(
          "return document.querySelector('#light-frame .ravlo-light-doc')?.children.length > 0",
        ),
      20000,
    );
    await driver.actions().sendKeys("Z").perform();
    const seen = await takeOver(driver);
    assert.deepEqual(
      seen.diffs,
      [],
      `the frame under the copy differs from it where the copy went (where the frame changed, run ${CAPTURE_COMMAND} and build again): ${JSON.stringify(seen.diffs)}`,
    );
    // The blocks before the code block, whose view the copy does not draw.
    assert.equal(seen.blocks?.count, 3);
    assert.match(seen.blocks.copy, /&lt;script&gt;alert\(1\)&lt;\/script&gt;/);
    assert.match(seen.blocks.copy, /&lt;b&gt;code&lt;\/b&gt;/);
    assert.doesNotMatch(seen.blocks.copy, /<script|<b>|javascript:/i);
    const editor = await driver.wait(until.elementLocated(READY_EDITOR), 20000);
    await driver.wait(
      async () => (await editor.getText()).includes("After the code."),
      20000,
    );
    await driver.sleep(500);
    const text = await editor.getText();
    assert.equal(text.split("Z").length - 1, 1, text);
    assert.equal(
      await driver.findElement(By.css(".toolbar__heading")).getText(),
      seen.heading,
    );
  } finally {
    await stop();
    cleanup(home);
  }
});

test("a first start given a file whose first screen gets no copy: the frame takes over from the built-in copy with the left column the copy shows", async () => {
  const home = makeHome();
  const file = join(home, "README.md");
  // Front matter first: the file's first screen is not copied.
  writeFileSync(file, "---\ntitle: Read me\n---\n\n# Read me\n\nThe first words.\n");
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await watchFromStart(driver);
    const seen = await takeOver(driver);
    assert.equal(seen.storedKeys, 0);
    // Where the left column and its document list stand among the frame's
    // elements, as the differences name them. The list's rows are the
    // frame's files, which the copy has none of.
    const [column, list] = await driver.executeScript(`
      const pathOf = (el) => {
        const path = [];
        for (; el && el.id !== "root"; el = el.parentElement)
          path.unshift([...el.parentElement.children].filter((c) => !["STYLE", "LINK", "SCRIPT"].includes(c.tagName)).indexOf(el));
        return el ? path : null;
      };
      return [pathOf(document.querySelector("#root .app-sider")), pathOf(document.querySelector("#root .app-sider .document-list"))];`);
    assert.ok(column && list, "the frame shows no document list in its left column");
    const within = (path, at) => path.length > at.length && at.every((i, k) => path[k] === i);
    // The tabs' underline slides to its place from where the frame first
    // laid the tabs out (the interface kit's transition), when the editor
    // area shows the file.
    const inColumn = seen.diffs.filter(
      ([path, , , , name]) =>
        (within(path, column) || path.join() === column.join()) && !within(path, list) && !String(name).includes("ink-bar"),
    );
    assert.deepEqual(inColumn, [], `the left column changed at the take-over: ${JSON.stringify(inColumn)}`);
    const editor = await driver.wait(until.elementLocated(READY_EDITOR), 20000);
    await driver.wait(async () => (await editor.getText()).includes("The first words."), 20000);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("a first start given several files paints the built-in copy without a document, then the file's text once the frame has taken over", async () => {
  const home = makeHome();
  const file = join(home, "README.md");
  const other = join(home, "OTHER.md");
  writeFileSync(other, "# Another\n\nMore words.\n");
  writeFileSync(file, "# Read me\n\nThe first words.\n");
  const { driver, stop } = await startProgram({ home, args: [other, file] });
  try {
    await watchFromStart(driver);
    const seen = await takeOver(driver);
    assert.equal(seen.text.includes("Read me"), false);
    assert.equal(seen.text.includes("Another"), false);
    const editor = await driver.wait(until.elementLocated(READY_EDITOR), 20000);
    await driver.wait(
      async () => (await editor.getText()).includes("The first words."),
      20000,
    );
    assert.equal((await driver.findElements(By.id("light-frame"))).length, 0);
  } finally {
    await stop();
    cleanup(home);
  }
});
