// Probe: what showing again a 1 MB document's editor DOM costs when it was
// kept but set aside, for each way of setting it aside (display:none,
// content-visibility:hidden, taken out of the page, moved off screen,
// visibility:hidden, clipped to no height, opacity 0, moved by a transform):
// the forced style and layout after showing it, and the time to the painted
// frame. It tells whether keeping a document's view for switching back to it
// can be quick in this engine.
//
// Run (after ./scripts/build.sh):
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/open/probe-reshow.mjs
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { cleanup, makeHome, programPath, startProgram, waitForHost } from "../../tests/e2e/harness.mjs";

function ofSize(bytes) {
  let text = "";
  for (let n = 0; text.length < bytes; n++) text += `## Section ${n}\n\nParagraph ${n} lorem **ipsum** dolor *sit* amet \`x\` consectetur adipiscing elit sed do eiusmod tempor.\n\n- item\n- item two\n\n`;
  return text;
}
const PROBE = `
  const [mode, done] = [arguments[0], arguments[arguments.length - 1]];
  const pm = document.querySelector('.ProseMirror');
  const parent = pm.parentNode, next = pm.nextSibling;
  const paint = (f) => requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = f; c.port2.postMessage(0); });
  const hide = { none: () => pm.style.display = 'none', cv: () => pm.style.contentVisibility = 'hidden', detach: () => pm.remove(), off: () => { pm.style.position = 'absolute'; pm.style.left = '-20000px'; pm.style.visibility = 'hidden'; }, vis: () => pm.style.visibility = 'hidden', op: () => pm.style.opacity = '0', tr: () => pm.style.transform = 'translateX(-30000px)', clip: () => { pm.style.height = '0px'; pm.style.overflow = 'hidden'; pm.style.visibility = 'hidden'; } }[mode];
  const show = { none: () => pm.style.display = '', cv: () => pm.style.contentVisibility = '', detach: () => parent.insertBefore(pm, next), off: () => { pm.style.position = ''; pm.style.left = ''; pm.style.visibility = ''; }, vis: () => pm.style.visibility = '', op: () => pm.style.opacity = '', tr: () => pm.style.transform = '', clip: () => { pm.style.height = ''; pm.style.overflow = ''; pm.style.visibility = ''; } }[mode];
  hide(); void document.body.offsetHeight;
  paint(() => { setTimeout(() => {
    const t0 = performance.now(); show(); const h = pm.offsetHeight; const t1 = performance.now();
    paint(() => done({ mode, layout: t1 - t0, painted: performance.now() - t0, h }));
  }, 200); });`;
const home = makeHome();
try {
  const file = join(home, "big.md");
  writeFileSync(file, ofSize(1024 * 1024));
  const { driver, stop, env } = await startProgram({ home, args: [file] });
  try {
    await waitForHost(driver);
    await driver.wait(async () => driver.executeScript(`return !!document.querySelector('[data-testid="markdown-editor"][data-ready="true"]')`), 180000);
    for (const mode of ["none", "cv", "detach", "off", "vis", "clip", "op", "tr"]) console.log(JSON.stringify(await driver.executeAsyncScript(PROBE, mode)));
  } finally {
    await stop();
  }
} finally {
  cleanup(home);
}
