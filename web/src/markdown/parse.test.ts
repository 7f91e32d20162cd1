import { afterEach, describe, expect, test, vi } from "vitest";
import type { Root } from "mdast";
import {
  configureParserWorker,
  createMarkdownContext,
  defaultMarkdownContext,
  parseMarkdownSync,
  firstPartMayCome,
  parseMarkdownToDoc,
  preprocessorsOf,
  setParseStageRecorder,
  warmPageParser,
  ParseAbortError,
} from "./parse";
import { serializeDocumentResult } from "./serialize";
import { parseInWorker, WORKER_PREPROCESSORS } from "./workerParse";
import { MAX_INLINE_DEPTH, limitInlineNesting, preprocessMarkdown } from "./preprocess";
import { detectMarkdownStyle } from "./style";
import { CACHE_MAX_CHARS, ParserWorker, RECYCLE_CHARS, WORKER_TERMINATED, type WorkerLike } from "./workerClient";
import { createWorkerHandler, splitTree, warmWhenIdle } from "./workerHost";
import { WARM_UP_TEXT } from "./warmUpText";
import { loopbackWorker } from "./testing/loopbackWorker";
import { postedPart, receivedPart, type ParseRequestMessage, type WorkerAnswer } from "./workerProtocol";

const docOf = (md: string) => parseMarkdownSync(md).doc;

describe("reading", () => {
  test.each([
    ["中文**「重点」**中文", 'doc(paragraph("中文", strong("「重点」"), "中文"))'],
    ["-item", 'doc(bullet_list(list_item(paragraph("item"))))'],
    ["para\n2. next", 'doc(paragraph("para"), ordered_list(list_item(paragraph("next"))))'],
    ["see https://example.com now", 'doc(paragraph("see https://example.com now"))'],
    ["<https://example.com>", 'doc(paragraph(link("https://example.com")))'],
    ["[text](https://example.com)", 'doc(paragraph(link("text")))'],
    [
      "x<sup>2</sup> and <super>y</super>",
      'doc(paragraph("x", sup("2"), " and ", html_inline("<super>"), "y", html_inline("</super>")))',
    ],
    ["<u>under</u> <ul>", 'doc(paragraph(underline("under"), " ", html_inline("<ul>")))'],
    ["**a<sup>2</sup>**", 'doc(paragraph(strong("a"), strong(sup("2"))))'],
    ["==marked== and `==code==`", 'doc(paragraph(highlight("marked"), " and ", code("==code==")))'],
    ["", "doc(paragraph)"],
    ["a\n\n<br>\n\nb", 'doc(paragraph("a"), html_block("<br>"), paragraph("b"))'],
    ["<!--\n-a\n\n\n==b== **「c」**\n-->", 'doc(html_block("<!--\\n-a\\n\\n\\n==b== **「c」**\\n-->"))'],
    ["> <div>\n> 1.x\n> </div>", 'doc(blockquote(html_block("<div>\\n1.x\\n</div>")))'],
    ["*a **b *c* d** e*", 'doc(paragraph(em("a "), strong(em("b c d")), em(" e")))'],
  ])("%j", (md, expected) => {
    expect(docOf(md).toString()).toBe(expected);
  });

  test("the user's own U+200C is kept; the reader's joiner never reaches the document", () => {
    const doc = docOf("a\u200Cb **「x」**中 `c\u200Cd`");
    const text = doc.textContent;
    expect(text).toContain("a\u200Cb");
    expect(text).toContain("c\u200Cd");
    expect(text).not.toMatch(/[\uFDD0-\uFDEF]/);
    expect(docOf("&zwnj;x").textContent).toBe("\u200Cx");
  });

  test("a fenced block holding list-like lines and blank lines is kept byte for byte", () => {
    const code = "-item\n2.x\n\n\n\n**「a」**";
    expect(docOf("```\n" + code + "\n```").firstChild!.textContent).toBe(code);
    expect(docOf("```\n-item").firstChild!.textContent).toBe("-item");
  });

  test("dialect comments: code label, math options, TOC, alert, footnote title, front matter", () => {
    const md = [
      "---",
      "title: a --> b",
      "_visible: false",
      "---",
      "",
      "<!-- @node:codeBlock showLang=false -->",
      "```js",
      "x",
      "```",
      "",
      '<!-- @node:math caption="a b" fontSize=1.5 -->',
      "$$",
      "e=mc^2",
      "$$",
      "",
      "<!-- @node:toc export=0 -->",
      "",
      "> [!warning] careful",
      '> <!-- @node:blockquote title="注意" show=false -->',
      "",
      "<!-- @node:codeBlock showLang=false -->",
      "paragraph, not code",
      "",
      "a[^n]",
      "",
      '<!-- @node:footnote title="Notes" -->',
      "",
      "[^n]: the note",
    ].join("\n");
    const doc = docOf(md);
    const nodes: Record<string, unknown>[] = [];
    doc.forEach((n) => nodes.push({ type: n.type.name, ...n.attrs }));
    expect(nodes).toEqual([
      { type: "yaml_frontmatter", rawYaml: "title: a --> b\n_visible: false", visible: false, delimiter: "---" },
      { type: "code_block", params: "js", showLang: false },
      { type: "math", formula: "e=mc^2", fontSize: 1.5, caption: "a b", showCaption: true },
      { type: "toc", exportEnabled: false },
      { type: "blockquote", alertType: "warning", alertTitle: "注意", showTitle: false },
      { type: "paragraph" },
      { type: "paragraph" },
      { type: "footnoteMeta", title: "Notes" },
    ]);
    expect(doc.child(4).textContent).toBe("careful");
    expect(doc.child(6).child(1).attrs).toEqual({ id: "n", content: "the note" });
  });

  test("only a list of the generated shape after a TOC comment is consumed", () => {
    const generated = docOf("<!-- @node:toc -->\n* [A](#a)\n  * [B](#b)\n\n# A\n\n## B");
    expect(generated.childCount).toBe(3);
    const own = docOf("<!-- @node:toc -->\n* my own item\n\n# A");
    expect(own.child(1).type.name).toBe("bullet_list");
    const offList = docOf("<!-- @node:toc export=false -->\n* [A](#a)");
    expect(offList.child(1).type.name).toBe("bullet_list");
  });

  test("a block image and an image with display flags", () => {
    const doc = docOf("![alt](a.png#w=50%25|keep|c=0)\n\ntext ![i](b.png) more");
    expect(doc.child(0).type.name).toBe("blockImage");
    expect(doc.child(0).attrs).toMatchObject({ src: "a.png", width: "50%", showAlt: false, rawHash: "#keep" });
    expect(doc.child(1).child(1).type.name).toBe("image");
  });
});

describe("parseMarkdownToDoc", () => {
  afterEach(() => configureParserWorker(null));

  test("an aborted signal rejects with ParseAbortError", async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(parseMarkdownToDoc("x", { signal: controller.signal })).rejects.toBeInstanceOf(ParseAbortError);
  });

  test("a failing worker falls back to the main thread", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    configureParserWorker(() => {
      throw new Error("no workers here");
    });
    const result = await parseMarkdownToDoc("# Title");
    expect(result.doc.toString()).toBe('doc(heading("Title"))');
    expect(warn.mock.calls[0][0]).toContain("Worker 解析失败，已回退主线程");
    vi.restoreAllMocks();
  });

  test("the worker's tree is used and converted on the page", async () => {
    const worker = fakeWorker();
    configureParserWorker(() => worker);
    const pending = parseMarkdownToDoc("a **b**");
    await Promise.resolve();
    const sent = worker.sent[0];
    const built = parseInWorker(sent.payload.markdown, sent.payload.joiner ?? null, sent.payload.preprocess === true);
    worker.answer({ type: "PARSE_RESULT", id: sent.id, payload: built.tree, text: built.text, joiner: built.joiner });
    expect((await pending).doc.toString()).toBe('doc(paragraph("a ", strong("b")))');
  });
});

// ---------------------------------------------------------------- worker protocol

interface FakeWorker extends WorkerLike {
  sent: ParseRequestMessage[];
  terminated: boolean;
  answer(message: WorkerAnswer): void;
}

function fakeWorker(): FakeWorker {
  const w: FakeWorker = {
    sent: [],
    terminated: false,
    onmessage: null,
    onerror: null,
    postMessage(message) {
      w.sent.push(message);
    },
    terminate() {
      w.terminated = true;
    },
    answer(message) {
      w.onmessage?.({ data: message });
    },
  };
  return w;
}

const root = (text: string): Root => ({
  type: "root",
  children: [{ type: "paragraph", children: [{ type: "text", value: text }] }],
});

const nested: Root = {
  type: "root",
  children: [
    { type: "paragraph", children: [{ type: "text", value: "a" }] },
    {
      type: "list",
      children: Array.from({ length: 4 }, (_, i) => ({
        type: "listItem",
        children: [
          {
            type: "paragraph",
            children: [
              { type: "text", value: `item ${i}` },
              { type: "emphasis", children: [{ type: "text", value: "e" }] },
            ],
          },
        ],
      })),
    },
    { type: "thematicBreak" },
    { type: "code", value: "x" },
  ],
} as Root;

function manualTimers() {
  const timers = new Map<number, () => void>();
  let next = 0;
  return {
    timers,
    setTimeout: (f: () => void) => {
      timers.set(++next, f);
      return next;
    },
    clearTimeout: (h: unknown) => timers.delete(h as number),
    /** Runs the timers set so far, once each. */
    fire: () => {
      const due = [...timers.values()];
      timers.clear();
      due.forEach((f) => f());
    },
  };
}

describe("parse worker client", () => {
  test("identical texts share a request; the answer is cached and copied per caller", async () => {
    const worker = fakeWorker();
    const client = new ParserWorker(() => worker, manualTimers());
    const a = client.parse("same");
    const b = client.parse("same");
    expect(worker.sent).toHaveLength(1);
    expect(worker.sent[0].id).toMatch(/^parse_1_\d+$/);
    worker.answer({ type: "PARSE_RESULT", id: worker.sent[0].id, payload: root("x") });
    const [ta, tb] = await Promise.all([a, b]);
    expect(ta).toEqual(tb);
    expect(ta).not.toBe(tb);
    const cached = await client.parse("same");
    expect(worker.sent).toHaveLength(1);
    expect(cached).toEqual(ta);
    // The tree of a long text is not kept.
    const long = "x".repeat(CACHE_MAX_CHARS + 1);
    const first = client.parse(long);
    worker.answer({ type: "PARSE_RESULT", id: worker.sent[1].id, payload: root("y") });
    await first;
    void client.parse(long);
    expect(worker.sent).toHaveLength(3);
  });

  test("two aborted callers cancel the request only when the second aborts", async () => {
    const worker = fakeWorker();
    const client = new ParserWorker(() => worker, manualTimers());
    const c1 = new AbortController();
    const c2 = new AbortController();
    const p1 = client.parse("text", c1.signal);
    const p2 = client.parse("text", c2.signal);
    c1.abort();
    await expect(p1).rejects.toBeInstanceOf(ParseAbortError);
    expect(worker.sent.map((m) => m.type)).toEqual(["PARSE"]);
    c2.abort();
    await expect(p2).rejects.toBeInstanceOf(ParseAbortError);
    expect(worker.sent.map((m) => m.type)).toEqual(["PARSE", "CANCEL"]);
  });

  test.each([
    [{ type: "PARSE_ERROR", payload: "boom" }, "boom"],
    [{ type: "PARSE_RESULT", payload: { type: "paragraph" } }, "ParserWorker: payload is not a Remark AST"],
  ])("answer %j rejects", async (answer, message) => {
    const worker = fakeWorker();
    const client = new ParserWorker(() => worker, manualTimers());
    const p = client.parse("t");
    worker.answer({ ...answer, id: worker.sent[0].id } as WorkerAnswer);
    await expect(p).rejects.toThrow(message);
  });

  test("the idle timer and reconfiguration end the worker and fail what waits", async () => {
    const worker = fakeWorker();
    const timers = manualTimers();
    const client = new ParserWorker(() => worker, timers);
    const p = client.parse("t");
    timers.fire();
    await expect(p).rejects.toThrow("Worker terminated before response");
    expect(worker.terminated).toBe(true);
  });

  /** A client kept warm over recorded workers, with a long text parsed on the first. */
  async function afterLongParse() {
    const workers: FakeWorker[] = [];
    const timers = manualTimers();
    const client = new ParserWorker(
      () => {
        workers.push(fakeWorker());
        return workers[workers.length - 1];
      },
      timers,
      undefined,
      undefined,
      true,
    );
    const small = client.parse("small");
    workers[0].answer({ type: "PARSE_RESULT", id: workers[0].sent[0].id, payload: root("s") });
    await small;
    // A short text's worker only ends after the long idle time, with the rest.
    expect(timers.timers.size).toBe(1);
    const long = client.parse("x".repeat(RECYCLE_CHARS));
    workers[0].answer({ type: "PARSE_RESULT", id: workers[0].sent[1].id, payload: root("l") });
    await long;
    return { workers, timers, client };
  }

  test("a worker idle after the tree of a long text gives way to a fresh one once that is warm; a parse meanwhile runs on the old one; kept trees stay", async () => {
    const { workers, timers, client } = await afterLongParse();
    timers.fire();
    expect(workers).toHaveLength(2);
    expect(workers[0].terminated).toBe(false);
    const during = client.parse("during");
    expect(workers[0].sent).toHaveLength(3);
    // Warm while the old one still has a parse to answer: it waits for that answer.
    workers[1].answer({ type: "WORKER_WARM" });
    expect(workers[0].terminated).toBe(false);
    workers[0].answer({ type: "PARSE_RESULT", id: workers[0].sent[2].id, payload: root("d") });
    expect((await during).children).toEqual(root("d").children);
    expect(workers[0].terminated).toBe(true);
    expect(workers[1].terminated).toBe(false);
    await client.parse("small");
    expect(workers[1].sent).toHaveLength(0);
    const next = client.parse("next");
    expect(workers[1].sent.map((m) => m.type)).toEqual(["PARSE"]);
    workers[1].answer({ type: "PARSE_RESULT", id: workers[1].sent[0].id, payload: root("n") });
    await next;
    expect(workers).toHaveLength(2);
  });

  test("a replacement that never says it is warm takes over after its wait; one that fails leaves the old worker to end", async () => {
    const silent = await afterLongParse();
    silent.timers.fire();
    expect(silent.workers[0].terminated).toBe(false);
    silent.timers.fire();
    expect(silent.workers[0].terminated).toBe(true);
    expect(silent.workers[1].terminated).toBe(false);

    const failing = await afterLongParse();
    failing.timers.fire();
    failing.workers[1].onerror?.(new Error("failed to load"));
    expect(failing.workers.map((w) => w.terminated)).toEqual([true, true]);
    void failing.client.parse("again");
    expect(failing.workers).toHaveLength(3);
  });

  test("a worker error rejects every waiter and the next parse starts a new worker", async () => {
    const workers: FakeWorker[] = [];
    const client = new ParserWorker(() => {
      workers.push(fakeWorker());
      return workers[workers.length - 1];
    }, manualTimers());
    const p = client.parse("a");
    workers[0].onerror?.(new Error("crashed"));
    await expect(p).rejects.toThrow("crashed");
    void client.parse("b");
    expect(workers).toHaveLength(2);
  });

  test("without a factory the client says how to configure it", async () => {
    await expect(new ParserWorker(null).parse("x")).rejects.toThrow("未配置 Worker 入口");
  });
});

describe("page warm-up", () => {
  test("reads the warm-up text once the page has been quiet, one read a turn, passing a busy turn over, until its count or its stop", () => {
    vi.useFakeTimers();
    const reads: number[] = [];
    setParseStageRecorder((stage) => void (stage === "parse.pageWarmUp" && reads.push(Date.now())));
    try {
      let busy = false;
      const stop = warmPageParser({}, () => busy, { delayMs: 1000, gapMs: 100, steps: 3 });
      vi.advanceTimersByTime(999);
      expect(reads.length).toBe(0);
      vi.advanceTimersByTime(1);
      expect(reads.length).toBe(1);
      busy = true;
      vi.advanceTimersByTime(300);
      expect(reads.length).toBe(1);
      busy = false;
      vi.advanceTimersByTime(1000);
      expect(reads.length).toBe(3);
      const stopped = warmPageParser({}, () => false, { delayMs: 10, gapMs: 10, steps: 5 });
      vi.advanceTimersByTime(10);
      stopped();
      vi.advanceTimersByTime(1000);
      expect(reads.length).toBe(4);
      stop();
    } finally {
      setParseStageRecorder(null);
      vi.useRealTimers();
    }
  });
});

describe("worker side", () => {
  test("warm-up steps run only once the worker is idle, each message putting the rest off, and stop after their count, which is told once", () => {
    vi.useFakeTimers();
    try {
      let ran = 0;
      const told: number[] = [];
      const warm = warmWhenIdle(
        () => void ran++,
        3,
        100,
        () => told.push(ran),
      );
      vi.advanceTimersByTime(99);
      warm.busy();
      vi.advanceTimersByTime(99);
      expect(ran).toBe(0);
      vi.advanceTimersByTime(1);
      expect(ran).toBe(1);
      warm.busy();
      vi.advanceTimersByTime(50);
      expect(ran).toBe(1);
      expect(told).toEqual([]);
      vi.advanceTimersByTime(1000);
      expect(ran).toBe(3);
      warm.busy();
      vi.advanceTimersByTime(1000);
      expect(ran).toBe(3);
      expect(told).toEqual([3]);
    } finally {
      vi.useRealTimers();
    }
  });

  test("the warm-up text goes through the worker's whole parse and holds the common blocks", () => {
    const { tree } = parseInWorker(WARM_UP_TEXT, null, true);
    const types = new Set(tree.children.map((node) => node.type));
    for (const type of ["heading", "paragraph", "list", "blockquote", "table", "code", "math", "footnoteDefinition"])
      expect(types).toContain(type);
  });

  test("a cancel before or during a parse suppresses the answer", async () => {
    const posted: WorkerAnswer[] = [];
    let release: () => void = () => {};
    const handle = createWorkerHandler({ postMessage: (m) => posted.push(m) }, async (md) => {
      if (md === "slow") await new Promise<void>((r) => (release = r));
      return root(md);
    });
    await handle({ type: "CANCEL", id: "1", payload: { markdown: "" } });
    await handle({ type: "PARSE", id: "1", payload: { markdown: "a" } });
    const slow = handle({ type: "PARSE", id: "2", payload: { markdown: "slow" } });
    await handle({ type: "CANCEL", id: "2", payload: { markdown: "" } });
    release();
    await slow;
    await handle({ type: "PARSE", id: "3", payload: { markdown: "c" } });
    expect(posted.map((m) => ("id" in m ? `${m.id} ${m.type}` : m.type))).toEqual(["3 PARSE_PART", "3 PARSE_RESULT"]);
  });

  test.each([1, 3, 5, 8, 1000])(
    "a tree split into parts of %i nodes is rebuilt exactly, each part within budget",
    async (budget) => {
      const posted: WorkerAnswer[] = [];
      const handle = createWorkerHandler({ postMessage: (m) => posted.push(m) }, () => structuredClone(nested), budget);
      await handle({ type: "PARSE", id: "p", payload: { markdown: "" } });
      const parts = posted.filter((m) => m.type === "PARSE_PART");
      const count = (n: unknown): number =>
        1 + ((n as { children?: unknown[] }).children ?? []).reduce((a: number, k) => a + count(k), 0);
      for (const part of parts) {
        // A leaf larger than the budget cannot be split; every other part keeps to it.
        const { nodes } = receivedPart(part.payload);
        const size = nodes.reduce((a: number, n) => a + count(n), 0);
        expect(size <= budget || nodes.length === 1).toBe(true);
      }
      const worker = fakeWorker();
      const client = new ParserWorker(() => worker, manualTimers());
      const tree = client.parse("t");
      for (const m of posted) worker.answer({ ...m, id: worker.sent[0].id } as WorkerAnswer);
      expect(await tree).toEqual(nested);
    },
  );
});

describe("worker-backed parsing", () => {
  afterEach(() => {
    configureParserWorker(null);
    setParseStageRecorder(null);
  });

  const documents = [
    "\uFEFF---\r\ntitle: x\r\n---\r\n\r\n# Title\r\n\r\n中文**「重点」**中文 ==mark==\r\n",
    "-item\n-second\n  * nested **b**\n    1. deep\n\npara\n2. next\n\n| a | b |\n| - | - |\n| 1 | 2 |\n\n[^n]: note\n\na[^n] ![i][r]\n\n[r]: x.png\n",
    "> [!NOTE]\n> alert\n\n```js\n\n\n\nx\n```\n\n$$\nx^2\n$$\n\n<!-- @node:toc -->\n* [A](#a)\n\n# A\n",
    "See <https://a.example>, https://b.example and **www.c.example**, [d](https://d.example), x@e.example\n",
    "",
  ];

  test.each([2, 7, 1500])(
    "gives the same document and fidelity as the page alone (parts of %i nodes)",
    async (budget) => {
      const context = defaultMarkdownContext();
      for (const md of documents) {
        const log: ParseRequestMessage[] = [];
        const stages: string[] = [];
        configureParserWorker(() => loopbackWorker(budget, log));
        setParseStageRecorder((stage) => stages.push(stage));
        const viaWorker = await parseMarkdownToDoc(md, { context });
        const here = parseMarkdownSync(md, { context });
        expect(viaWorker.doc.eq(here.doc)).toBe(true);
        expect(viaWorker.degraded).toBe(here.degraded);
        const write = (r: typeof here) =>
          serializeDocumentResult(r.doc, {}, undefined, context, r.getFidelity()).markdown;
        expect(write(viaWorker)).toBe(write(here));
        expect(write(viaWorker)).toBe(md);
        expect(viaWorker.style).toEqual(detectMarkdownStyle(md));
        // The page did no preprocessing of its own: the worker got the file's text.
        expect(stages).not.toContain("parse.preprocess");
        expect(log[0].payload).toEqual({ markdown: md, preprocess: true });
      }
    },
  );

  // Four texts over 256 KB, each parsed twice: seconds of work, more on a busy machine.
  test("a long text's first part is shown ahead as the whole document's first blocks; one with a definition, or with front matter reaching past the part's reach, gets none", async () => {
    const context = defaultMarkdownContext();
    const section = (n: number) =>
      `## Part ${n}\n\nSome *text* with \`code\` and a [link](https://x.example) ${n}.\n\n- one\n- two\n\n\`\`\`js\nconst x = ${n};\n\n\nlet y;\n\`\`\`\n\n> quoted\nlazy\n\n`;
    let long = "";
    for (let n = 0; long.length < 270_000; n++) long += section(n);
    for (const [text, previewed] of [
      [long, true],
      [long + "[r]: https://r.example\n", false],
      ["---\ntitle: t\n---\n" + long, true],
      ["---\n" + "key: value\n\n".repeat(4000) + "---\n" + long, false],
    ] as const) {
      configureParserWorker(() => loopbackWorker(1500));
      const order: string[] = [];
      let preview: import("prosemirror-model").Node | null = null;
      const result = await parseMarkdownToDoc(text, {
        context,
        onPreview: (doc) => {
          order.push("preview");
          preview = doc;
        },
      }).then((r) => (order.push("whole"), r));
      expect(order).toEqual(previewed ? ["preview", "whole"] : ["whole"]);
      expect(firstPartMayCome(text, { context })).toBe(previewed);
      expect(result.doc.eq(parseMarkdownSync(text, { context }).doc)).toBe(true);
      if (!preview) continue;
      const part = preview as import("prosemirror-model").Node;
      expect(part.childCount).toBeGreaterThan(10);
      expect(part.childCount).toBeLessThan(result.doc.childCount);
      part.forEach((block, _offset, index) => expect(block.eq(result.doc.child(index))).toBe(true));
    }
  }, 120_000);

  test("a shorter text about to be shown gets its first screen ahead from some length on; a paste's, a text short enough to come whole as soon, one whose head has brackets a definition may give meaning to, or long front matter gets none, as told beforehand", async () => {
    const context = defaultMarkdownContext();
    const sections = (chars: number) => {
      let text = "";
      for (let n = 0; text.length < chars; n++)
        text += `## Part ${n}\n\nSome *text* and \`code\` ${n}.\n\n- one\n- two\n\n`;
      return text;
    };
    const matter = (lines: number) => "---\n" + "key: value\n".repeat(lines) + "---\n";
    for (const [text, headFirst, previewed] of [
      [sections(100_000), true, true],
      [sections(30_000), true, true],
      [sections(30_000), false, false],
      [sections(8_000), true, true],
      [sections(8_000).replace(/\n/g, "\r\n"), true, true],
      [matter(3) + sections(8_000), true, true],
      [sections(4_000), true, false],
      [sections(8_000) + "[r]: https://r.example\n", true, true],
      [sections(8_000) + "Text[^1].\n\n[^1]: A note.\n", true, true],
      ["See [r] first.\n\n" + sections(8_000) + "[r]: https://r.example\n", true, false],
      ["Text[^1].\n\n" + sections(8_000) + "[^1]: A note.\n", true, false],
      ["[r]: https://r.example\n\n" + sections(8_000), true, false],
      [matter(400) + sections(8_000), true, false],
    ] as const) {
      configureParserWorker(() => loopbackWorker(1500));
      let preview: import("prosemirror-model").Node | null = null;
      expect(firstPartMayCome(text, { context, headFirst })).toBe(previewed);
      const result = await parseMarkdownToDoc(text, { context, headFirst, onPreview: (doc) => (preview = doc) });
      expect(preview !== null).toBe(previewed);
      if (!preview) continue;
      const part = preview as import("prosemirror-model").Node;
      expect(part.textContent.length).toBeLessThan(2_500);
      expect(part.childCount).toBeGreaterThan(3);
      part.forEach((block, _offset, index) => expect(block.eq(result.doc.child(index))).toBe(true));
    }
  });

  test("an open does not wait behind a background parse", async () => {
    const held = fakeWorker();
    const workers: WorkerLike[] = [];
    // The first worker made (the background one) never answers.
    configureParserWorker(() => {
      const w = workers.length === 0 ? held : loopbackWorker(1500);
      workers.push(w);
      return w;
    });
    const check = parseMarkdownToDoc("# checked", { background: true });
    const opened = await parseMarkdownToDoc("# opened");
    expect(opened.doc.textContent).toBe("opened");
    expect(held.sent.map((m) => m.payload.markdown)).toEqual(["# checked"]);
    configureParserWorker(null);
    expect((await check).degraded).toBe(false);
  });

  test("the worker preprocesses only for a context with exactly its preprocessors", async () => {
    expect(preprocessorsOf(defaultMarkdownContext())).toEqual(WORKER_PREPROCESSORS);
    const upper = (t: string) => t.replace("shout", "SHOUT");
    const context = createMarkdownContext([
      { id: "shout", marks: [{ name: "shout_mark", preprocessor: upper }] } as never,
    ]);
    const log: ParseRequestMessage[] = [];
    configureParserWorker(() => loopbackWorker(3, log));
    const result = await parseMarkdownToDoc("shout ==x==", { context });
    expect(log[0].payload.preprocess).toBeUndefined();
    expect(result.doc.textContent).toBe("SHOUT x");
  });

  test("a parse aborted while its parts arrive is cancelled and its late parts are ignored", async () => {
    const worker = fakeWorker();
    const client = new ParserWorker(() => worker, manualTimers());
    const controller = new AbortController();
    const first = client.parseSource("doc", controller.signal);
    const id = worker.sent[0].id;
    const { root: shell, parts } = splitTree(nested, 3);
    worker.answer({ type: "PARSE_PART", id, payload: parts[0] });
    controller.abort();
    await expect(first).rejects.toBeInstanceOf(ParseAbortError);
    expect(worker.sent.map((m) => m.type)).toEqual(["PARSE", "CANCEL"]);
    for (const part of parts.slice(1)) worker.answer({ type: "PARSE_PART", id, payload: part });
    worker.answer({ type: "PARSE_RESULT", id, payload: shell, parts: parts.length, text: "doc", joiner: null });
    const again = client.parseSource("doc");
    expect(worker.sent).toHaveLength(3);
    const id2 = worker.sent[2].id;
    for (const part of parts) worker.answer({ type: "PARSE_PART", id: id2, payload: part });
    worker.answer({
      type: "PARSE_RESULT",
      id: id2,
      payload: structuredClone(shell),
      parts: parts.length,
      text: "doc",
      joiner: null,
    });
    expect(await again).toEqual({ tree: nested, text: "doc", joiner: null });
  });

  test("an answer whose parts are still to be read is not delivered once the worker ends", async () => {
    const worker = fakeWorker();
    const client = new ParserWorker(() => worker, manualTimers());
    const p = client.parseSource("doc");
    const id = worker.sent[0].id;
    const { root: shell, parts } = splitTree(structuredClone(nested), 3);
    for (const part of parts) worker.answer({ type: "PARSE_PART", id, payload: postedPart(part) });
    worker.answer({ type: "PARSE_RESULT", id, payload: shell, parts: parts.length, text: "doc", joiner: null });
    client.terminate();
    await expect(p).rejects.toThrow(WORKER_TERMINATED);
    // The same text asked again is parsed anew, not answered from the ended worker's tree.
    void client.parseSource("doc");
    expect(worker.sent.filter((m) => m.type === "PARSE")).toHaveLength(2);
  });

  test.each([
    ["a missing part", 2, [{ path: [], nodes: [{ type: "thematicBreak" }] }], "tree parts are missing"],
    [
      "a part for a node that is not there",
      1,
      [{ path: [4], nodes: [{ type: "text", value: "x" }] }],
      "does not fit the tree",
    ],
    ["a posted part that cannot be read", 1, [{ path: [], json: "[" }], "JSON"],
  ])("%s rejects", async (_name, count, parts, message) => {
    const worker = fakeWorker();
    const client = new ParserWorker(() => worker, manualTimers());
    const p = client.parse("t");
    const id = worker.sent[0].id;
    for (const payload of parts) worker.answer({ type: "PARSE_PART", id, payload });
    worker.answer({ type: "PARSE_RESULT", id, payload: { type: "root", children: [] }, parts: count });
    await expect(p).rejects.toThrow(message);
  });
});

describe("preprocessing", () => {
  test("front matter is left exactly as written", () => {
    const fm = "---\n-a: 1\n\n\n\nb: '**「x」**'\n---\n";
    const { text } = preprocessMarkdown(fm + "body", []);
    expect(text.startsWith(fm)).toBe(true);
  });
});

describe("deep nesting", () => {
  const depthOf = (md: string) => {
    let deepest = 0;
    const walk = (node: import("prosemirror-model").Node, depth: number) => {
      deepest = Math.max(deepest, depth);
      node.forEach((child) => walk(child, depth + 1));
    };
    const { doc, degraded } = parseMarkdownSync(md);
    walk(doc, 0);
    return { deepest, degraded, text: doc.textContent };
  };

  test.each([
    ["50,000 nested quotes", ">".repeat(50_000) + " deep"],
    ["10,000 list markers on one line", "- ".repeat(10_000) + "deep"],
    ["300 lists nested by indentation", Array.from({ length: 300 }, (_, i) => "  ".repeat(i) + "- item").join("\n")],
  ])("%s are read to a bounded depth, the rest as text", (_, md) => {
    const { deepest, degraded, text } = depthOf(md);
    expect(degraded).toBe(false);
    // Each quote or list level is at most two nodes (list and item).
    expect(deepest).toBeLessThanOrEqual(2 * 100 + 4);
    expect(text).toMatch(/deep|item/);
  });

  test("nesting within the limit is kept as it is", () => {
    expect(depthOf(">".repeat(20) + " x").deepest).toBe(22);
  });

  const marksOf = (md: string) => {
    const names = new Set<string>();
    let links = 0;
    parseMarkdownSync(md).doc.descendants((node) => {
      for (const mark of node.marks) names.add(mark.type.name);
      if (node.marks.some((m) => m.type.name === "link")) links++;
      if (node.type.name === "image") links++;
    });
    return { names, links };
  };

  test.each([
    ["4,000 nested images", "![".repeat(4000) + "deep" + "](u)".repeat(4000)],
    ["4,000 nested links", "[".repeat(4000) + "deep" + "](u)".repeat(4000)],
    ["4,000 nested emphasis openers", "*a ".repeat(4000) + "deep" + " c*".repeat(4000)],
    ["one run of 4,000 asterisks", "*".repeat(4000) + "deep" + "*".repeat(4000)],
    ["4,000 closers with no opener", "x](u)".repeat(4000) + " deep"],
    ["openers spread over the lines of a paragraph", Array.from({ length: 3000 }, () => "*x [y").join("\n") + "\ndeep"],
  ])("%s are read to a bounded depth, the rest as text", (_, md) => {
    const result = parseMarkdownSync(md);
    const { doc, degraded } = result;
    expect(degraded).toBe(false);
    // Written back unedited, the file is what it was.
    expect(serializeDocumentResult(doc, {}, undefined, undefined, result.getFidelity()).markdown).toBe(md);
    let shown = doc.textContent;
    doc.descendants((node) => void (shown += node.attrs.alt ?? ""));
    expect(shown.includes("deep")).toBe(true);
    const limited = limitInlineNesting(md);
    expect(limited).not.toBe(md);
    // Only escapes are added: the text reads the same with them taken out.
    expect(limited.replace(/\\(?=[[\]*_])/g, "")).toBe(md);
  });

  test.each([
    ["links, images and emphasis within the limit", "[a **b** _c_ ![i](x.png)](u) ".repeat(200)],
    ["openers within a code span", "`" + "[".repeat(500) + "`"],
    ["words joined by underscores", "snake_case_name ".repeat(500)],
    ["pointers in indented code", "Code:\n\n" + "    *p = *q; [x\n".repeat(300) + "\n    *r;\n"],
    [`${MAX_INLINE_DEPTH} nested links`, "[".repeat(MAX_INLINE_DEPTH) + "x" + "](u)".repeat(MAX_INLINE_DEPTH)],
  ])("%s are left as written", (_, md) => {
    expect(limitInlineNesting(md)).toBe(md);
  });

  test("indented lines inside a list item are counted as its text", () => {
    const md = "- item\n\n" + "    *a [b\n".repeat(300);
    expect(limitInlineNesting(md)).not.toBe(md);
  });

  test("a paragraph break ends the count", () => {
    const md = Array.from({ length: 300 }, () => "*open").join("\n\n");
    expect(limitInlineNesting(md)).toBe(md);
    expect(marksOf("[a](u) **b**").names).toEqual(new Set(["link", "strong"]));
  });
});
