// Where the layout reads of typing come from: opens a document, types keys
// and counts the call stacks of getBoundingClientRect and getClientRects per
// key, so that a read the typing benchmark counts can be traced to its caller.
//
// Run (after ./scripts/build.sh):
//   xvfb-run -n <display> -s "-screen 0 1400x1000x24" node bench/typing/stacks.mjs [keys] [empty]
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { cleanup, makeHome, startProgram, waitForHost } from "../../tests/e2e/harness.mjs";

const KEYS = Number(process.argv[2] ?? 20);
const home = makeHome();
const file = join(home, "doc.md");
writeFileSync(file, process.argv[3] === "empty" ? "" : Array.from({ length: 200 }, (_, i) => `Paragraph ${i} text.`).join("\n\n") + "\n");
try {
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await waitForHost(driver);
    await driver.wait(async () => driver.executeScript(`return !!document.querySelector('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror')`), 60000);
    await driver.executeScript(`
      const el = document.querySelector('.ProseMirror'); el.focus();
      const r = document.createRange(); r.selectNodeContents(el.lastElementChild || el); r.collapse(false);
      getSelection().removeAllRanges(); getSelection().addRange(r);`);
    for (let i = 0; i < 10; i++) await driver.actions().sendKeys("w").perform();
    await new Promise((r) => setTimeout(r, 1000));
    await driver.executeScript(`
      window.__stacks = new Map();
      for (const [proto, name] of [[Element.prototype, "getBoundingClientRect"], [Range.prototype, "getBoundingClientRect"], [Element.prototype, "getClientRects"], [Range.prototype, "getClientRects"]]) {
        const original = proto[name];
        proto[name] = function () {
          const key = name + " " + (this.className || this.nodeName || "range") + "\\n" + new Error().stack.split("\\n").slice(1, 7).join("\\n");
          window.__stacks.set(key, (window.__stacks.get(key) ?? 0) + 1);
          return original.call(this);
        };
      }`);
    for (let i = 0; i < KEYS; i++) {
      await driver.actions().sendKeys("x").perform();
      await new Promise((r) => setTimeout(r, 60));
    }
    await new Promise((r) => setTimeout(r, 500));
    const stacks = await driver.executeScript("return [...window.__stacks].sort((a, b) => b[1] - a[1]).slice(0, 15)");
    for (const [key, n] of stacks) console.log(`${(n / KEYS).toFixed(1)} per key:\n${key}\n`);
  } finally {
    await stop();
  }
} finally {
  cleanup(home);
}
