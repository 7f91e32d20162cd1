// Where the layout reads and attribute writes of typing come from: opens a
// document, types keys and counts, per key, the call stacks of
// getBoundingClientRect and getClientRects and of every attribute write
// (setAttribute, removeAttribute, toggleAttribute and the `hidden`, `name`,
// `type`, `className` and `style` setters), each with the element written,
// so that a read or write the typing benchmark counts can be traced to its
// caller. The document is 200 short paragraphs, or empty, or the typing
// benchmark's 1 MB document with images.
//
// Run (after ./scripts/build.sh):
//   xvfb-run -n <display> -s "-screen 0 1400x1000x24" node bench/typing/stacks.mjs [keys] [empty|1mb]
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  cleanup,
  makeHome,
  startProgram,
  waitForHost,
} from "../../tests/e2e/harness.mjs";
import { ofSizeWithImages, PIXEL_PNG } from "./documents.mjs";

const KEYS = Number(process.argv[2] ?? 20);
const KIND = process.argv[3] ?? "short";
const home = makeHome();
const file = join(home, "doc.md");
writeFileSync(join(home, "pixel.png"), PIXEL_PNG);
const TEXTS = {
  empty: () => "",
  "1mb": () => ofSizeWithImages(1024 * 1024).text,
  short: () =>
    Array.from({ length: 200 }, (_, i) => `Paragraph ${i} text.`).join("\n\n") +
    "\n",
};
writeFileSync(file, (TEXTS[KIND] ?? TEXTS.short)());

const INSTALL = `
  window.__stacks = new Map();
  const note = (what, el) => {
    const where = el && el.nodeType === 1 ? el.nodeName.toLowerCase() + (el.className && typeof el.className === "string" ? "." + el.className.split(" ").slice(0, 2).join(".") : "") : "range";
    const key = what + " on " + where + "\\n" + new Error().stack.split("\\n").slice(2, 9).join("\\n");
    window.__stacks.set(key, (window.__stacks.get(key) ?? 0) + 1);
  };
  for (const [proto, name] of [[Element.prototype, "getBoundingClientRect"], [Range.prototype, "getBoundingClientRect"], [Element.prototype, "getClientRects"], [Range.prototype, "getClientRects"]]) {
    const original = proto[name];
    proto[name] = function () { note(name, this); return original.call(this); };
  }
  for (const name of ["setAttribute", "removeAttribute", "toggleAttribute"]) {
    const original = Element.prototype[name];
    Element.prototype[name] = function (attr, ...rest) {
      if (name !== "removeAttribute" || this.hasAttribute(attr)) note(name + " " + attr, this);
      return original.call(this, attr, ...rest);
    };
  }
  for (const [proto, prop] of [[HTMLElement.prototype, "hidden"], [HTMLInputElement.prototype, "name"], [HTMLInputElement.prototype, "type"], [HTMLButtonElement.prototype, "type"], [Element.prototype, "className"]]) {
    const d = Object.getOwnPropertyDescriptor(proto, prop);
    if (!d?.set) continue;
    Object.defineProperty(proto, prop, { ...d, set(v) { note("set " + prop, this); d.set.call(this, v); } });
  }`;

try {
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await waitForHost(driver);
    await driver.wait(
      async () =>
        driver.executeScript(
          `return !!document.querySelector('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror')`,
        ),
      300000,
    );
    await driver.executeScript(`
      const el = document.querySelector('.ProseMirror'); el.focus();
      const r = document.createRange(); r.selectNodeContents(el.lastElementChild || el); r.collapse(false);
      getSelection().removeAllRanges(); getSelection().addRange(r);`);
    for (let i = 0; i < 10; i++) await driver.actions().sendKeys("w").perform();
    await new Promise((r) => setTimeout(r, 1000));
    await driver.executeScript(INSTALL);
    for (let i = 0; i < KEYS; i++) {
      await driver.actions().sendKeys("x").perform();
      await new Promise((r) => setTimeout(r, 60));
    }
    await new Promise((r) => setTimeout(r, 500));
    const stacks = await driver.executeScript(
      "return [...window.__stacks].sort((a, b) => b[1] - a[1]).slice(0, 20)",
    );
    for (const [key, n] of stacks)
      console.log(`${(n / KEYS).toFixed(1)} per key:\n${key}\n`);
  } finally {
    await stop();
  }
} finally {
  cleanup(home);
}
