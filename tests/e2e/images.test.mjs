// Images and media in the real program: a picture pasted into a saved
// document lands content-named under its "assets" folder and the Markdown
// refers to it; an image deleted and brought back by undo shows again; the
// crop dialog opens the first time it is asked for; the toolbar's image
// button and the Insert menu insert a picture by its address; an image
// reference to a file that is no image is never read; a video of the
// workspace opens from the tree in the preview and seeks. (The engine's media
// player takes no custom scheme, so the preview plays such a file from its
// bytes; the asset scheme's byte ranges are checked natively.)
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { autoSaveHome, chooseFromMenu, cleanup, makeHome, openInEditor, openWorkspace, pastePng, pngOf, repoRoot, showWorkspace, startProgram, texts, typeAtEnd, waitForHost } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

// A 2 × 2 RGB PNG.
const PICTURE = pngOf(2, 2, 3, Buffer.from([0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255]));

async function waitForFile(driver, file, check, timeout = 10000) {
  await driver.wait(async () => check(readFileSync(file, "utf8")), timeout).catch(() => assert.fail(`unexpected ${file}:\n${readFileSync(file, "utf8")}`));
}

// The editor's images: whether each shows its picture, or the state box says why not.
function imageStates(driver) {
  return driver.executeScript(`
    return [...document.querySelectorAll('.ProseMirror .image-plugin-img')].map((img) => ({
      loaded: img.complete && img.naturalWidth > 0 && !img.hasAttribute('data-editor-placeholder'),
      src: img.getAttribute('src'),
      width: img.naturalWidth,
    }));`);
}

const pastePicture = (driver, editor) => pastePng(driver, editor, PICTURE);

test("a picture pasted into a saved document lands under assets; deleted and undone, it shows again", async () => {
  const home = await autoSaveHome();
  const folder = join(home, "notes");
  mkdirSync(folder, { recursive: true });
  const doc = join(folder, "doc.md");
  writeFileSync(doc, "Intro text.\n");
  const { driver, stop, editor } = await openInEditor(home, doc);
  try {
    await typeAtEnd(driver, editor, "");
    await pastePicture(driver, editor);
    const name = `${createHash("sha256").update(PICTURE).digest("hex").slice(0, 24)}.png`;
    await waitForFile(driver, doc, (text) => text === `Intro text.\n\n![image](assets/${name})\n`);
    assert.deepEqual(readdirSync(join(folder, "assets")), [name]);
    assert.ok(readFileSync(join(folder, "assets", name)).equals(PICTURE));
    await driver.wait(async () => (await imageStates(driver)).some((s) => s.loaded && s.width === 2), 10000);

    // The same picture again: the same file.
    await typeAtEnd(driver, editor, "");
    await pastePicture(driver, editor);
    await waitForFile(driver, doc, (text) => text.split(`assets/${name}`).length === 3);
    assert.deepEqual(readdirSync(join(folder, "assets")), [name]);

    // Select the first image, delete it, undo: it is back and shows its picture.
    const image = await driver.findElement(By.css(".ProseMirror [data-editor='img-block'] img"));
    await image.click();
    await driver.wait(until.elementLocated(By.css("[data-testid='image-toolbar']")), 5000);
    await editor.sendKeys(Key.DELETE);
    await waitForFile(driver, doc, (text) => text.split(`assets/${name}`).length === 2);
    await editor.sendKeys(Key.chord(Key.CONTROL, "z"));
    await waitForFile(driver, doc, (text) => text.split(`assets/${name}`).length === 3);
    await driver.wait(async () => {
      const states = await imageStates(driver);
      return states.length === 2 && states.every((s) => s.loaded);
    }, 10000);
    assert.deepEqual(readdirSync(join(folder, "assets")), [name]);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("the crop dialog, a module of its own, opens the first time an image's crop is asked for", async () => {
  const home = makeHome();
  const doc = join(home, "doc.md");
  writeFileSync(join(home, "p.png"), pngOf(40, 30, 3, Buffer.alloc(40 * 30 * 3, 200)));
  writeFileSync(doc, "Intro.\n\n![p](p.png)\n");
  const { driver, stop } = await openInEditor(home, doc);
  try {
    await driver.wait(async () => (await imageStates(driver)).some((s) => s.loaded), 10000);
    await driver.findElement(By.css(".ProseMirror [data-editor='img-block'] img")).click();
    const toolbar = await driver.wait(until.elementLocated(By.css("[data-testid='image-toolbar']")), 5000);
    const label = texts("editor", "image.cropImage");
    const buttons = await toolbar.findElements(By.css("button[aria-label]"));
    let crop = null;
    for (const b of buttons) if (label.includes(await b.getAttribute("aria-label"))) crop = b;
    assert.ok(crop, "the toolbar has its crop button");
    await crop.click();
    const dialog = await driver.wait(until.elementLocated(By.css("[data-testid='image-crop']")), 10000);
    await driver.wait(until.elementIsVisible(dialog), 5000);
    assert.ok(await driver.findElement(By.css("[data-testid='crop-confirm']")).isDisplayed());
  } finally {
    await stop();
    cleanup(home);
  }
});

test("the toolbar's image button and the Insert menu's image entry insert a picture by its address", async () => {
  const home = await autoSaveHome();
  const folder = join(home, "notes");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "shot.png"), PICTURE);
  const doc = join(folder, "doc.md");
  writeFileSync(doc, "Start.\n");
  const { driver, stop, editor } = await openInEditor(home, doc);
  try {
    await typeAtEnd(driver, editor, "");
    await driver.findElement(By.css('[data-toolbar-item="image"]')).click();
    const field = await driver.wait(until.elementLocated(By.css("[data-testid='image-insert-dialog'] input")), 5000);
    await driver.wait(until.elementIsVisible(field), 5000);
    await field.sendKeys("shot.png", Key.ENTER);
    await waitForFile(driver, doc, (text) => text === "Start.\n\n![shot.png](shot.png)\n");
    await driver.wait(async () => (await imageStates(driver)).some((s) => s.loaded && s.width === 2), 10000);

    await typeAtEnd(driver, editor, "");
    await chooseFromMenu(driver, ["insert", "image"]);
    const again = await driver.wait(until.elementLocated(By.css("[data-testid='image-insert-dialog'] input")), 5000);
    await driver.wait(until.elementIsVisible(again), 5000);
    await again.sendKeys("shot.png", Key.ENTER);
    await waitForFile(driver, doc, (text) => (text.match(/!\[shot\.png\]\(shot\.png\)/g) ?? []).length === 2);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("an image reference to a file that is no image is never read", async () => {
  const home = await autoSaveHome();
  const folder = join(home, "notes");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(home, "secret.txt"), "the secret\n");
  // Named like an image, holding something else: read, but never shown.
  writeFileSync(join(home, "fake.png"), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
  writeFileSync(join(folder, "shot.png"), PICTURE);
  const doc = join(folder, "doc.md");
  writeFileSync(doc, "Start.\n");
  // A read of a file moves its access time forward from a time before its last change.
  const files = { secret: join(home, "secret.txt"), fake: join(home, "fake.png"), shot: join(folder, "shot.png") };
  for (const path of Object.values(files)) utimesSync(path, new Date("2001-01-01"), new Date());
  const wasRead = (path) => statSync(path).atimeMs > new Date("2001-01-02").getTime();
  const { driver, stop, editor } = await openInEditor(home, doc);
  try {
    await typeAtEnd(driver, editor, "![x](../secret.txt)");
    await typeAtEnd(driver, editor, "![y](../fake.png)");
    await typeAtEnd(driver, editor, "![z](shot.png)");
    await waitForFile(driver, doc, (text) => text.includes("![z](shot.png)"));
    await driver.wait(async () => (await imageStates(driver)).some((s) => s.loaded), 10000);
    const states = await imageStates(driver);
    assert.equal(states.length, 3);
    assert.deepEqual(states.map((s) => s.loaded), [false, false, true]);
    assert.deepEqual(states.slice(0, 2).map((s) => s.src), [null, null]);
    assert.equal(wasRead(files.shot), true);
    assert.equal(wasRead(files.fake), true);
    assert.equal(wasRead(files.secret), false);
    const texts = await driver.executeScript("return [...document.querySelectorAll('.image-plugin-state')].filter((s) => !s.hidden).map((s) => s.dataset.state)");
    assert.deepEqual(texts, ["error", "error"]);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("workspace files open from the tree: an image in the viewer, a video in the preview that seeks", async () => {
  const dir = mkdtempSync(join(tmpdir(), "ravlo-e2e-media-"));
  // Ten seconds of 64 × 48 VP8 at ten frames a second, with cues.
  const clip = join(dir, "clip.webm");
  copyFileSync(join(repoRoot, "tests/e2e/fixtures/clip.webm"), clip);
  const shot = join(dir, "shot.png");
  writeFileSync(shot, PICTURE);
  const { driver, stop, home } = await startProgram();
  try {
    await waitForHost(driver);
    await driver.wait(async () => driver.executeScript("return !document.getElementById('boot-splash')"), 15000);
    assert.ok(await showWorkspace(driver), "the workspace tab shows");
    await openWorkspace(driver, dir);
    const row = (path) => driver.wait(until.elementLocated(By.css(`[data-path=${JSON.stringify(path)}]`)), 15000);

    // The image through the asset scheme, once granted.
    await (await row(shot)).click();
    const shown = await driver.wait(until.elementLocated(By.css("[data-testid='image-viewer'] img.image-viewer__image")), 10000);
    await driver.wait(async () => (await driver.executeScript("return arguments[0].complete && arguments[0].naturalWidth", shown)) === 2, 10000);
    assert.match(await shown.getAttribute("src"), /^asset:\/\/localhost\//);

    await (await row(clip)).click();
    const video = await driver.wait(until.elementLocated(By.css("[data-testid='media-preview'] video")), 10000);
    await driver.wait(async () => (await driver.executeScript("return arguments[0].readyState", video)) >= 2, 15000);
    assert.ok(Math.abs((await driver.executeScript("return arguments[0].duration", video)) - 10) < 0.5);
    const seeked = await driver.executeAsyncScript(
      `const [video, done] = arguments;
       video.addEventListener("seeked", () => done({ time: video.currentTime, seekable: video.seekable.length ? video.seekable.end(0) : 0 }), { once: true });
       video.currentTime = 7;`,
      video,
    );
    assert.ok(Math.abs(seeked.time - 7) < 0.5, JSON.stringify(seeked));
    assert.ok(seeked.seekable > 9, JSON.stringify(seeked));
  } finally {
    await stop();
    cleanup(home);
    rmSync(dir, { recursive: true, force: true });
  }
});

test("pictures among words that cannot load hold a small place in their line, not a large box", async () => {
  const home = makeHome();
  const doc = join(home, "badges.md");
  writeFileSync(doc, "Badges: ![build](missing-build.svg) ![cover](missing-cover.svg) and text after.\n\nNext paragraph.\n");
  const { driver, stop } = await openInEditor(home, doc);
  try {
    await driver.wait(async () => driver.executeScript("return document.querySelectorAll('.image-plugin-state[data-state=\"error\"]').length === 2"), 15000);
    const boxes = await driver.executeScript(
      `const line = parseFloat(getComputedStyle(document.querySelector('.ProseMirror p')).lineHeight) || 24;
       return { line, boxes: [...document.querySelectorAll('.ProseMirror p .image-plugin-img')].map((img) => { const r = img.getBoundingClientRect(); return { w: r.width, h: r.height }; }) };`,
    );
    assert.equal(boxes.boxes.length, 2, JSON.stringify(boxes));
    for (const box of boxes.boxes) assert.ok(box.h <= boxes.line * 1.5 && box.w <= 60, `a failed picture in a line stays small: ${JSON.stringify(boxes)}`);
  } finally {
    await stop();
    cleanup(home);
  }
});
