// Links and dropped files in the real program: a file dropped from outside
// becomes a relative reference in the saved document, Ctrl+click on a link to
// another Markdown file opens that file, and a link to a program is refused.
//
// The drop from outside: the test first gives the web view the drop the
// toolkit would report (the URI list of the dragged files), through the
// drop hook the program offers only under automation, then dispatches the
// page's drop event with the same files; the page asks the native side for
// their paths over the real drop-path channel.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { autoSaveHome, cleanup, invoke, openInEditor, repoRoot } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

// Every language's text of an editor message, read from the page's sources.
function editorTexts(section, key, vars = {}) {
  const dir = join(repoRoot, "web/src/i18n/locales");
  return readdirSync(dir).map((lang) => {
    const source = readFileSync(join(dir, lang, "editor.ts"), "utf8");
    const block = new RegExp(`"${section}":\\s*\\{([\\s\\S]*?)\\n  \\}`).exec(source);
    const m = block && new RegExp(`"${key}":\\s*"((?:[^"\\\\]|\\\\.)*)"`).exec(block[1]);
    assert.ok(m, `${lang} has editor:${section}.${key}`);
    return JSON.parse(`"${m[1]}"`).replace(/\{\{(\w+)\}\}/g, (_, name) => vars[name] ?? "");
  });
}

async function waitForFile(driver, file, test, timeout = 10000) {
  await driver.wait(async () => test(readFileSync(file, "utf8")), timeout).catch(() => assert.fail(`unexpected ${file}:\n${readFileSync(file, "utf8")}`));
}

async function editorText(driver) {
  return driver.executeScript(
    "return document.querySelector('[data-testid=\"markdown-editor\"][data-ready=\"true\"] .ProseMirror')?.innerText ?? ''",
  );
}

async function ctrlClick(driver, element) {
  await driver.actions().keyDown(Key.CONTROL).click(element).keyUp(Key.CONTROL).perform();
}

async function noticeTexts(driver) {
  return driver.executeScript(
    "return [...document.querySelectorAll('.ant-notification-notice')].map((n) => n.innerText)",
  );
}

test("a file dropped from the file manager becomes a reference relative to the document", async () => {
  const home = await autoSaveHome();
  const folder = join(home, "notes");
  mkdirSync(join(folder, "pics"), { recursive: true });
  const doc = join(folder, "doc.md");
  const picture = join(folder, "pics", "my pic.png");
  writeFileSync(doc, "Intro text.\n");
  writeFileSync(picture, "not really a png");
  const { driver, stop } = await openInEditor(home, doc);
  try {
    const paragraph = await driver.wait(until.elementLocated(By.xpath("//div[contains(@class,'ProseMirror')]/p[contains(., 'Intro text.')]")), 10000);
    // What GTK would report for a drag of this file from the file manager.
    const reported = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.ravloTestDrop.postMessage(JSON.stringify(arguments[0])).then(() => done(true), (e) => done(String(e)));`,
      [pathToFileURL(picture).href],
    );
    assert.equal(reported, true);
    await driver.executeScript(
      `const p = arguments[0];
       const rect = p.getBoundingClientRect();
       const data = new DataTransfer();
       data.items.add(new File(["x"], "my pic.png", { type: "image/png" }));
       p.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true,
         clientX: rect.right - 2, clientY: rect.top + rect.height / 2 }));`,
      paragraph,
    );
    await waitForFile(driver, doc, (text) => text.includes("![my pic](pics/my%20pic.png)"));
    assert.match(readFileSync(doc, "utf8"), /^Intro text\./);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("Ctrl+click on a link to another Markdown file opens that file; a link to a program is refused", async () => {
  const home = await autoSaveHome();
  const folder = join(home, "notes");
  mkdirSync(join(folder, "tools"), { recursive: true });
  const doc = join(folder, "doc.md");
  const second = join(folder, "second.md");
  const tool = join(folder, "tools", "run.sh");
  writeFileSync(doc, "See [the second](second.md) and [the tool](tools/run.sh).\n");
  writeFileSync(second, "Second file body.\n");
  writeFileSync(tool, "#!/bin/sh\ntouch ran\n");
  chmodSync(tool, 0o755);
  const { driver, stop } = await openInEditor(home, doc);
  try {
    const toolLink = await driver.wait(until.elementLocated(By.xpath("//a[contains(., 'the tool')]")), 10000);
    await ctrlClick(driver, toolLink);
    const refused = editorTexts("reference", "executableBlocked", { path: tool });
    await driver.wait(async () => (await noticeTexts(driver)).some((t) => refused.some((r) => t.includes(r))), 5000).catch(async () =>
      assert.fail(`no refusal among ${JSON.stringify(await noticeTexts(driver))}`),
    );
    assert.match(await editorText(driver), /See the second/);

    const secondLink = await driver.findElement(By.xpath("//a[contains(., 'the second')]"));
    await ctrlClick(driver, secondLink);
    await driver.wait(async () => (await editorText(driver)).includes("Second file body."), 15000);
    assert.equal(readFileSync(doc, "utf8"), "See [the second](second.md) and [the tool](tools/run.sh).\n");
  } finally {
    await stop();
    cleanup(home);
  }
});

// A program the system opens every kind of file named here with, which only
// notes the path it was handed: what reaches it is what the program handed
// to the system.
function installRecorder(home, types) {
  const log = join(home, "handed.log");
  const script = join(home, "recorder.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  mkdirSync(join(home, ".local/share/applications"), { recursive: true });
  writeFileSync(
    join(home, ".local/share/applications/recorder.desktop"),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${script} %f\nMimeType=${types.join(";")};\nNoDisplay=true\n`,
  );
  mkdirSync(join(home, ".config"), { recursive: true });
  writeFileSync(join(home, ".config/mimeapps.list"), `[Default Applications]\n${types.map((t) => `${t}=recorder.desktop`).join("\n")}\n`);
  return () => {
    try {
      return readFileSync(log, "utf8").split("\n").filter(Boolean);
    } catch {
      return [];
    }
  };
}

test("only documents, pictures, sounds and videos are handed to the system, whatever their names say", async () => {
  const home = await autoSaveHome();
  const handed = installRecorder(home, [
    "image/png", "text/plain", "application/java-archive", "application/zip", "application/x-shellscript",
    "text/x-python", "application/x-perl", "application/vnd.debian.binary-package", "application/x-desktop",
    "application/x-executable", "application/octet-stream",
  ]);
  const folder = join(home, "notes");
  mkdirSync(folder, { recursive: true });
  const doc = join(folder, "doc.md");
  writeFileSync(doc, "See [the tool](tool.jar) and [the photo](photo.png).\n");
  const png = Buffer.from(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000" + "1f15c4890000000d49444154789c6300010000000500010d0a2db40000000049454e44ae426082",
    "hex",
  );
  const files = {
    "photo.png": png,
    "notes.txt": "plain words\n",
    "tool.jar": Buffer.concat([Buffer.from("504b0304", "hex"), Buffer.alloc(60), Buffer.from("META-INF/MANIFEST.MF")]),
    "run.sh ": "#!/bin/sh\ntouch ran\n",
    "install": "#!/bin/sh\ntouch ran\n",
    "x.desktop.": "[Desktop Entry]\nType=Application\nExec=touch ran\n",
    "a.py": "import os\nos.system('touch ran')\n",
    "a.pl": "system('touch ran');\n",
    "a.deb": "!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n",
  };
  for (const [name, body] of Object.entries(files)) writeFileSync(join(folder, name), body);
  const { driver, stop } = await openInEditor(home, doc);
  try {
    // The link the user follows: refused with a notice, nothing handed over.
    const toolLink = await driver.wait(until.elementLocated(By.xpath("//a[contains(., 'the tool')]")), 10000);
    await ctrlClick(driver, toolLink);
    await driver.wait(async () => (await noticeTexts(driver)).some((t) => t.includes(join(folder, "tool.jar"))), 5000).catch(async () =>
      assert.fail(`no refusal among ${JSON.stringify(await noticeTexts(driver))}`),
    );
    const photoLink = await driver.findElement(By.xpath("//a[contains(., 'the photo')]"));
    await ctrlClick(driver, photoLink);
    await driver.wait(async () => handed().includes(join(folder, "photo.png")), 10000).catch(() => assert.fail(`handed: ${handed()}`));

    for (const name of ["tool.jar", "run.sh ", "install", "x.desktop.", "a.py", "a.pl", "a.deb"]) {
      const answer = await invoke(driver, "open_local_path", { path: join(folder, name) });
      assert.equal(answer.ok, false, name);
      assert.match(answer.error, /^拒绝把/, `${JSON.stringify(name)}: ${answer.error}`);
    }
    assert.deepEqual(await invoke(driver, "open_local_path", { path: join(folder, "notes.txt") }), { ok: true, value: null });
    await driver.wait(async () => handed().includes(join(folder, "notes.txt")), 10000).catch(() => assert.fail(`handed: ${handed()}`));
    assert.deepEqual(handed(), [join(folder, "photo.png"), join(folder, "notes.txt")]);
  } finally {
    await stop();
    cleanup(home);
  }
});
