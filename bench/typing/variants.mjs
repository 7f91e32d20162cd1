// What a key costs in the bare contenteditable page, by variant, so that a
// way to make the editor lay out or compute less per key is measured before
// it is built. The page holds the editor's HTML of the 1 MB document (or of
// 5,000 paragraphs with P5000=1); each variant is typed into natively and by
// a script that inserts the text itself ("script"), or changes text with no
// caret at all ("nosel"), or in a page with nothing editable ("noedit").
//   variants: none, layout (contain: layout style on each block), content
//   (contain: content), paint (contain: paint); SMALLHOST=1 makes only the
//   last block the editing host; CARET=start types at the top.
//
// Run (after ./scripts/build.sh):
//   [P5000=1] [MODES=native,script,nosel,noedit] xvfb-run -n <display> -s "-screen 0 1400x1000x24" node bench/typing/variants.mjs none,layout,content
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { cleanup, makeHome, startProgram, waitForHost } from "../../tests/e2e/harness.mjs";
const KEYS = 25;
const words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split(" ");
function paragraphs(count) { const out = []; for (let i = 0; i < count; i++) { const w = (k) => words[(i * 7 + k) % words.length]; out.push(`Paragraph ${i}: ${w(0)} **${w(1)}** ${w(2)} *${w(3)}* ${w(4)} \`${w(5)}\` ${w(6)} ${w(7)} ${w(8)} ${w(9)}.`); } return out.join("\n\n") + "\n"; }
let text = ""; if (process.env.P5000) text = paragraphs(5000); else for (let n = 0; text.length < 1024 * 1024; n += 500) text += `## Section ${n}\n\n` + paragraphs(500) + "\n- item one\n- item two\n\n```js\nconst x = 1;\n```\n\n";
const home = makeHome();
const file = join(home, "doc.md"); writeFileSync(file, text);
const variants = (process.argv[2] ?? "none,layout,content").split(",");
const PROBE = `
  const rec = window.__rec = [];
  let marks = null;
  document.addEventListener("beforeinput", () => { if (marks) marks.bi = performance.now(); }, true);
  document.addEventListener("input", () => { if (marks) marks.in = performance.now(); }, true);
  document.addEventListener("keyup", () => { if (marks) marks.up = performance.now(); }, true);
  document.addEventListener("keydown", (e) => {
    const start = performance.now(); const m = marks = { start };
    requestAnimationFrame(() => { m.raf = performance.now(); document.body.getBoundingClientRect(); m.lay = performance.now(); const c = new MessageChannel(); c.port1.onmessage = () => { m.end = performance.now(); rec.push(m.end - start); (window.__marks ??= []).push(m); }; c.port2.postMessage(0); });
  }, true);
  if (arguments[0] === "nosel" || arguments[0] === "noedit") {
    const el = document.getElementById("bare");
    if (arguments[0] === "noedit") el.removeAttribute("contenteditable");
    const walker = document.createTreeWalker(el.lastElementChild, NodeFilter.SHOW_TEXT); const target = walker.nextNode();
    getSelection().removeAllRanges(); document.activeElement?.blur?.();
    document.addEventListener("keypress", (e) => { e.preventDefault(); const t0 = performance.now(); target.insertData(target.length, e.key); document.body.getBoundingClientRect(); window.__scriptMs = (window.__scriptMs ?? 0) + performance.now() - t0; }, true);
  }
  if (arguments[0] === "script") document.addEventListener("keypress", (e) => {
    e.preventDefault();
    const sel = getSelection(); const node = sel.focusNode; const off = sel.focusOffset;
    const t0 = performance.now();
    if (node.nodeType === 3) { node.insertData(off, e.key); sel.collapse(node, off + 1); }
    const r = sel.getRangeAt(0).getBoundingClientRect();
    window.__scriptMs = (window.__scriptMs ?? 0) + performance.now() - t0;
  }, true);`;
try {
  const { driver, stop } = await startProgram({ home, args: [file] });
  try {
    await waitForHost(driver);
    await driver.wait(async () => driver.executeScript(`return !!document.querySelector('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror')`), 300000);
    const html = await driver.executeScript(`return document.querySelector('.ProseMirror').innerHTML`);
    for (const variant of variants) for (const mode of (process.env.MODES ?? "native,script").split(",")) {
      const css = { none: "", layout: "#bare > * { contain: layout style; }", content: "#bare > * { contain: content; }", paint: "#bare > * { contain: paint; }" }[variant];
      const frame = await driver.executeScript(`
        document.querySelectorAll("iframe.exp").forEach((f) => f.remove());
        for (const el of document.body.children) el.style.display = "none";
        const frame = document.createElement("iframe"); frame.className = "exp";
        frame.style.cssText = "position:fixed;inset:0;width:100vw;height:100vh;border:0;z-index:2147483647;display:block";
        document.body.appendChild(frame);
        const doc = frame.contentDocument; doc.open();
        doc.write('<!doctype html><html><head><style>' + arguments[1] + '</style></head><body><div id="bare" contenteditable="true" spellcheck="false"></div></body></html>');
        doc.close(); doc.getElementById("bare").innerHTML = arguments[0]; return frame;`, html, css);
      await driver.switchTo().frame(frame);
      if (process.env.SMALLHOST) await driver.executeScript(`const el = document.getElementById("bare"); el.removeAttribute("contenteditable"); el.lastElementChild.setAttribute("contenteditable", "true"); el.lastElementChild.focus();`);
      await driver.executeScript(`const el = document.getElementById("bare"); if (el.isContentEditable) el.focus(); const last = el.lastElementChild.querySelector("*") ?? el.lastElementChild;
        const r = document.createRange(); r.selectNodeContents(arguments[0] === "start" ? el.firstElementChild : el.lastElementChild); r.collapse(arguments[0] === "start"); getSelection().removeAllRanges(); getSelection().addRange(r);`, process.env.CARET ?? "end");
      for (let i = 0; i < 5; i++) await driver.actions().sendKeys("w").perform();
      await new Promise((r) => setTimeout(r, 500));
      await driver.executeScript(PROBE, mode);
      for (let i = 0; i < KEYS; i++) { await driver.actions().sendKeys("x").perform(); await new Promise((r) => setTimeout(r, 30)); }
      await new Promise((r) => setTimeout(r, 1500));
      const rec = await driver.executeScript("return window.__rec");
      const script = await driver.executeScript("return window.__scriptMs ?? 0");
      const s = [...rec].sort((a, b) => a - b);
      const marks = await driver.executeScript("return window.__marks");
      const med = (f) => { const v = marks.map(f).filter((x) => Number.isFinite(x)).sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };
      console.log(`   to beforeinput ${med((m) => m.bi - m.start)} to input ${med((m) => m.in - m.start)} to raf ${med((m) => m.raf - m.start)} layout ${med((m) => m.lay - m.raf)} after ${med((m) => m.end - m.lay)}`);
      console.log(`${variant.padEnd(8)} ${mode.padEnd(7)} p50 ${s[Math.floor(s.length / 2)]} p95 ${s[Math.floor(s.length * 0.95)]} n=${s.length} scriptInsert/key ${(script / KEYS).toFixed(1)}`);
      await driver.switchTo().defaultContent();
    }
  } finally { await stop(); }
} finally { cleanup(home); }
