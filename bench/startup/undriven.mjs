// Starts of the program without a WebDriver session, as a user starts it:
// diagnostic mode's error stream carries the native start's steps ("STEP
// <name> <ms from process start>") and the page's start-up marks ("PAGE
// <name> <ms on the page's clock>", boot.processStart placing the process's
// start on that clock), so the start-up rows are read from there instead of
// from a driver attached to the page (the driver alone delays the page's
// entry chunk by some tens of milliseconds).
import { spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import { programPath, userEnv, waitForProgramExit } from "../../tests/e2e/harness.mjs";

// "<KIND> <name> <ms>" lines of an error stream, by name, the first of each.
function linesOf(kind, text) {
  const out = {};
  for (const m of text.matchAll(new RegExp(`^${kind} (.+) (-?[\\d.]+)$`, "gm"))) out[m[1]] ??= Number(m[2]);
  return out;
}
export const stepLines = (text) => linesOf("STEP", text);
export const pageMarkLines = (text) => linesOf("PAGE", text);

// Waits for the processes of `home` (a program or bare window of this run
// and the engine's processes under it) to end, then ends those left. The
// engine's processes can outlive the window that started them for a moment,
// still writing the shader cache into the folder about to be removed.
export const endProcessesOf = (home, patienceMs = 5000) => waitForProgramExit(home, patienceMs, { program: false });

/**
 * Starts the program in `home` with `args`, without a driver, and reads its
 * error stream until the page has marked every name of `until` (at most
 * `timeoutMs`), then `settleMs` more (the page's storage reaches the disk a
 * moment after it is written), and ends it and the engine's processes.
 * Answers the page's marks and the native steps, by name, and the frame's
 * and the text's times from the process start, read from the same marks as
 * under the driver. Throws when a mark of `until` did not come. A build whose
 * page hands out no marks (one from before the hand-off) shows none in its
 * first `patienceMs`: its figures are NaN.
 */
export async function undrivenStart(home, args, { until, settleMs = 0, env = {}, timeoutMs = 60000, patienceMs = 15000 }) {
  const base = userEnv(home);
  mkdirSync(base.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  const child = spawn(programPath, args, { env: { ...base, RAVLO_DEV_PERF: "1", ...env }, stdio: ["ignore", "ignore", "pipe"] });
  let buf = "";
  child.stderr.on("data", (d) => (buf += d));
  try {
    const started = Date.now();
    const missing = () => until.filter((n) => !(n in pageMarkLines(buf)));
    const handsOut = () => buf.includes("\nPAGE ") || Date.now() < started + patienceMs;
    while (missing().length && child.exitCode === null && handsOut() && Date.now() < started + timeoutMs)
      await new Promise((r) => setTimeout(r, 20));
    if (!handsOut()) return { marks: {}, steps: stepLines(buf), frame: NaN, text: NaN };
    if (missing().length) throw new Error(`the start without the driver marked no ${missing().join(", ")}`);
    await new Promise((r) => setTimeout(r, settleMs));
  } finally {
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise((r) => child.once("exit", r));
      child.kill("SIGTERM");
      await exited;
    }
    // The next start in this folder must not find this one still there.
    await endProcessesOf(home);
  }
  const marks = pageMarkLines(buf);
  if (!Object.keys(marks).length) return { marks, steps: stepLines(buf), frame: NaN, text: NaN };
  const at = (name) => marks[name] - marks["boot.processStart"];
  return { marks, steps: stepLines(buf), frame: at("boot.firstPaint"), text: at("boot.documentPainted") };
}

/**
 * What a start's frame and text rows timed, from its marks (on one clock):
 * the frame's first paint is a copy's when it came before the frame's own;
 * the text's is a copy's when it came before the editor painted it. A later
 * start's copy is the stored one when the page's chunk ran in steps (it does
 * only under a stored copy).
 */
export function paintedBy(marks) {
  const stored = Object.keys(marks).some((n) => n.startsWith("boot.step."));
  const copy = stored ? "stored copy" : "built-in copy";
  const frame = !(marks["boot.framePainted"] <= marks["boot.firstPaint"]) ? copy : "frame";
  // The editor's paint marks both, the text's first, a moment apart.
  const text = marks["boot.documentPainted"] < marks["boot.editorPainted"] - 1 ? copy : "editor";
  return `frame by the ${frame}, text by the ${text}`;
}
