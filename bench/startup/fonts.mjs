// What the fonts of the start's first frame cost the engine, beside the
// copy's other work (bench/startup/run.mjs times the copy's placing to its
// paint). The engine looks a font up once per process for each family, size,
// weight and style it draws in, missing families included, at the style of
// the first element that uses it; nothing is drawn before those look-ups,
// and a bare window showing no text pays none. Prints:
// - the font descriptions (family list, size, weight, style) of the later
//   start's stored copy and of the built-in copy, and how many of them only
//   elements without any text of their own use;
// - the engine's time for a description not looked up yet, for the copies'
//   own font lists and the built-in copy's font check's lists (`sizes` sizes
//   each, every one new to the page);
// so that a change to the copy's fonts is measured against the same split.
// Usage: xvfb-run -n <display> -s "-screen 0 1400x1000x24" node bench/startup/fonts.mjs [sizes]
// (after ./scripts/build.sh).
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { cleanup, makeHome, startProgram } from "../../tests/e2e/harness.mjs";
import { committedFirstFrame } from "../../scripts/capture-first-frame.mjs";
import { readme } from "./readme.mjs";

const sizes = Number(process.argv[2] ?? 20);

// Places a record's copy, unseen, where the copy goes, and answers its font
// descriptions: [description, elements, elements with text of their own].
const DESCRIPTIONS = `
  const [css, html] = arguments;
  const style = document.createElement("style");
  style.textContent = css;
  document.head.appendChild(style);
  const host = document.createElement("div");
  host.style.cssText = "position:fixed;inset:0;visibility:hidden;overflow:hidden";
  host.innerHTML = html;
  document.body.appendChild(host);
  const seen = new Map();
  const note = (s, text) => {
    const key = [s.fontFamily.replace(/\\s+/g, " "), s.fontSize, s.fontWeight, s.fontStyle].join(" | ");
    const e = seen.get(key) ?? [key, 0, 0];
    e[1]++;
    if (text) e[2]++;
    seen.set(key, e);
  };
  const drawn = (content) => content !== "none" && content !== "normal";
  for (const el of host.querySelectorAll("*")) {
    const s = getComputedStyle(el);
    if (s.display === "none") continue;
    note(s, [...el.childNodes].some((n) => n.nodeType === 3 && n.data.trim()));
    for (const pseudo of ["::before", "::after"]) {
      const p = getComputedStyle(el, pseudo);
      if (drawn(p.content) && p.display !== "none") note(p, true);
    }
  }
  host.remove();
  style.remove();
  return [...seen.values()].sort((a, b) => b[1] - a[1]);`;

// The time of a description not looked up yet, for each list: spans in the
// list at `count` sizes no one uses (from `from` px, a fraction apart from
// any other list's), laid out together, the time divided among them (the
// page's clock counts whole milliseconds).
const LOOK_UP = `
  const [lists, count, from] = arguments;
  // The first lists laid out also pay for the engine's first look-ups of all: a list of its own takes those.
  return ["serif", ...lists].map((list, i) => {
    const box = document.createElement("div");
    box.style.cssText = "position:absolute;visibility:hidden;white-space:pre";
    for (let k = 0; k < count; k++) {
      const span = box.appendChild(document.createElement("span"));
      span.style.fontFamily = list;
      span.style.fontSize = (from + k + 0.01 * (i + 1)) + "px";
      span.textContent = "Documents 2026";
    }
    const t0 = performance.now();
    document.body.appendChild(box);
    box.getBoundingClientRect();
    const ms = (performance.now() - t0) / count;
    box.remove();
    return [list, ms];
  }).slice(1);`;

const home = makeHome();
try {
  const file = join(home, "README.md");
  writeFileSync(file, readme());
  const first = await startProgram({ home, args: [file] });
  // The stored copy is written once the page is idle after the document showed.
  await new Promise((r) => setTimeout(r, 5000));
  await first.stop();
  const { driver, stop } = await startProgram({ home });
  try {
    await driver.wait(() => driver.executeScript("return !document.getElementById('light-frame') && document.readyState === 'complete'"), 30000);
    await new Promise((r) => setTimeout(r, 3000));
    const stored = await driver.executeScript(
      "const k = Object.keys(localStorage).find((k) => k.startsWith('ravlo-light-frame:')); return k ? JSON.parse(localStorage.getItem(k)) : null",
    );
    const builtIn = committedFirstFrame();
    const copies = [
      ["stored copy (later start)", stored],
      ["built-in copy (first start)", builtIn?.record ?? null],
    ];
    const lists = new Set();
    for (const [label, rec] of copies) {
      if (!rec) {
        console.log(`${label}: none`);
        continue;
      }
      const found = await driver.executeScript(DESCRIPTIONS, rec.css, rec.html);
      const textless = found.filter(([, , text]) => text === 0).length;
      console.log(`${label}: ${found.length} font descriptions, ${textless} of them only on elements without text of their own`);
      for (const [key, n, text] of found) {
        console.log(`  ${String(n).padStart(4)} elements, ${String(text).padStart(4)} with text   ${key}`);
        lists.add(key.split(" | ")[0]);
      }
    }
    const checked = (builtIn?.fonts ?? []).map(([list]) => list);
    const timed = await driver.executeScript(LOOK_UP, [...lists, ...checked], sizes, 301);
    console.log(`a font description not looked up yet (${sizes} new sizes laid out together, the time of each):`);
    for (const [i, [list, t]] of timed.entries())
      console.log(`  ${t.toFixed(2).padStart(6)} ms   ${i < lists.size ? "copy" : "check"}   ${list.replace(/\s+/g, " ")}`);
  } finally {
    await stop();
  }
} finally {
  cleanup(home);
}
