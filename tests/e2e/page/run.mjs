// Browser-mode checks of the built page in a real engine (Debian's Chromium
// through playwright-core): the page document's head, boot order and splash
// removal, the content security policy refusing an injected inline script,
// untrusted names shown as text, the saved interface language, and the icon
// font.
// Usage: node tests/e2e/page/run.mjs [--no-build]   (exit code 0 on success)
import { spawnSync } from "node:child_process";
import { createReadStream, existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const web = join(repo, "web");
const dist = join(repo, "dist-desktop");
const chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium";
const { chromium } = createRequire(join(web, "package.json"))("playwright-core");

if (!process.argv.includes("--no-build")) {
  const build = spawnSync("npx", ["vite", "build", "--logLevel", "error"], { cwd: web, stdio: "inherit" });
  if (build.status !== 0) process.exit(build.status ?? 1);
}
if (!existsSync(join(dist, "index.html"))) {
  console.error(`no built page at ${dist}`);
  process.exit(1);
}

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".json": "application/json",
};

function serve() {
  const server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    let file = normalize(join(dist, decodeURIComponent(url.pathname)));
    if (!file.startsWith(dist + sep) && file !== dist) {
      res.writeHead(403).end();
      return;
    }
    if (!existsSync(file) || statSync(file).isDirectory()) file = join(dist, "index.html");
    res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream", "cache-control": "no-store" });
    createReadStream(file).pipe(res);
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

// Records, from document start, when the page mounts into #root and when the splash goes.
const timelineScript = () => {
  window.__timeline = [];
  window.__violations = [];
  document.addEventListener("securitypolicyviolation", (e) => window.__violations.push(e.violatedDirective));
  new MutationObserver(() => {
    const root = document.getElementById("root");
    if (root && root.childElementCount > 0 && !window.__timeline.includes("root-mounted")) window.__timeline.push("root-mounted");
    if (document.readyState !== "loading" && !document.getElementById("boot-splash") && !window.__timeline.includes("splash-removed"))
      window.__timeline.push("splash-removed");
  }).observe(document, { childList: true, subtree: true });
};

// A thin stand-in for the program's injected host: records every call and
// answers the few commands the boot makes.
const fakeHostScript = ({ pending }) => {
  window.__calls = [];
  const listeners = {};
  // Every file the page asks for exists and holds a line of text.
  const text = (path) => `# ${path}\n`;
  const answers = {
    take_pending_open_files: () => pending,
    get_boot_timing: () => ({ processElapsedMs: 800, setupElapsedMs: 300 }),
    is_perf_diagnostic_enabled: () => false,
    "plugin:window|is_fullscreen": () => false,
    "plugin:window|set_title": () => null,
    "plugin:window|set_theme": () => null,
    "plugin:fs|read_text_file": (a) => text(a.path),
    "plugin:fs|exists": () => true,
    "plugin:fs|stat": (a) => ({ isFile: true, isDirectory: false, isSymlink: false, size: text(a.path).length, mtime: 1 }),
    add_fs_file_scope: () => null,
    add_fs_dir_scope: () => null,
    acquire_doc_lease: () => ({ acquired: true }),
    release_doc_lease: () => null,
    read_draft_mirror: () => [],
    merge_draft_mirror: () => null,
    notify_state_changed: () => null,
  };
  window.__emit = (event, payload) => (listeners[event] || []).forEach((h) => h({ event, payload }));
  Object.defineProperty(window, "__RAVLO_HOST__", {
    value: Object.freeze({
      windowLabel: "main",
      invoke: (cmd, args) => {
        window.__calls.push([cmd, args ?? {}]);
        const answer = answers[cmd];
        return answer ? Promise.resolve(answer(args)) : Promise.reject(`Command ${cmd} not found`);
      },
      listen: (event, handler) => {
        window.__calls.push(["listen", { event }]);
        (listeners[event] ||= []).push(handler);
        return Promise.resolve(() => undefined);
      },
    }),
  });
};

const failures = [];
let passed = 0;
async function check(name, body) {
  try {
    await body();
    passed++;
    console.log(`ok   ${name}`);
  } catch (e) {
    failures.push(name);
    console.log(`FAIL ${name}\n     ${e && e.stack ? e.stack.split("\n").slice(0, 3).join("\n     ") : e}`);
  }
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ["--no-sandbox"] });

async function openPage({ locale = "zh-CN", init = [] } = {}) {
  const context = await browser.newContext({ locale });
  const page = await context.newPage();
  const consoleLines = [];
  page.on("console", (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on("pageerror", (e) => consoleLines.push(`pageerror: ${e.message}`));
  await page.addInitScript(timelineScript);
  for (const [script, arg] of init) await page.addInitScript(script, arg);
  return { page, context, consoleLines };
}

async function booted(page) {
  await page.waitForSelector('[data-testid="app-root"]', { timeout: 15000 });
  await page.waitForFunction(() => !document.getElementById("boot-splash"), null, { timeout: 15000 });
}

// The sheets of the head in their order: the action runner's, the shared
// components', the editor library's, the slash menu's, then the main sheet.
const HEAD_SHEETS = ["actionRunner", "components", "editorLibrary", "slashMenu", "index"];

try {
  await check("the page document's head: the policy first, the entry module by a relative address, then the five sheets in order", async () => {
    const html = readFileSync(join(dist, "index.html"), "utf8");
    const head = html.slice(html.indexOf("<head>"), html.indexOf("</head>"));
    const tags = [...head.matchAll(/<(meta|link|script|title|style)\b[^>]*>/g)].map((m) => m[0]);
    assert(/http-equiv="Content-Security-Policy"/.test(tags[0] ?? ""), `first tag ${tags[0]}`);
    const scriptAt = tags.findIndex((t) => t.startsWith("<script"));
    assert(/type="module"/.test(tags[scriptAt]) && /src="\.\/assets\/index-[^"]+\.js"/.test(tags[scriptAt]), `entry ${tags[scriptAt]}`);
    const sheetTags = tags.map((t, i) => ({ t, i })).filter(({ t }) => /rel="stylesheet"/.test(t));
    const names = sheetTags.map(({ t }) => t.match(/href="\.\/assets\/([A-Za-z]+)-[^"]+\.css"/)?.[1] ?? t);
    assert(JSON.stringify(names) === JSON.stringify(HEAD_SHEETS), `sheets ${JSON.stringify(names)}`);
    assert(sheetTags.every(({ i }) => i > scriptAt), "a sheet stands before the entry module");
    assert(!/(src|href)="\/assets\//.test(head), "an absolute asset address in the head");

    // In the engine the sheets load in that order (sheets of modules loaded later follow them), and each but the slash menu's slot holds rules.
    // The UI library's built sheets, which the entry links at run time, stand before them all.
    const { page, context, consoleLines } = await openPage();
    await page.goto(base);
    await booted(page);
    const linked = await page.evaluate(() =>
      [...document.styleSheets]
        .filter((s) => s.href)
        .map((s) => ({ name: new URL(s.href).pathname.split("/").pop().split("-")[0], rules: s.cssRules.length })),
    );
    const library = linked.findIndex((s) => !s.name.startsWith("uiLibrary"));
    assert(library > 0 && linked.slice(0, library).every((s) => s.rules > 0), `the UI library's sheets ${JSON.stringify(linked)}`);
    const loaded = linked.slice(library, library + HEAD_SHEETS.length);
    assert(JSON.stringify(loaded.map((s) => s.name)) === JSON.stringify(HEAD_SHEETS), `loaded ${JSON.stringify(loaded)}`);
    assert(loaded.filter((s) => s.name !== "slashMenu").every((s) => s.rules > 0), `rules ${JSON.stringify(loaded)}`);
    assert(!consoleLines.some((l) => l.startsWith("pageerror")), consoleLines.join("\n"));
    await context.close();
  });

  await check("plain browser: the page boots, mounts, then removes the splash, without errors", async () => {
    const { page, context, consoleLines } = await openPage();
    await page.goto(base);
    await booted(page);
    const timeline = await page.evaluate(() => window.__timeline);
    assert(JSON.stringify(timeline) === JSON.stringify(["root-mounted", "splash-removed"]), `timeline ${JSON.stringify(timeline)}`);
    assert(!consoleLines.some((l) => l.includes("[Global]") || l.startsWith("pageerror")), consoleLines.join("\n"));
    assert((await page.getAttribute("html", "lang")) === "zh-CN", "lang attribute");
    await context.close();
  });

  await check("the content-security policy refuses an injected inline script", async () => {
    const { page, context } = await openPage();
    await page.goto(base);
    await booted(page);
    await page.evaluate(() => {
      const s = document.createElement("script");
      s.textContent = "window.__inlineRan = true;";
      document.body.appendChild(s);
      const img = document.createElement("img");
      img.setAttribute("src", "data:,x");
      img.setAttribute("onerror", "window.__handlerRan = true");
      document.body.appendChild(img);
    });
    await page.waitForTimeout(200);
    const state = await page.evaluate(() => ({ inline: window.__inlineRan, handler: window.__handlerRan, violations: window.__violations }));
    assert(state.inline === undefined, "inline script ran");
    assert(state.handler === undefined, "inline event handler ran");
    assert(state.violations.some((d) => d.startsWith("script-src")), `violations ${JSON.stringify(state.violations)}`);
    await context.close();
  });

  // No "/" in it: that would be a separator, and a file name cannot hold one.
  const markupName = '<img src=x onerror="window.__pwned=1"><b>bold';
  await check("program mode: listens before taking the queue, and shows a name with markup as text", async () => {
    const { page, context, consoleLines } = await openPage({ init: [[fakeHostScript, { pending: [`/home/u/${markupName}.md`] }]] });
    await page.goto(base);
    await booted(page);
    await page.waitForFunction(() => window.__calls.some(([c]) => c === "plugin:window|set_title"));
    const calls = await page.evaluate(() => window.__calls);
    const at = (pred) => calls.findIndex(pred);
    const listenAt = at(([c, a]) => c === "listen" && a.event === "open-markdown-files");
    const takeAt = at(([c]) => c === "take_pending_open_files");
    assert(listenAt >= 0 && takeAt > listenAt, `listen ${listenAt}, take ${takeAt}`);
    assert(at(([c]) => c === "get_boot_timing") >= 0, "boot timing fetched");
    await page.waitForSelector(".editor-tabs__tab");
    const items = await page.$$eval(".editor-tabs__tab", (tabs) => tabs.map((t) => ({ text: t.textContent, html: t.innerHTML })));
    assert(items.length === 1 && items[0].text === markupName, `items ${JSON.stringify(items)}`);
    assert(!items[0].html.includes("<img"), "markup reached the document as elements");
    const title = calls.filter(([c]) => c === "plugin:window|set_title").pop();
    assert(title[1].label === "main" && title[1].value === `${markupName} - ravloMD`, `title ${JSON.stringify(title)}`);

    await page.evaluate((name) => window.__emit("open-markdown-files", [`/tmp/${name}2.markdown`]), markupName);
    await page.waitForFunction(() => document.querySelectorAll(".editor-tabs__tab").length === 2);
    const second = await page.$$eval(".editor-tabs__tab", (tabs) => tabs[1].textContent);
    assert(second === `${markupName}2`, `second ${second}`);
    assert((await page.evaluate(() => window.__pwned)) === undefined, "markup ran");
    assert((await page.locator(".editor-tabs img").count()) === 0, "an img element was created");
    assert(!consoleLines.some((l) => l.startsWith("pageerror")), consoleLines.join("\n"));
    await context.close();
  });

  await check("the saved language wins over the system language", async () => {
    const { page, context } = await openPage({ locale: "ko-KR", init: [[() => localStorage.setItem("app-locale", "en")]] });
    await page.goto(base);
    await booted(page);
    assert((await page.getAttribute("html", "lang")) === "en", "lang attribute");
    assert((await page.locator(".site-header").textContent()).includes("English"), "switcher label");
    await context.close();
  });

  await check("the system language decides without a saved choice", async () => {
    const { page, context } = await openPage({ locale: "zh-HK" });
    await page.goto(base);
    await booted(page);
    assert((await page.getAttribute("html", "lang")) === "zh-TW", "lang attribute");
    await context.close();
  });

  await check("the icon font loads and draws its glyphs", async () => {
    const { page, context } = await openPage();
    await page.goto(base);
    await booted(page);
    const result = await page.evaluate(async () => {
      const faces = await document.fonts.load('16px "iconfont"', "\ue608");
      const icon = document.querySelector(".site-header .iconfont");
      return { faces: faces.length, content: icon ? getComputedStyle(icon, "::before").content : null, family: icon ? getComputedStyle(icon).fontFamily : null };
    });
    assert(result.faces > 0, "no iconfont face loaded");
    assert(result.family && result.family.includes("iconfont"), `family ${result.family}`);
    assert(result.content && result.content !== "none", `content ${result.content}`);
    await context.close();
  });
} finally {
  await browser.close();
  server.close();
}

console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
