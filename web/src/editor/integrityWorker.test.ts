// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { createMarkdownContext } from "../markdown";
import { markdownPartsOf } from "../markdown/partsContext";
import type { EditorSession } from "./editorSession";
import { documentKey } from "./integrity";
import { configureCheckWorker } from "./integrityCheck";
import { judge } from "./integrityJudge";
import type { CheckRequest } from "./integrityProtocol";
import { sessionWith, toEndOfFirstBlock, type } from "./testing/testSession";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
  configureCheckWorker(null);
});

/** A worker that runs the real judge on this thread; `fail` makes it report an error instead. */
function loopback(requests: CheckRequest[], fail = false) {
  return () => {
    const w = {
      onmessage: null as ((e: { data: unknown }) => void) | null,
      onerror: null as ((e: { message: string; preventDefault?: () => void }) => void) | null,
      terminate() {},
      postMessage(message: CheckRequest) {
        requests.push(message);
        setTimeout(async () => {
          if (fail) return w.onerror?.({ message: "crashed" });
          const answer = await judge(structuredClone(message));
          w.onmessage?.({ data: structuredClone(answer) });
        }, 0);
      },
    };
    return w as unknown as Worker;
  };
}

const rich = [
  "---\ntitle: T\n---\n\n# Head\n\nSome *em* and **strong** ==mark== H~2~O :smile: $x^2$[^1]\n\n[^1]: Note.\n",
  "| a | b |\n|:--|--:|\n| 1 | 2 |\n\n> [!NOTE]\n> alert\n\n$$\nx\n$$\n\n```js\nlet a;\n```\n",
  "* one\n* two\n\n1) first\n2) second\n\n[ref]: https://example.com\n\nSee [it][ref] and <u>under</u> <kbd>K</kbd>.\n",
];

describe("integrity checks on the worker", () => {
  it.each(rich.map((text, i) => [i, text]))(
    "reach the page's verdict on the session's own document (%s)",
    async (_i, text) => {
      session = await sessionWith(text);
      const parts = markdownPartsOf((session as unknown as { context: Parameters<typeof markdownPartsOf>[0] }).context);
      expect(parts).not.toBeNull();
      const written = session.view.state.doc;
      const markdown = session.getMarkdown();
      for (const [candidate, doc] of [
        [markdown, written],
        [markdown.replace(/\*\*strong\*\*|\| 1 \||\* two/, "x"), written],
        [markdown, null],
      ] as const) {
        const onPage = await (session as unknown as { verifyOnPage: EditorSession["verifyPersistable"] }).verifyOnPage(
          candidate,
          doc,
        );
        const { verdict } = await judge({
          id: 1,
          text: candidate,
          written: doc ? documentKey(doc) : null,
          style: {},
          parts: parts!,
        });
        expect(verdict).toEqual(onPage);
      }
    },
  );

  it("a session's check goes to the worker, and to the page when the worker fails", async () => {
    const requests: CheckRequest[] = [];
    configureCheckWorker(loopback(requests));
    session = await sessionWith("keep **bold**\n");
    toEndOfFirstBlock(session.view);
    type(session.view, "!");
    const written = session.view.state.doc;
    expect(await session.verifyPersistable("keep bold!\n", written)).toEqual({
      corrupt: true,
      detail: "read-back-differs-from-written",
    });
    const saved = session.getMarkdown();
    expect((await session.verifyPersistable(saved, written)).corrupt).toBe(false);
    expect(requests.map((r) => r.text)).toEqual(["keep bold!\n", saved]);

    const failing: CheckRequest[] = [];
    configureCheckWorker(loopback(failing, true));
    expect(await session.verifyPersistable("keep bold!\n", written)).toEqual({
      corrupt: true,
      detail: "read-back-differs-from-written",
    });
    expect(failing).toHaveLength(1);
  });

  it("a plugin that writes Markdown of its own keeps the checks on the page", () => {
    expect(markdownPartsOf(createMarkdownContext())).not.toBeNull();
    const own = createMarkdownContext([
      {
        name: "own-writer",
        nodes: [{ name: "own_block", schema: { group: "block", content: "text*" }, serializer: () => null }],
      },
    ]);
    expect(markdownPartsOf(own)).toBeNull();
  });
});
