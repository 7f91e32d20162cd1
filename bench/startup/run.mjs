// Start-up time: from process start to the page's first script running.
// ravloMD runs in diagnostic mode under a WebDriver session and reports its
// own boot milestones (native process start and the entry script on one
// clock); a bare WebKitGTK window reports the same span for a page with one
// script. Prints the median of several runs each and the ratio.
// Usage: xvfb-run -a node bench/startup/run.mjs [runs]   (after ./scripts/build.sh)
import { spawn } from "node:child_process";
import { join } from "node:path";
import { cleanup, makeHome, repoRoot, startProgram, userEnv } from "../../tests/e2e/harness.mjs";

const runs = Number(process.argv[2] ?? 7);
const bare = join(repoRoot, "build", "bench_bare_webview");

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function ravloOnce() {
  const home = makeHome();
  const { driver, stop } = await startProgram({ home, env: { RAVLO_DEV_PERF: "1" } });
  try {
    await driver.wait(async () => driver.executeScript("return typeof window.__perfReport === 'function'"), 15000);
    const report = await driver.executeAsyncScript(
      "const done = arguments[arguments.length - 1]; Promise.resolve(window.__perfReport()).then(done, (e) => done(String(e)));",
    );
    const at = (name) => {
      const m = new RegExp(`^${name.replace(".", "\\.")}\\s+(-?[\\d.]+)ms`, "m").exec(report);
      if (!m) throw new Error(`${name} missing from the report:\n${report}`);
      return Number(m[1]);
    };
    return at("boot.entryLoad") - at("boot.processStart");
  } finally {
    await stop();
    cleanup(home);
  }
}

function bareOnce() {
  const home = makeHome();
  return new Promise((ok, fail) => {
    const child = spawn(bare, [], { env: userEnv(home), stdio: ["ignore", "ignore", "pipe"] });
    let buf = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      fail(new Error("the bare window did not report its first script"));
    }, 20000);
    child.stderr.on("data", (d) => {
      buf += d;
      const m = /FIRST_SCRIPT ([\d.]+)/.exec(buf);
      if (m) {
        clearTimeout(timer);
        child.kill("SIGKILL");
        cleanup(home);
        ok(Number(m[1]));
      }
    });
  });
}

const ours = [];
const theirs = [];
for (let i = 0; i < runs; i++) {
  ours.push(await ravloOnce());
  theirs.push(await bareOnce());
}
const a = median(ours);
const b = median(theirs);
console.log(`ravloMD: process start to first page script, median of ${runs}: ${a.toFixed(0)} ms`);
console.log(`bare WebKitGTK window, same span, median of ${runs}:      ${b.toFixed(0)} ms`);
console.log(`ratio: ${(a / b).toFixed(2)}x`);
