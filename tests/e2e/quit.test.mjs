// Quitting with three windows in the real program: the quit is asked in the
// one window without documents while the two others hold unsaved text.
// "Save all" writes every file from the window that holds it, "discard"
// leaves every file alone and the drafts gone, and a window whose page dies
// in the middle of a round does not keep the quit hanging.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { cleanup, clickWhenStill, invoke, makeHome, programPath, programPids, repoRoot, startProgram, texts, typeAtEnd, waitForHost } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, until } = require("selenium-webdriver");

const EDITOR = By.css('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror');
const DIRTY_LIST = By.css('[data-testid="quit-dirty-list"] li');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function ready(driver) {
  await waitForHost(driver);
  await driver.wait(async () => driver.executeScript("return !document.getElementById('boot-splash')"), 15000);
}

async function shownText(driver) {
  return driver.executeScript("return document.querySelector('[data-testid=\"markdown-editor\"][data-ready=\"true\"] .ProseMirror')?.innerText ?? null");
}

async function typeAtEndOfEditor(driver, keys) {
  await typeAtEnd(driver, await driver.findElement(EDITOR), keys);
}

// The page processes of the program, by process id.
function webProcesses(home) {
  const [program] = programPids(home);
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (parent === program && readFileSync(`/proc/${entry}/cmdline`, "utf8").includes("WebKitWebProcess")) out.push(Number(entry));
    } catch {
      /* gone meanwhile */
    }
  }
  return out;
}

async function exitedOnItsOwn(home, patienceMs = 20000) {
  const deadline = Date.now() + patienceMs;
  while (programPids(home).length > 0 && Date.now() < deadline) await sleep(100);
  return programPids(home).length === 0;
}

function mirrorOnDisk(home) {
  const file = join(home, ".local/share/com.ravlo.md/draft-buffer.json");
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : [];
}

async function newWindow(driver, label) {
  const before = await driver.getAllWindowHandles();
  assert.deepEqual(await invoke(driver, "new_window"), { ok: true, value: label });
  await driver.wait(async () => (await driver.getAllWindowHandles()).length === before.length + 1, 15000);
  const handle = (await driver.getAllWindowHandles()).find((h) => !before.includes(h));
  await driver.switchTo().window(handle);
  assert.equal(await waitForHost(driver), label);
  await ready(driver);
  return handle;
}

// main shows a.md, w-1 shows b.md, w-2 shows nothing; a.md and b.md have
// unsaved text. Answers the window handles and the page process of w-1.
async function threeWindows(home, a, b) {
  const program = await startProgram({ home, args: [a] });
  try {
    return await arrangeWindows(home, program, b);
  } catch (error) {
    // A failed set-up must not leave the program running: it would hold the
    // display's shortcut against the next test's, and keep this file alive.
    await program.stop();
    throw error;
  }
}

async function arrangeWindows(home, program, b) {
  const { driver, env } = program;
  await ready(driver);
  await driver.wait(async () => (await shownText(driver))?.trim() === "A", 15000);
  const main = await driver.getWindowHandle();

  const pagesBefore = webProcesses(home);
  const w1 = await newWindow(driver, "w-1");
  const w1Page = webProcesses(home).filter((p) => !pagesBefore.includes(p));
  assert.equal(w1Page.length, 1, "w-1 has a page process of its own");
  // The file goes to the window last focused.
  assert.equal((await invoke(driver, "plugin:window|set_focus", { label: "w-1" })).ok, true);
  await sleep(300);
  const second = spawnSync(programPath, [b], { env, timeout: 15000 });
  assert.equal(second.status, 0, String(second.stderr));
  await driver.wait(async () => (await shownText(driver))?.trim() === "B", 15000);
  await typeAtEndOfEditor(driver, "edited in w-1");

  const w2 = await newWindow(driver, "w-2");
  await driver.switchTo().window(main);
  await typeAtEndOfEditor(driver, "edited in main");
  await driver.wait(async () => mirrorOnDisk(home).length === 2, 10000);
  return { program, driver, main, w1, w2, w1Page: w1Page[0] };
}

async function askToQuit(driver, handle) {
  await driver.switchTo().window(handle);
  // What the tray's quit item sends to the window it chose.
  const sent = await invoke(driver, "plugin:event|emit_to", { target: "w-2", event: "app-quit-requested", payload: null });
  assert.equal(sent.ok, true, JSON.stringify(sent));
}

// The dialog zooms in from its middle: a click while its buttons still move
// can land on the one beside (cancel, next to discard), so the button is
// clicked once it stands still, and the dialog must have taken the answer
// (a program that ended meanwhile shows no dialog either).
async function answerQuitDialog(driver, button) {
  await driver.wait(until.elementLocated(DIRTY_LIST), 15000);
  assert.equal((await driver.findElements(DIRTY_LIST)).length, 2);
  // Both documents are held by the other windows: named by their files, not as never saved.
  const items = await driver.executeScript("return [...document.querySelectorAll('[data-testid=\"quit-dirty-list\"] li')].map((li) => li.textContent)");
  const neverSaved = texts("documents", "quitNeverSaved").map((t) => t.trim());
  const elsewhere = texts("documents", "quitInOtherWindow").map((t) => t.trim());
  for (const item of items) {
    assert.ok(!neverSaved.some((t) => item.includes(t)), `not called never saved: ${item}`);
    assert.ok(elsewhere.some((t) => item.includes(t)), `marked as held by another window: ${item}`);
    assert.ok(!/^[0-9a-f-]{16,}$/i.test(item.split(/[ （(]/)[0]), `named, not by an id: ${item}`);
  }
  await clickWhenStill(driver, await driver.findElement(By.css(`[data-testid="${button}"]`)));
  const shown = () => driver.findElements(DIRTY_LIST).then((list) => list.length > 0, () => false);
  await driver.wait(async () => !(await shown()), 10000, "the quit dialog took the answer");
}

function files(home) {
  const a = join(home, "a.md");
  const b = join(home, "b.md");
  writeFileSync(a, "# A\n");
  writeFileSync(b, "# B\n");
  return { a, b };
}

const choices = [
  {
    name: "save all from a third window writes every file from the window that holds it",
    button: "quit-save-all",
    a: /^# A\n\nedited in main\n?$/,
    b: /^# B\n\nedited in w-1\n?$/,
  },
  {
    name: "discard from a third window leaves every file as it was and the drafts gone",
    button: "quit-discard",
    a: /^# A\n$/,
    b: /^# B\n$/,
  },
];

for (const choice of choices) {
  test(choice.name, async () => {
    const home = makeHome();
    const { a, b } = files(home);
    const world = await threeWindows(home, a, b);
    try {
      await askToQuit(world.driver, world.w2);
      await answerQuitDialog(world.driver, choice.button);
      assert.ok(await exitedOnItsOwn(home), "the program ended once every window was done");
      assert.match(readFileSync(a, "utf8"), choice.a);
      assert.match(readFileSync(b, "utf8"), choice.b);
      assert.deepEqual(mirrorOnDisk(home), []);
    } finally {
      await world.program.stop();
      cleanup(home);
    }
  });
}

test("a window whose page is killed mid-round does not keep the quit from ending", async () => {
  const home = makeHome();
  const { a, b } = files(home);
  const world = await threeWindows(home, a, b);
  const { driver } = world;
  try {
    // A crashed page ends the WebDriver session, so the pages play their
    // part by themselves from here on: w-2 asks to quit in a moment, asks
    // again after each quit attempt that did not end the program, and
    // answers the quit dialog with "save all"; w-1 is busy when the first
    // round asks it to settle.
    await driver.switchTo().window(world.w2);
    await driver.executeScript(`
      const host = window.__RAVLO_HOST__;
      const ask = () => host.invoke("plugin:event|emit_to", { target: "w-2", event: "app-quit-requested", payload: null });
      host.listen("app-quit-abort", () => setTimeout(ask, 3000));
      setInterval(() => document.querySelector('[data-testid="quit-save-all"]')?.click(), 200);
      setTimeout(ask, 1000);`);
    await driver.switchTo().window(world.w1);
    await driver.executeScript("setTimeout(() => { const end = Date.now() + 20000; while (Date.now() < end); }, 300);");
    await sleep(3000);
    process.kill(world.w1Page, "SIGKILL");

    // The first attempt ends without quitting: nothing written, nothing lost.
    await sleep(1000);
    assert.equal(programPids(home).length, 1);
    assert.equal(readFileSync(a, "utf8"), "# A\n");
    assert.equal(readFileSync(b, "utf8"), "# B\n");
    assert.equal(mirrorOnDisk(home).length, 2);
    // w-1 comes back with its draft from the mirror, and the next attempt goes through.
    assert.ok(await exitedOnItsOwn(home, 45000), "a later quit ended the program");
    assert.match(readFileSync(a, "utf8"), /^# A\n\nedited in main\n?$/);
    assert.match(readFileSync(b, "utf8"), /^# B\n\nedited in w-1\n?$/);
    assert.deepEqual(mirrorOnDisk(home), []);
  } finally {
    await world.program.stop();
    cleanup(home);
  }
});
