// Starts the built program under a WebDriver session through WebKitWebDriver
// and hands tests a driver whose first window is the program's "main" window.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { crc32, deflateSync } from "node:zlib";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import { createRequire } from "node:module";

const require = createRequire(resolve(import.meta.dirname, "../../web/package.json"));
const { Builder, By, Key, until } = require("selenium-webdriver");

export const repoRoot = resolve(import.meta.dirname, "../..");
// The virtual display resets when its last client leaves, and a program
// connecting to it in that moment fails to open it ("cannot open the
// display"): one idle client stays connected while this file's tests run.
if (process.env.DISPLAY) {
  const holder = spawn("xprop", ["-root", "-spy"], { stdio: "ignore" });
  holder.on("error", () => {});
  holder.unref();
  process.on("exit", () => holder.kill());
}

export const programPath = process.env.RAVLO_BIN ?? join(repoRoot, "build", "ravlomd");
// Matched against a process's argv[0], so a copy of the program under another
// name (RAVLO_BIN=/tmp/ravlo.base) is found as well as build/ravlomd.
const programName = basename(programPath);

function freePort() {
  return new Promise((ok, fail) => {
    const srv = createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => ok(port));
    });
    srv.on("error", fail);
  });
}

async function waitForDriver(port, child) {
  for (let i = 0; i < 100; i++) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      /* not listening yet */
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

// A fresh user: its own HOME and XDG folders, so runs never share state
// unless a test passes the same home on purpose.
export function makeHome() {
  return mkdtempSync(join(tmpdir(), "ravlo-e2e-home-"));
}

export function userEnv(home) {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_RUNTIME_DIR: join(home, "run"),
    MESA_SHADER_CACHE_DISABLE: "true",
  };
}

// Process ids of the program running for this home (matched by its
// environment, so other users' and other tests' programs are left alone);
// with `program: false`, every process of this home (the engine's too).
export function programPids(home, { program = true } = {}) {
  const pids = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (program && basename(readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0")[0]) !== programName) continue;
      const env = readFileSync(`/proc/${entry}/environ`, "utf8").split("\0");
      if (env.includes(`HOME=${home}`)) pids.push(Number(entry));
    } catch {
      /* gone meanwhile, or not ours to read */
    }
  }
  return pids;
}

// Waits for the program of this home to end (with `program: false`, every
// process of it); ends what is left after the patience.
export async function waitForProgramExit(home, patienceMs = 5000, { program = true } = {}) {
  const deadline = Date.now() + patienceMs;
  while (programPids(home, { program }).length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  for (const pid of programPids(home, { program })) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      /* already gone */
    }
  }
}

// A session bus of the test's own with gnome-keyring on it, unlocked, its
// keyrings under the test's home: the Secret Service the program stores
// keys in. Answers {address, stop}.
export async function startKeyringSession(home) {
  const { mkdirSync, writeFileSync } = await import("node:fs");
  const { execFileSync } = await import("node:child_process");
  const dir = join(home, "session-bus");
  mkdirSync(join(dir, "run"), { recursive: true, mode: 0o700 });
  mkdirSync(join(dir, "services"), { recursive: true });
  writeFileSync(
    join(dir, "bus.conf"),
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=${join(dir, "run")}</listen><servicedir>${join(dir, "services")}</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n`,
  );
  const [address, pid] = execFileSync("dbus-daemon", [`--config-file=${join(dir, "bus.conf")}`, "--fork", "--print-address=1", "--print-pid=1"], {
    encoding: "utf8",
  })
    .trim()
    .split("\n");
  const env = { ...userEnv(home), DBUS_SESSION_BUS_ADDRESS: address };
  execFileSync("gnome-keyring-daemon", ["--unlock", "--components=secrets"], { input: "test", env, stdio: ["pipe", "ignore", "inherit"] });
  // The daemon owns its name on the bus a moment after it forks.
  for (let i = 0; i < 50; i++) {
    try {
      execFileSync("secret-tool", ["search", "ref", "probe"], { env, stdio: "ignore" });
      break;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  return {
    address,
    stop() {
      // The keyring daemon ends with its bus.
      try {
        process.kill(Number(pid), "SIGTERM");
      } catch {
        /* already gone */
      }
    },
  };
}

// Starts the program with a WebDriver session. Returns {driver, stop}.
// With `keyring` the program runs on a session bus of its own with an
// unlocked Secret Service.
export async function startProgram({ home, args = [], env = {}, keyring = false } = {}) {
  home ??= makeHome();
  const port = await freePort();
  const base = userEnv(home);
  const { mkdirSync } = await import("node:fs");
  mkdirSync(base.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  const session = keyring ? await startKeyringSession(home) : null;
  if (session) base.DBUS_SESSION_BUS_ADDRESS = session.address;
  const driverProc = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...base, ...env },
    stdio: ["ignore", "inherit", "inherit"],
  });
  try {
    await waitForDriver(port, driverProc);
    const driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: "ravloMD",
        "webkitgtk:browserOptions": { binary: programPath, args: ["--automation", ...args] },
      })
      .build();
    // A program that cannot start (no display, a crash at start-up) leaves
    // the driver waiting for it without end: fail the test instead.
    let timer;
    const deadline = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error("the program did not start a WebDriver session within 90 s")), 90000);
    });
    try {
      await Promise.race([driver.getSession(), deadline]);
    } finally {
      clearTimeout(timer);
    }
    const stop = async () => {
      try {
        await driver.quit();
      } catch {
        /* the program may already be gone */
      }
      // Let the driver end its browser before the caller removes the home.
      const exited = new Promise((r) => driverProc.once("exit", r));
      driverProc.kill("SIGTERM");
      await Promise.race([exited, new Promise((r) => setTimeout(r, 3000))]);
      // The next test's program must not meet this one (its tray and
      // shortcut are the display's).
      await waitForProgramExit(home);
      session?.stop();
    };
    return { driver, stop, home, env: base };
  } catch (e) {
    driverProc.kill("SIGKILL");
    session?.stop();
    throw e;
  }
}

// Waits until the page's host interface is there and returns the label.
export async function waitForHost(driver, timeoutMs = 10000) {
  await driver.wait(async () => driver.executeScript("return !!window.__RAVLO_HOST__"), timeoutMs);
  return driver.executeScript("return window.__RAVLO_HOST__.windowLabel");
}

// Waits until the page's host interface is there and the boot splash, which
// lies over the page until the frame has painted, is gone.
export async function waitForPage(driver) {
  await waitForHost(driver);
  await driver.wait(async () => driver.executeScript("return !document.getElementById('boot-splash')"), 15000);
}

// Hands a file to the running program of this environment as a second start does.
export function handOver(env, file) {
  const second = spawnSync(programPath, [file], { env, timeout: 15000 });
  if (second.status !== 0) throw new Error(`the second start ended with ${second.status}: ${second.stderr}`);
}

// The file path of the active tab, or null: the frame's own, not the still
// copy of the last frame that may cover it for a moment at start-up.
export async function activePath(driver) {
  return driver.executeScript("return document.querySelector('body > #root .editor-tabs__tab--active')?.title ?? null");
}

// The document id of the tab showing this file, or null.
export async function idOfTab(driver, path) {
  return driver.executeScript("return [...document.querySelectorAll('body > #root .editor-tabs__tab')].find((t) => t.title === arguments[0])?.dataset.tabKey ?? null", path);
}

// Starts the program and waits until its page has booted: the splash gone, the frame mounted.
export async function startFrame(options = {}) {
  const program = await startProgram(options);
  await waitForHost(program.driver);
  await program.driver.wait(
    async () => program.driver.executeScript("return !document.getElementById('boot-splash') && !!document.querySelector('[data-testid=\"app-root\"]')"),
    15000,
  );
  return program;
}

// Calls a native command from the page; answers {ok, value} or {ok:false, error}.
export async function invoke(driver, cmd, args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__RAVLO_HOST__.invoke(arguments[0], arguments[1])
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
    cmd,
    args ?? {},
  );
}

// Puts the cursor at the end of an element of the editor (or of the whole editor), the editor focused.
export async function caretAtEnd(driver, element) {
  await driver.executeScript(
    `const el = arguments[0]; (el.closest('.ProseMirror') ?? el).focus();
     const range = document.createRange(); range.selectNodeContents(el); range.collapse(false);
     const sel = getSelection(); sel.removeAllRanges(); sel.addRange(range);`,
    element,
  );
}

// Pastes a PNG at the caret the way the engine delivers a pasted screenshot: a paste event carrying the file.
export async function pastePng(driver, editor, png) {
  await driver.executeScript(
    `const el = arguments[0];
     const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
     const data = new DataTransfer();
     data.items.add(new File([bytes], "image.png", { type: "image/png" }));
     el.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));`,
    editor,
    png.toString("base64"),
  );
}

// Puts the cursor at the end of an editor element, then types (a new paragraph first).
export async function typeAtEnd(driver, editor, keys) {
  await caretAtEnd(driver, editor);
  await editor.sendKeys(Key.ENTER, keys);
  return editor;
}

// A user whose preferences say "save automatically": written by one start,
// read by the next (page storage outlives the program).
export async function autoSaveHome() {
  const home = makeHome();
  const { driver, stop } = await startProgram({ home });
  try {
    await waitForHost(driver);
    await driver.executeScript("localStorage.setItem('editor-preferences', JSON.stringify({ desktopSaveMode: 'auto' }))");
  } finally {
    await stop();
  }
  return home;
}

/** The rich editor once it shows a document. */
export const READY_EDITOR = By.css('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror');

// Starts the program on a file and waits for the editor to show it.
export async function openInEditor(home, file) {
  const program = await startProgram({ home, args: [file] });
  await waitForHost(program.driver);
  const editor = await program.driver.wait(until.elementLocated(READY_EDITOR), 20000);
  return { ...program, editor };
}

// Every language's text of a message key, read from the page's sources, so
// a test holds whatever language the page picked.
export function texts(namespace, dotted) {
  const dir = join(repoRoot, "web/src/i18n/locales");
  const name = dotted.split(".").pop();
  return readdirSync(dir).flatMap((lang) => {
    const source = readFileSync(join(dir, lang, `${namespace}.ts`), "utf8");
    // A text is written in double quotes, or in single quotes when it holds double ones.
    const found = source.matchAll(new RegExp(`"${name}":\\s*(?:"((?:[^"\\\\]|\\\\.)*)"|'((?:[^'\\\\]|\\\\.)*)')`, "g"));
    return [...found].map((m) => JSON.parse(`"${m[1] ?? m[2].replace(/\\'/g, "'").replace(/"/g, '\\"')}"`));
  });
}

export async function visible(driver, css) {
  return driver.executeScript(
    "const el = document.querySelector(arguments[0]); return !!el && el.getClientRects().length > 0;",
    css,
  );
}

// Whether the element is shown and the dialog holding it, if any, has come
// to rest: while a dialog zooms in, its controls move under the pointer, and
// a click meant for one lands beside it.
export async function atRest(driver, css) {
  return driver.executeScript(
    "const el = document.querySelector(arguments[0]); return !!el && el.getClientRects().length > 0 && !/zoom-(appear|enter)/.test(el.closest('.ant-modal')?.className ?? '');",
    css,
  );
}

// Shows a left-panel tab of the frame by clicking the tab or button that
// carries one of its labels. A pressed toggle already shows what it names
// (a click on the activity bar's active group hides the panel), so it is
// left alone.
export async function showPanel(driver, css, labels, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await visible(driver, css)) return true;
    await driver.executeScript(
      `const labels = arguments[0];
       for (const el of document.querySelectorAll('[role="tab"], .ant-tabs-tab, button:not([aria-pressed="true"]), [role="button"]')) {
         if (labels.includes(el.textContent.trim()) || labels.includes(el.getAttribute('aria-label'))) { el.click(); break; }
       }`,
      labels,
    );
    await new Promise((r) => setTimeout(r, 250));
  }
  return false;
}

export const showWorkspace = (driver) => showPanel(driver, '[data-testid="workspace-pane"]', texts("layout", "sider.tabs.workspace"));

// Opens the folder as the process's workspace from the page, as another
// window would; the windows' sidebars follow the announced change. Answers
// the workspace lease.
export async function openWorkspace(driver, folder) {
  const opened = await invoke(driver, "workspace_open_folder", { folder });
  if (!opened.ok) throw new Error(`workspace_open_folder: ${JSON.stringify(opened)}`);
  const activated = await invoke(driver, "workspace_activate_config", {
    path: opened.value.configPath,
    expectedGeneration: 0,
    preparedConfig: opened.value,
  });
  if (!activated.ok) throw new Error(`workspace_activate_config: ${JSON.stringify(activated)}`);
  return activated.value;
}

// Opens the top bar's menu by hovering its entries (command ids, outermost
// first) and clicks the last one; a busy machine may miss a hover or leave a
// pop-up covered for a moment, so it retries, the whole way at most twice more.
export async function chooseFromMenu(driver, keys) {
  for (let round = 0; ; round++) {
    try {
      await chooseFromMenuOnce(driver, keys);
      return;
    } catch (error) {
      if (round >= 2) throw error;
      // The pointer leaves the menu, which closes its pop-ups, before the next try.
      await driver.actions().move({ x: 5, y: 5 }).perform();
      await new Promise((r) => setTimeout(r, 500));
    }
  }
}

async function chooseFromMenuOnce(driver, keys) {
  let opener = await driver.findElement(By.css(`.site-header__menu [data-menu-id$="-${keys[0]}"]`));
  for (const key of keys.slice(1)) {
    let item = null;
    for (let attempt = 0; attempt < 5 && !item; attempt++) {
      // A hover the menu missed is given again after the pointer left the entry.
      if (attempt > 0) await driver.actions().move({ origin: opener, x: 0, y: 200 }).perform();
      await driver.actions().move({ origin: opener }).perform();
      try {
        item = await driver.wait(until.elementLocated(By.css(`.ant-menu-submenu-popup:not(.ant-menu-submenu-hidden) [data-menu-id$="-${key}"]`)), 3000);
        await driver.wait(until.elementIsVisible(item), 3000);
      } catch {
        item = null;
      }
    }
    if (!item) throw new Error(`the menu entry ${key} does not show`);
    opener = item;
  }
  await clickWhenStill(driver, opener);
}

// A pop-up still growing in takes no click yet: the element is clicked once it stands still.
export async function clickWhenStill(driver, element) {
  const rect = () => driver.executeScript("return JSON.stringify(arguments[0].getBoundingClientRect())", element);
  for (let attempt = 0; attempt < 10; attempt++) {
    const before = await rect();
    await new Promise((r) => setTimeout(r, 150));
    if ((await rect()) !== before) continue;
    try {
      await element.click();
      return;
    } catch {
      /* not interactable yet */
    }
  }
  await element.click();
}

export function cleanup(home) {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}

// The rich fixture (tests/e2e/fixtures/rich-export.md): a diagram and formulas
// at the top, a footnote, two outside links, a task list, a picture
// (wide.png, which the test writes), 150 paragraphs, then a second diagram
// and formula far below the first screen.
export const RICH = {
  fixture: join(import.meta.dirname, "fixtures", "rich-export.md"),
  footnote: "The footnote text of the claim.",
  links: ["https://one.example/guide", "https://two.example/notes"],
};

// What a page of HTML shows as text: tags (with their attributes), style sheets and scripts left out.
export const shownText = (html) => html.replace(/<(style|script)\b[\s\S]*?<\/\1>/gi, "").replace(/<[^>]+>/g, " ");

// What an export, copy or draft of the rich fixture holds, read by the
// program's own parser: the diagrams' texts, the number of drawn formulas,
// the task boxes (ticked or not), the text, the links and the image sources.
export async function richContents(driver, html) {
  return driver.executeScript(
    `const doc = new DOMParser().parseFromString(arguments[0], "text/html");
     const svgs = [...doc.querySelectorAll("svg")];
     const boxes = svgs.filter((s) => s.classList.contains("task-check"));
     return {
       diagrams: svgs.filter((s) => /Top\\s*end|Far\\s*end/.test(s.textContent)).map((s) => s.textContent.replace(/\\s+/g, " ").trim()),
       formulas: svgs.filter((s) => s.querySelector("path") && !s.classList.contains("task-check") && !/Top|Far/.test(s.textContent)).length,
       boxes: boxes.map((b) => !!b.querySelector("path")),
       text: doc.body.textContent,
       hrefs: [...doc.querySelectorAll("a[href]")].map((a) => a.getAttribute("href")),
       images: [...doc.querySelectorAll("img")].map((i) => i.getAttribute("src") || ""),
     };`,
    html,
  );
}

// A PNG file of 8-bit grey (1 channel) or RGB (3 channels) pixels from its
// filtered scan lines (each a filter byte, then the pixels).
export function pngOf(width, height, channels, raw) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, "ascii");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
    return Buffer.concat([head, data, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, channels === 3 ? 2 : 0, 0, 0, 0], 8);
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk("IHDR", ihdr), chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}
