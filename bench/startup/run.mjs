// Start-up time: from process start to the page's first script running, in
// the real program and in a bare WebKitGTK window on the same machine, the
// median of several runs each; the ratio is the figure.
// Usage: xvfb-run -a node bench/startup/run.mjs [runs]
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const root = resolve(import.meta.dirname, "../..");
const runs = Number(process.argv[2] ?? 7);
const program = join(root, "build", "ravlomd");
const bare = join(root, "build", "bench_bare_webview");

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// Runs a binary until it prints "FIRST_SCRIPT" on stderr; returns ms.
function timeOnce(bin, args, env) {
  return new Promise((ok, fail) => {
    const t0 = process.hrtime.bigint();
    const child = spawn(bin, args, { env, stdio: ["ignore", "ignore", "pipe"] });
    let buf = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      fail(new Error(`${bin} did not report its first script`));
    }, 20000);
    child.stderr.on("data", (d) => {
      buf += d;
      if (buf.includes("FIRST_SCRIPT")) {
        const ms = Number(process.hrtime.bigint() - t0) / 1e6;
        clearTimeout(timer);
        child.kill("SIGKILL");
        ok(ms);
      }
    });
  });
}

const home = mkdtempSync(join(tmpdir(), "ravlo-bench-"));
mkdirSync(join(home, "run"), { recursive: true, mode: 0o700 });
const env = {
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: join(home, "data"),
  XDG_CACHE_HOME: join(home, "cache"),
  XDG_CONFIG_HOME: join(home, "config"),
  XDG_RUNTIME_DIR: join(home, "run"),
  RAVLO_BENCH_FIRST_SCRIPT: "1",
};
try {
  const ours = [];
  const theirs = [];
  for (let i = 0; i < runs; i++) {
    ours.push(await timeOnce(program, [], env));
    theirs.push(await timeOnce(bare, [], env));
  }
  const a = median(ours);
  const b = median(theirs);
  console.log(`ravloMD, process start to first page script: median ${a.toFixed(0)} ms over ${runs} runs`);
  console.log(`bare WebKitGTK window, same measure:         median ${b.toFixed(0)} ms over ${runs} runs`);
  console.log(`ratio: ${(a / b).toFixed(2)}x`);
} finally {
  rmSync(home, { recursive: true, force: true });
}
