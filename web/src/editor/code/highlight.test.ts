import { afterEach, describe, expect, test, vi } from "vitest";
import { createDetector } from "./detection";
import { registerGrammars } from "./grammars";
import { CACHE_LIMIT, HighlightCache, cacheKey, highlightText, rangesOfHtml, textHash } from "./highlight";
import { LANGUAGE_MENU, REGISTERED_GRAMMARS, aliasTable } from "./languages";

const hljs = registerGrammars();

describe("the highlight cache", () => {
  test("keys name the language, the length and the text's hash", () => {
    expect(textHash("")).toBe((5381).toString(36));
    expect(textHash("ab")).toBe((((5381 * 33 + 97) * 33 + 98) & 0x7fffffff).toString(36));
    expect(cacheKey("js", "ab")).toBe(`js::2:${textHash("ab")}`);
  });

  test("two blocks with the same text and language share an entry; the 61st text evicts the first", () => {
    const cache = new HighlightCache();
    const first = highlightText(hljs, cache, "js", "let a0 = 0;");
    expect(highlightText(hljs, cache, "js", "let a0 = 0;")).toBe(first);
    for (let i = 1; i < CACHE_LIMIT; i++) highlightText(hljs, cache, "js", `let a${i} = ${i};`);
    expect(cache.size).toBe(CACHE_LIMIT);
    expect(cache.has(cacheKey("js", "let a0 = 0;"))).toBe(true);
    highlightText(hljs, cache, "js", "let a60 = 60;");
    expect(cache.size).toBe(CACHE_LIMIT);
    expect(cache.has(cacheKey("js", "let a0 = 0;"))).toBe(false);
    expect(cache.has(cacheKey("js", "let a1 = 1;"))).toBe(true);
  });
});

describe("languages and aliases", () => {
  test.each([
    ["js", "javascript"],
    ["html", "xml"],
    ["c#", "csharp"],
    ["ml", "sml"],
    ["exs", "elixir"],
    ["asm", "x86asm"],
    ["objective-c", "objectivec"],
  ])("%s names %s", (alias, language) => {
    expect(aliasTable().get(alias)).toBe(language);
    expect(hljs.getLanguage(alias)).toBe(hljs.getLanguage(language));
  });

  test("every menu language but html is a registered grammar, 78 in all", () => {
    expect(REGISTERED_GRAMMARS).toHaveLength(78);
    expect(LANGUAGE_MENU).toHaveLength(76);
    for (const name of REGISTERED_GRAMMARS) expect(hljs.getLanguage(name), name).toBeDefined();
  });
});

describe("highlighting a block", () => {
  afterEach(() => vi.restoreAllMocks());

  test("a block labelled js highlights as JavaScript", () => {
    const entry = highlightText(hljs, new HighlightCache(), "js", "const x = 1;")!;
    expect(entry.detected).toBeNull();
    expect(entry.ranges[0]).toEqual({ from: 0, to: 5, className: "hljs-keyword" });
  });

  test("an unknown language warns once per text and is detected among the editor's subset", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const cache = new HighlightCache();
    const text =
      "import os\n\ndef main(path):\n    for name in os.listdir(path):\n        if name.endswith('.py'):\n            print(f'found {name}')\n    return None\n";
    const entry = highlightText(hljs, cache, "foo", text)!;
    cache.clear();
    highlightText(hljs, cache, "foo", text);
    expect(entry.detected).toBe("python");
    expect(warn.mock.calls.filter((c) => String(c.join(" ")).includes('语言 "foo" 未注册'))).toHaveLength(1);
  });

  test("entities count as one character and nested spans keep their own ranges", () => {
    expect(
      rangesOfHtml(
        '<span class="a">&lt;b&gt;</span> <span class="b"><span class="c">x</span>&#128512;</span><!-- c -->z',
      ),
    ).toEqual([
      { from: 0, to: 3, className: "a" },
      { from: 4, to: 5, className: "c" },
      { from: 4, to: 7, className: "b" },
    ]);
  });
});

describe("the detection worker's client", () => {
  afterEach(() => vi.useRealTimers());

  function fakeWorker() {
    const posted: string[] = [];
    const worker = {
      onmessage: null as ((e: MessageEvent) => void) | null,
      onerror: null as ((e: ErrorEvent) => void) | null,
      postMessage: (m: { content: string }) => posted.push(m.content),
      terminate: vi.fn(),
      reply: (data: unknown) => worker.onmessage?.({ data } as MessageEvent),
    };
    return { worker, posted };
  }

  test("each request gets its own reply, in order, even after one timed out", async () => {
    vi.useFakeTimers();
    const { worker } = fakeWorker();
    const detector = createDetector(() => worker, 5000);
    const late = detector.detect("a");
    const rejected = expect(late).rejects.toThrow("语言检测超时");
    await vi.advanceTimersByTimeAsync(5000);
    await rejected;
    const next = detector.detect("b");
    worker.reply({ success: true, language: "rust", confidence: 3 });
    worker.reply({ success: true, language: "go", confidence: 5 });
    await expect(next).resolves.toBe("go");
  });

  test("a failed reply or a worker error fails the request", async () => {
    const { worker } = fakeWorker();
    const detector = createDetector(() => worker);
    const failed = detector.detect("x");
    worker.reply({ success: false, error: "boom" });
    await expect(failed).rejects.toThrow("boom");
    const broken = detector.detect("y");
    worker.onerror?.({ message: "crashed" } as ErrorEvent);
    await expect(broken).rejects.toThrow("crashed");
    expect(worker.terminate).toHaveBeenCalled();
  });
});
