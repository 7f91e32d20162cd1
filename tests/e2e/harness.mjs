// Starts the built program under a WebDriver session through WebKitWebDriver
// and hands tests a driver whose first window is the program's "main" window.
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createRequire } from "node:module";

const require = createRequire(resolve(import.meta.dirname, "../../web/package.json"));
const { Builder, Key } = require("selenium-webdriver");

export const repoRoot = resolve(import.meta.dirname, "../..");
export const programPath = process.env.RAVLO_BIN ?? join(repoRoot, "build", "ravlomd");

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
// environment, so other users' and other tests' programs are left alone).
export function programPids(home) {
  const pids = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const cmd = readFileSync(`/proc/${entry}/cmdline`, "utf8");
      if (!cmd.split("\0")[0].endsWith("ravlomd")) continue;
      const env = readFileSync(`/proc/${entry}/environ`, "utf8").split("\0");
      if (env.includes(`HOME=${home}`)) pids.push(Number(entry));
    } catch {
      /* gone meanwhile, or not ours to read */
    }
  }
  return pids;
}

// Waits for the program of this home to end; ends it after the patience.
export async function waitForProgramExit(home, patienceMs = 5000) {
  const deadline = Date.now() + patienceMs;
  while (programPids(home).length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  for (const pid of programPids(home)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      /* already gone */
    }
  }
}

// Starts the program with a WebDriver session. Returns {driver, stop}.
export async function startProgram({ home, args = [], env = {} } = {}) {
  home ??= makeHome();
  const port = await freePort();
  const base = userEnv(home);
  const { mkdirSync } = await import("node:fs");
  mkdirSync(base.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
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
    };
    return { driver, stop, home, env: base };
  } catch (e) {
    driverProc.kill("SIGKILL");
    throw e;
  }
}

// Waits until the page's host interface is there and returns the label.
export async function waitForHost(driver, timeoutMs = 10000) {
  await driver.wait(async () => driver.executeScript("return !!window.__RAVLO_HOST__"), timeoutMs);
  return driver.executeScript("return window.__RAVLO_HOST__.windowLabel");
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

// Puts the cursor at the end of an editor element, then types (a new paragraph first).
export async function typeAtEnd(driver, editor, keys) {
  await driver.executeScript(
    `const el = arguments[0]; el.focus();
     const range = document.createRange(); range.selectNodeContents(el); range.collapse(false);
     const sel = getSelection(); sel.removeAllRanges(); sel.addRange(range);`,
    editor,
  );
  await editor.sendKeys(Key.ENTER, keys);
  return editor;
}

export function cleanup(home) {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
