// Markdown engine benchmark: parse into the editor document and write back,
// each beside plain remark-parse / remark-stringify on the same input, for a
// generated 1 MB document and the CommonMark specification text. Also reports
// the longest single main-thread slice of a worker-backed parse (receiving the
// tree and converting it). Each figure and its baseline run in turns, so a
// change of the machine's load falls on both alike.
//
// Run: npm --prefix web ci && node bench/markdown/run.mjs [runs] [generated KiB]

import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import path from "node:path";

const here = path.dirname(fileURLToPath(import.meta.url));
const webRoot = path.resolve(here, "../../web");
const require = createRequire(path.join(webRoot, "package.json"));
const runs = Number(process.argv[2] ?? 5);
const generatedKiB = Number(process.argv[3] ?? 1024);

const { createServer } = await import(require.resolve("vite"));
const server = await createServer({ root: webRoot, configFile: false, logLevel: "silent", server: { middlewareMode: true }, appType: "custom", optimizeDeps: { noDiscovery: true } });
const md = await server.ssrLoadModule("/src/markdown/index.ts");
const { unified } = await import(require.resolve("unified"));
const remarkParse = (await import(require.resolve("remark-parse"))).default;
const remarkStringify = (await import(require.resolve("remark-stringify"))).default;
const remarkGfm = (await import(require.resolve("remark-gfm"))).default;
const remarkMath = (await import(require.resolve("remark-math"))).default;
const spec = require("commonmark-spec");

for (const k of ["info", "warn", "debug"]) console[k] = () => {};

function generated(targetBytes) {
  const blocks = [
    "# Heading {n}\n",
    "Some paragraph text with **bold**, *emphasis*, `code`, a [link](https://example.com/{n}) and 中文**「重点」**中文.\nA second line of the same paragraph.\n",
    "* item one\n* item two\n  * nested {n}\n* [ ] task\n",
    "1. first\n2. second\n",
    "```js\nconst value = {n};\nconsole.log(value);\n```\n",
    "> [!NOTE]\n> An alert with a footnote[^n{n}].\n",
    "| a | b |\n| - | -: |\n| {n} | x |\n",
    "$$\nx^{n} + y\n$$\n",
    "[^n{n}]: The note {n}.\n",
  ];
  let out = "---\ntitle: generated\n---\n\n";
  for (let n = 0; out.length < targetBytes; n++) out += blocks[n % blocks.length].replaceAll("{n}", String(n)) + "\n";
  return out;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
function once(f) {
  const t = performance.now();
  f();
  return performance.now() - t;
}
function time(f) {
  return median(Array.from({ length: runs }, () => once(f)));
}
// A figure and its baseline, run in turns so that a change of the machine's
// load while they run falls on both alike: the medians of each.
function timePair(baseline, ours) {
  const a = [];
  const b = [];
  for (let i = 0; i < runs; i++) {
    a.push(once(baseline));
    b.push(once(ours));
  }
  return [median(a), median(b)];
}

const plain = unified().use(remarkParse).use(remarkGfm).use(remarkMath).use(remarkStringify).freeze();
const context = md.defaultMarkdownContext();

async function maxSlice(text) {
  // A worker stand-in: the worker's answers (parts and all) are recorded
  // beforehand from the real worker code, so only the page's own share of a
  // worker-backed parse (receiving the tree, conversion) is measured. Each
  // answer is delivered in its own task, with structuredClone standing in for
  // the message copy.
  const { createWorkerHandler } = await server.ssrLoadModule("/src/markdown/workerHost.ts");
  const { parseInWorker } = await server.ssrLoadModule("/src/markdown/workerParse.ts");
  const recorded = new Map();
  const fake = (record) => () => {
    const w = { onmessage: null, onerror: null, terminate() {} };
    // One answer per task, the next queued after the previous one ran: timers
    // queued together would all run in one turn of Node's loop, where a
    // browser delivers each message as a task of its own.
    const deliver = (answers, id, i = 0) => {
      if (i >= answers.length) return;
      setTimeout(() => {
        w.onmessage?.({ data: structuredClone({ ...answers[i], id }) });
        deliver(answers, id, i + 1);
      }, 0);
    };
    const key = (m) => JSON.stringify([m.payload.joiner ?? null, m.payload.preprocess === true, m.payload.markdown]);
    w.postMessage = (m) => {
      if (m.type !== "PARSE") return;
      if (record) {
        const answers = [];
        const handle = createWorkerHandler({ postMessage: (a) => answers.push(a) }, parseInWorker);
        void handle(m).then(() => {
          recorded.set(key(m), answers);
          deliver(answers, m.id);
        });
      } else deliver(recorded.get(key(m)), m.id);
    };
    return w;
  };
  md.configureParserWorker(fake(true));
  await md.parseMarkdownToDoc(text, { context });
  md.configureParserWorker(fake(false));
  let longest = 0;
  let last = performance.now();
  let running = true;
  const probe = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (running) setImmediate(probe);
  };
  setImmediate(probe);
  await md.parseMarkdownToDoc(text, { context });
  running = false;
  md.configureParserWorker(null);
  return longest;
}

const inputs = [
  [`generated ${generatedKiB} KiB`, generated(generatedKiB * 1024)],
  ["CommonMark spec", spec.text],
];

console.log(`runs per figure: ${runs} (median)`);
for (const [name, text] of inputs) {
  const tree = plain.parse(text);
  const [plainParse, ourParse] = timePair(() => plain.runSync(plain.parse(text)), () => md.parseMarkdownSync(text, { context }));
  const parsed = md.parseMarkdownSync(text, { context });
  const snapshot = parsed.getFidelity();
  const [plainWrite, ourWriteNormalised] = timePair(() => plain.stringify(tree), () => md.writeNormalised(parsed.doc, {}, context));
  const ourWriteUnedited = time(() => md.serializeDocumentResult(parsed.doc, {}, undefined, context, snapshot));
  const identical = md.serializeDocumentResult(parsed.doc, {}, undefined, context, snapshot).markdown === text;
  const slice = await maxSlice(text);
  const f = (x) => x.toFixed(1).padStart(8) + " ms";
  console.log(`\n${name} (${(text.length / 1024).toFixed(0)} KiB)`);
  console.log(`  parse  remark ${f(plainParse)} | editor document ${f(ourParse)} | ratio ${(ourParse / plainParse).toFixed(2)}x`);
  console.log(`  write  remark ${f(plainWrite)} | normalised      ${f(ourWriteNormalised)} | ratio ${(ourWriteNormalised / plainWrite).toFixed(2)}x`);
  console.log(`  write  unedited with fidelity ${f(ourWriteUnedited)} (byte-identical: ${identical})`);
  console.log(`  longest main-thread slice of a worker-backed parse ${f(slice)}`);
}
await server.close();
