// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { configureParserWorker, ParseAbortError, parseMarkdownSync, serializeDocumentResult } from "../markdown";
import { loopbackWorker } from "../markdown/testing/loopbackWorker";
import type { WorkerAnswer } from "../markdown/workerProtocol";
import type { WorkerLike } from "../markdown/workerClient";
import type { EditorSession } from "./editorSession";
import { emitDelay } from "./editorSession";
import { PERSISTENCE_WRITE } from "./transactionMeta";
import { verifyPersistable, type IntegrityDeps } from "./integrity";
import { undoDepth } from "prosemirror-history";
import { Plugin } from "prosemirror-state";
import { withTrailingParagraph } from "./behaviours";
import { sessionWith, toEndOfFirstBlock, type, unmountSession } from "./testing/testSession";
import { typeHeldKeys } from "./heldKeys";
import { drawnRange } from "./viewport/windowState";

/** A worker whose whole tree waits after the first part until `release`. */
function holdingWorker() {
  const inner = loopbackWorker();
  let held: Array<{ data: WorkerAnswer }> | null = null;
  const worker: WorkerLike = {
    onmessage: null,
    onerror: null,
    terminate: () => inner.terminate(),
    postMessage: (message) => inner.postMessage(message),
  };
  inner.onmessage = (event) => {
    if (held) return void held.push(event);
    if (event.data.type === "PARSE_PREVIEW") held = [];
    worker.onmessage?.(event);
  };
  const release = () => {
    for (const event of held ?? []) worker.onmessage?.(event);
    held = null;
  };
  return { worker, release };
}

let session: EditorSession | null = null;
afterEach(async () => {
  vi.useRealTimers();
  await unmountSession(session);
  session = null;
});

describe("emitting Markdown", () => {
  it("emits once per 100 ms pause while typing goes on", async () => {
    const emitted: Array<[string, boolean]> = [];
    session = await sessionWith("start", { onChange: (md, info) => emitted.push([md, info.userEdit]) });
    toEndOfFirstBlock(session.view);
    vi.useFakeTimers();
    for (const ch of "abcdef") {
      type(session.view, ch);
      vi.advanceTimersByTime(60);
    }
    expect(emitted).toEqual([]);
    vi.advanceTimersByTime(100);
    expect(emitted).toEqual([["startabcdef\n", true]]);
    type(session.view, "g");
    vi.advanceTimersByTime(100);
    expect(emitted.length).toBe(2);
  });

  it.each([
    ["a quick write waits for a 100 ms pause", 3, 0, 100],
    ["a write slower than a frame waits for a longer pause", 40, 0, 150],
    ["a slow write waits no longer than 2 s after the first change", 40, 1900, 100],
    ["a change kept waiting that long is written at once", 40, 2600, 0],
    ["a quick write close to the longest wait", 3, 1950, 50],
  ])("%s", (_name, lastWriteMs, waitedMs, delay) => {
    expect(emitDelay(lastWriteMs, waitedMs)).toBe(delay);
  });

  it("getMarkdown right after a change holds that change", async () => {
    session = await sessionWith("one");
    toEndOfFirstBlock(session.view);
    type(session.view, "!");
    expect(session.getMarkdown()).toBe("one!\n");
  });

  it("a write of stored text is no user edit", async () => {
    const emitted: boolean[] = [];
    session = await sessionWith("one", { onChange: (_md, info) => emitted.push(info.userEdit) });
    session.view.dispatch(
      session.view.state.tr.insertText("x", 1).setMeta(PERSISTENCE_WRITE, true).setMeta("forceFlush", true),
    );
    expect(emitted).toEqual([false]);
  });

  it("an untouched document comes back byte for byte, an edited one changes only the edited block", async () => {
    const text = "# Title\r\n\r\nfirst  para\r\n\r\n* keep\r\n";
    session = await sessionWith(text);
    expect(session.getMarkdown()).toBe(text);
    const { doc } = session.view.state;
    const secondStart = doc.child(0).nodeSize + 1;
    session.view.dispatch(session.view.state.tr.insertText("new ", secondStart));
    expect(session.getMarkdown()).toBe("# Title\r\n\r\nnew first  para\r\n\r\n* keep\r\n");
  });

  it("a degraded parse is reported and the document still opens", async () => {
    const fallback = vi.fn();
    session = await sessionWith("text", { onParseFallback: fallback, schema: undefined });
    expect(fallback).not.toHaveBeenCalled();
    expect(session.view.state.doc.textContent).toBe("text");
  });
});

describe("ingest and reveal", () => {
  it("ingested HTML keeps its elements without handlers or script addresses", async () => {
    session = await sessionWith("");
    session.protocols.ingest.ingestHtml(
      '<p onclick="window.__ran=1">click <a href="javascript:alert(1)">me</a> <a href="https://ok.io">ok</a></p><script>window.__ran=2</script>',
    );
    expect((window as unknown as { __ran?: number }).__ran).toBeUndefined();
    expect(session.getMarkdown()).toBe("click me [ok](https://ok.io)\n");
  });

  it.each([0, 1.5, -1])("revealSourceLine(%s) answers false", async (line) => {
    session = await sessionWith("a\n\nb\n");
    expect(session.revealSourceLine(line)).toBe(false);
  });

  it("revealSourceLine puts the cursor in the block of that line", async () => {
    session = await sessionWith("a\n\nb\n\nc\n");
    expect(session.revealSourceLine(3)).toBe(true);
    expect(session.view.state.selection.$from.parent.textContent).toBe("b");
  });

  it("revealSourceLine without a snapshot (after ingest) answers false", async () => {
    session = await sessionWith("a\n");
    await session.protocols.ingest.ingestMarkdown("x\n\ny\n");
    expect(session.revealSourceLine(1)).toBe(false);
  });
});

describe("integrity verdict", () => {
  const real: IntegrityDeps = {
    parse: async (t) => parseMarkdownSync(t),
    write: (doc) => serializeDocumentResult(doc),
  };

  it.each([
    ["blank text", "  \n", "empty", false],
    ["a clean document", "# T\n\n```js\nx\n```\n\n- [ ] a\n", "ok", false],
  ])("%s: %s", async (_name, text, detail, corrupt) => {
    expect(await verifyPersistable(text, real)).toEqual({ corrupt, detail });
  });

  it("a code block that loses its fence on the second round trip is corrupt", async () => {
    let writes = 0;
    const deps: IntegrityDeps = {
      parse: real.parse,
      write: (doc) => {
        const out = real.write(doc);
        return ++writes === 2 ? { ...out, markdown: out.markdown.replace(/```/g, "") } : out;
      },
    };
    expect(await verifyPersistable("text\n\n```\ncode\n```\n", deps)).toEqual({
      corrupt: true,
      detail: "fenced-blocks-lost-in-round-trip",
    });
  });

  it("a write that loses content in the round trip is corrupt, not only one that loses fences", async () => {
    const deps: IntegrityDeps = {
      parse: real.parse,
      write: (doc) => {
        const out = real.write(doc);
        return { ...out, markdown: out.markdown.replace("second", "") };
      },
    };
    expect(await verifyPersistable("first\n\nsecond\n", deps)).toEqual({
      corrupt: true,
      detail: "content-lost-in-round-trip",
    });
  });

  it("a text that does not read back as the document it was written from is corrupt", async () => {
    session = await sessionWith("keep **bold**\n");
    const written = session.view.state.doc;
    expect(await session.verifyPersistable("keep bold\n", written)).toEqual({
      corrupt: true,
      detail: "read-back-differs-from-written",
    });
    expect((await session.verifyPersistable("keep **bold**\n", written)).corrupt).toBe(false);
  });

  it("a check started while a document loads does its work after the load", async () => {
    session = await sessionWith("one\n");
    const order: string[] = [];
    const large = Array.from({ length: 3000 }, (_, i) => `Paragraph ${i} with *some* text.`).join("\n\n");
    const loading = session.loadMarkdown(large).then(() => order.push("loaded"));
    const check = session.verifyPersistable("two\n").then(() => order.push("checked"));
    await Promise.all([loading, check]);
    expect(order).toEqual(["loaded", "checked"]);
  });

  it("a degraded parse and a throwing check are corrupt with their reasons", async () => {
    const degraded: IntegrityDeps = {
      ...real,
      parse: async (t) => ({
        ...parseMarkdownSync(t),
        degraded: true,
        issues: [{ reason: "x-failed", nodeType: "p" }],
      }),
    };
    expect(await verifyPersistable("a\n", degraded)).toEqual({ corrupt: true, detail: "parse-degraded:x-failed" });
    const throwing: IntegrityDeps = { ...real, parse: async () => Promise.reject(new Error("boom")) };
    expect(await verifyPersistable("a\n", throwing)).toEqual({ corrupt: true, detail: "verify-threw:boom" });
  });
});

describe("the focus once the editor is ready", () => {
  it.each([
    ["goes to the editor when nothing else holds it", false, true],
    ["stays in a field outside the editor that holds it", true, false],
  ])("%s", async (_case, fieldFocused, editorFocused) => {
    const field = document.body.appendChild(document.createElement("input"));
    if (fieldFocused) field.focus();
    session = await sessionWith("text");
    expect(session.view.hasFocus()).toBe(editorFocused);
    expect(document.activeElement === field).toBe(fieldFocused);
    field.remove();
  });
});

describe("holding input while a document comes in", () => {
  // The focus comes back once the engine has drawn the frame after the release.
  const afterFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const fire = (target: HTMLElement, event: Event) => (target.dispatchEvent(event), event.defaultPrevented);
  const enter = () => new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true });

  it("a held view runs no key command and refuses typing and pasting, and takes them again once released", async () => {
    session = await sessionWith("one");
    toEndOfFirstBlock(session.view);
    const dom = session.view.dom as HTMLElement;
    session.holdInput(true);
    fire(dom, enter());
    expect(session.view.state.doc.childCount).toBe(1);
    expect(
      fire(dom, new InputEvent("beforeinput", { inputType: "insertText", data: "x", bubbles: true, cancelable: true })),
    ).toBe(true);
    expect(fire(dom, new Event("paste", { bubbles: true, cancelable: true }))).toBe(true);
    expect(dom.getAttribute("contenteditable")).toBe("true");
    session.holdInput(false);
    expect(
      fire(dom, new InputEvent("beforeinput", { inputType: "insertText", data: "x", bubbles: true, cancelable: true })),
    ).toBe(false);
    fire(dom, enter());
    // The Enter held meanwhile was typed in on release, then this one.
    expect(session.view.state.doc.childCount).toBe(3);
  });

  it("keys typed while held are typed in at the caret on release; keys aimed elsewhere are left alone", async () => {
    session = await sessionWith("one");
    toEndOfFirstBlock(session.view);
    const key = (key: string, init: KeyboardEventInit = {}) =>
      new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
    session.holdInput(true);
    const keys = [key("a"), key("s", { ctrlKey: true }), key("Enter"), key("b"), key("Backspace"), key("c")];
    expect(keys.map((e) => fire(document.body, e))).toEqual([true, false, true, true, true, true]);
    const field = document.body.appendChild(document.createElement("input"));
    field.focus();
    expect(fire(field, key("z"))).toBe(false);
    field.remove();
    // Keys handed over meanwhile (the start-up copy's) wait with them.
    typeHeldKeys(session.view, [{ text: "Z" }]);
    expect(session.view.state.doc.textContent).toBe("one");
    session.holdInput(false);
    expect(session.getMarkdown()).toBe("onea\n\ncZ\n");
    // A key typed before the focus is back is held too, and typed in with it.
    expect(fire(document.body, key("d"))).toBe(true);
    await afterFrame();
    expect(session.view.hasFocus()).toBe(true);
    expect(session.getMarkdown()).toBe("onea\n\ncZd\n");
    // Released, the keys are the view's own again.
    expect(fire(document.body, key("c"))).toBe(false);
    // Focused before the frame by other means, the view takes its keys itself at once.
    session.holdInput(true);
    await new Promise((resolve) => setTimeout(resolve, 0));
    session.holdInput(false);
    expect(fire(document.body, key("e"))).toBe(true);
    session.view.focus();
    expect(session.getMarkdown()).toBe("onea\n\ncZde\n");
    expect(fire(session.view.dom as HTMLElement, key("f"))).toBe(false);
    // Ended while its focus is on the way, the session leaves the window's keys alone.
    session.holdInput(true);
    await new Promise((resolve) => setTimeout(resolve, 0));
    session.holdInput(false);
    expect(fire(document.body, key("g"))).toBe(true);
    unmountSession(session);
    session = null;
    expect(fire(document.body, key("h"))).toBe(false);
  });

  // A hold let go in the task that took it (a switch back to a kept
  // document) never moves the focus; one that lasts past it gives the focus
  // up until it is let go.
  it.each([
    ["let go in the same task", false],
    ["let go a task later", true],
  ])("a focused view %s has the focus back, and gave it up only if the hold outlasted its task", async (_, later) => {
    session = await sessionWith("one");
    session.view.focus();
    const dom = session.view.dom as HTMLElement;
    let blurs = 0;
    dom.addEventListener("blur", () => (blurs += 1));
    session.holdInput(true);
    if (later) await new Promise((resolve) => setTimeout(resolve, 0));
    expect(session.view.hasFocus()).toBe(!later);
    session.holdInput(false);
    await afterFrame();
    expect(session.view.hasFocus()).toBe(true);
    expect(blurs).toBe(later ? 1 : 0);
  });

  it("types the text keys held while a document loads into that document once it is in, as one change", async () => {
    const emitted: Array<[string, boolean]> = [];
    session = await sessionWith("before\n", { onChange: (md, info) => emitted.push([md, info.userEdit]) });
    const field = document.body.appendChild(document.createElement("input"));
    const key = (init: KeyboardEventInit, target: Element = document.body) =>
      fire(target as HTMLElement, new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
    session.holdInput(true);
    const loading = session.loadMarkdown("# Title\n\nbody\n");
    // Held: text keys on the page; not held: chords, other keys, keys typed in a field.
    expect(["H", "i", " ", "é"].map((k) => key({ key: k }))).toEqual([true, true, true, true]);
    expect([key({ key: "s", ctrlKey: true }), key({ key: "Tab" })]).toEqual([false, false]);
    field.focus();
    expect(key({ key: "q" }, field)).toBe(false);
    field.blur();
    await loading;
    expect(key({ key: "!" })).toBe(true);
    session.holdInput(false);
    await afterFrame();
    expect(key({ key: "x" })).toBe(false);
    field.remove();
    expect(session.view.hasFocus()).toBe(true);
    session.flush();
    expect(emitted).toEqual([["# Hi é!Title\n\nbody\n", true]]);
    expect(undoDepth(session.view.state)).toBe(1);
  });
});

describe("loading a long document", () => {
  it("shows its first blocks a run at a time, answers for the whole text meanwhile, and ends as one load of it", async () => {
    const emitted: string[] = [];
    session = await sessionWith("one\n", { windowed: true, onChange: (markdown) => emitted.push(markdown) });
    const blocks = Array.from({ length: 2600 }, (_, i) =>
      i % 100 === 50 ? "```js\nconst x = " + i + ";\n```" : `Paragraph ${i} with *some* text.`,
    );
    const large = blocks.join("\n\n") + "\n";
    let done = false;
    const loading = session.loadMarkdown(large).then(() => (done = true));
    const parts: number[] = [];
    while (!done) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      const shown = session.view.state.doc.childCount;
      if (done || shown === 1 || shown >= blocks.length) continue;
      parts.push(shown);
      expect(session.getMarkdown()).toBe(large);
      // Nothing is applied to a part on show: an edit meanwhile is not taken.
      session.view.dispatch(session.view.state.tr.insertText("x", 1));
    }
    await loading;
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(emitted).toEqual([]);
    expect(parts.length).toBeGreaterThan(1);
    expect(parts[0]).toBeLessThan(parts[parts.length - 1]);
    const expected = withTrailingParagraph((await session.parseDetached(large)).doc);
    expect(session.view.state.doc.toJSON()).toEqual(expected.toJSON());
    expect(session.getMarkdown()).toBe(large);
    expect(undoDepth(session.view.state)).toBe(0);
    toEndOfFirstBlock(session.view);
    type(session.view, "!");
    expect(session.getMarkdown()).toBe(
      large.replace("Paragraph 0 with *some* text.", "Paragraph 0 with *some* text.!"),
    );
  });
});

describe("loading a short document", () => {
  it("is parsed, set up and shown in one task: nothing queued meanwhile runs before it is in", async () => {
    session = await sessionWith("before\n", { windowed: true });
    const text = Array.from({ length: 120 }, (_, i) => `Paragraph ${i} with *some* text.`).join("\n\n") + "\n";
    const seen: string[] = [];
    const shown = session;
    const note = () => seen.push(shown.view.state.doc.firstChild!.textContent);
    const channel = new MessageChannel();
    channel.port1.onmessage = note;
    channel.port2.postMessage(null);
    const timer = setTimeout(note, 0);
    await session.loadMarkdown(text);
    channel.port1.close();
    clearTimeout(timer);
    expect(seen).toEqual([]);
    expect(session.view.state.doc.childCount).toBe(120);
    expect(session.getMarkdown()).toBe(text);
  });
});

describe("a long text's first part while it is parsed", () => {
  afterEach(() => configureParserWorker(null));
  // Past the first part's threshold and long enough to be shown in several runs.
  const BLOCKS = 2500;
  const long = Array.from({ length: BLOCKS }, (_, i) => `Paragraph ${i} with *some* text.`).join("\n\n") + "\n";
  const shows = (s: EditorSession) => s.view.state.doc.firstChild?.textContent.startsWith("Paragraph 0") === true;

  it("is shown at once, the session answering for the document before it until the whole one is in", async () => {
    configureParserWorker(() => loopbackWorker());
    session = await sessionWith("before\n", { windowed: true });
    let done = false;
    const loading = session.loadMarkdown(long).then(() => (done = true));
    const answers = new Set<string>();
    while (!done) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (done || !shows(session)) continue;
      const text = session.getMarkdown();
      answers.add(text === "before\n" ? "before" : text === long ? "whole" : "other");
    }
    await loading;
    expect([...answers].sort()).toEqual(["before", "whole"]);
    expect(session.view.state.doc.childCount).toBe(BLOCKS);
    expect(session.getMarkdown()).toBe(long);
  });

  it("of a shorter text being opened, when here first, is shown in the task its load starts in; the whole one follows even when no frame ever paints it (a hidden window)", async () => {
    // The whole tree comes a little after the preview, as from a worker busy parsing it.
    const inner = loopbackWorker();
    const worker: WorkerLike = { ...inner, onmessage: null, postMessage: (message) => inner.postMessage(message) };
    let previewed = false;
    inner.onmessage = (event) => {
      if (event.data.type === "PARSE_PREVIEW") previewed = true;
      if (!previewed || event.data.type === "PARSE_PREVIEW") return void worker.onmessage?.(event);
      setTimeout(() => worker.onmessage?.(event), 10);
    };
    configureParserWorker(() => worker);
    const frames = vi.spyOn(globalThis, "requestAnimationFrame").mockImplementation(() => 0);
    try {
      session = await sessionWith("before\n", { windowed: true });
      const text = long.slice(0, 12_000).replace(/\n+[^\n]*$/, "\n");
      const parsed = session.parseDetached(text, true);
      while (!previewed) await new Promise((resolve) => setTimeout(resolve, 0));
      const loading = session.loadMarkdown(text, undefined, parsed);
      expect(shows(session)).toBe(true);
      expect(session.getMarkdown()).toBe("before\n");
      await loading;
      expect(session.getMarkdown()).toBe(text);
      expect(session.view.state.doc.childCount).toBe(text.split("\n\n").length);
    } finally {
      frames.mockRestore();
    }
  });

  it("of a shorter text, coming while its load waits for the parse, is shown in the task it comes in, the whole document after a task of its own", async () => {
    const inner = loopbackWorker();
    let held: Array<{ data: WorkerAnswer }> | null = null;
    const worker: WorkerLike = { ...inner, onmessage: null, postMessage: (message) => inner.postMessage(message) };
    inner.onmessage = (event) => (held ? void held.push(event) : worker.onmessage?.(event));
    configureParserWorker(() => worker);
    session = await sessionWith("before\n", { windowed: true });
    held = [];
    const text = long.slice(0, 12_000).replace(/\n+[^\n]*$/, "\n");
    const loading = session.loadMarkdown(text, undefined, session.parseDetached(text, true));
    await vi.waitFor(() => expect(held!.map((e) => e.data.type)).toContain("PARSE_RESULT"));
    const answers = held!;
    held = null;
    expect(answers[0]!.data.type).toBe("PARSE_PREVIEW");
    expect(shows(session)).toBe(false);
    worker.onmessage?.(answers[0]!);
    expect(shows(session)).toBe(true);
    expect(session.getMarkdown()).toBe("before\n");
    const preview = session.view.state.doc;
    // Once the preview's frame is painted, the whole tree's set-up comes in a task after the tree's.
    await new Promise((resolve) => setTimeout(resolve, 100));
    for (const answer of answers.slice(1)) worker.onmessage?.(answer);
    for (let i = 0; i < 100; i++) await Promise.resolve();
    expect(session.view.state.doc).toBe(preview);
    await loading;
    expect(session.getMarkdown()).toBe(text);
  });

  it("is waited for by the frame only when one is on its way: settled once painted, or when the load ends without it", async () => {
    const inner = loopbackWorker();
    let held: Array<{ data: WorkerAnswer }> | null = null;
    const worker: WorkerLike = { ...inner, onmessage: null, postMessage: (message) => inner.postMessage(message) };
    inner.onmessage = (event) => (held ? void held.push(event) : worker.onmessage?.(event));
    configureParserWorker(() => worker);
    session = await sessionWith("before\n", { windowed: true });
    // A short text gets no preview: nothing to wait for.
    const short = session.loadMarkdown("short\n", undefined, session.parseDetached("short\n", true));
    expect(session.firstPartPainted()).toBeNull();
    await short;
    held = [];
    const text = long.slice(0, 12_000).replace(/\n+[^\n]*$/, "\n");
    const loading = session.loadMarkdown(text, undefined, session.parseDetached(text, true));
    let settled = false;
    void session.firstPartPainted()!.then(() => (settled = true));
    await vi.waitFor(() => expect(held!.map((e) => e.data.type)).toContain("PARSE_RESULT"));
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(settled).toBe(false);
    const answers = held!;
    held = null;
    worker.onmessage?.(answers[0]!);
    expect(shows(session)).toBe(true);
    await vi.waitFor(() => expect(settled).toBe(true));
    expect(session.getMarkdown()).toBe("short\n");
    for (const answer of answers.slice(1)) worker.onmessage?.(answer);
    await loading;
    expect(session.firstPartPainted()).toBeNull();
    // A text whose first lines a definition may give meaning to gets no
    // preview: nothing to wait for, not even its parse.
    held = [];
    const defined = `See [x] first.\n\n${text}[x]: https://example.com\n`;
    const plain = session.loadMarkdown(defined, undefined, session.parseDetached(defined, true));
    expect(session.firstPartPainted()).toBeNull();
    await vi.waitFor(() => expect(held!.map((e) => e.data.type)).toContain("PARSE_RESULT"));
    expect(held!.map((e) => e.data.type)).not.toContain("PARSE_PREVIEW");
    const rest = held!;
    held = null;
    for (const answer of rest) worker.onmessage?.(answer);
    await plain;
    expect(session.getMarkdown()).toBe(defined);
  });

  it("gives way to the document shown before when its load is given up", async () => {
    // The whole tree waits behind the first part, so the load is still under way when it is given up.
    const { worker } = holdingWorker();
    configureParserWorker(() => worker);
    session = await sessionWith("before\n", { windowed: true });
    const abort = new AbortController();
    const loading = session.loadMarkdown(long, abort.signal);
    while (!shows(session)) await new Promise((resolve) => setTimeout(resolve, 0));
    abort.abort();
    await expect(loading).rejects.toBeInstanceOf(ParseAbortError);
    expect(session.view.state.doc.textContent).toBe("before");
    expect(session.getMarkdown()).toBe("before\n");
  });
});

describe("a long text's first part drawn a screen first", () => {
  afterEach(() => configureParserWorker(null));
  const text =
    Array.from({ length: 4000 }, (_, i) => `Paragraph ${i} with *some* text and a few more words to fill a line.`).join(
      "\n\n",
    ) + "\n";

  /** The block counts of the documents the view is given, in order. */
  function shownCounts(s: EditorSession): number[] {
    const counts: number[] = [];
    const update = s.view.updateState.bind(s.view);
    s.view.updateState = (state) => {
      counts.push(state.doc.childCount);
      update(state);
    };
    return counts;
  }
  const tasks = async (n: number) => {
    for (let i = 0; i < n; i++) await new Promise((resolve) => setTimeout(resolve, 0));
  };

  /** Starts loading the text in a new windowed session; answers once the view has shown the first part whole. */
  async function loadUntilPreviewShown() {
    const { worker, release } = holdingWorker();
    configureParserWorker(() => worker);
    const s = await sessionWith("before\n", { windowed: true });
    session = s;
    const counts = shownCounts(s);
    const loading = s.loadMarkdown(text);
    while (counts.length < 2) await tasks(1);
    return { s, counts, release, loading };
  }

  it("shows its first blocks, then the rest of it, before the whole text, answering for the text before", async () => {
    const { s, counts, release, loading } = await loadUntilPreviewShown();
    const [first, part] = counts;
    expect(first).toBeGreaterThan(0);
    expect(first).toBeLessThan(part);
    const shown = s.view.state.doc;
    expect(shown.childCount).toBe(part);
    shown.forEach((block, _pos, i) =>
      expect(block.textContent).toBe(`Paragraph ${i} with some text and a few more words to fill a line.`),
    );
    expect(s.getMarkdown()).toBe("before\n");
    release();
    await loading;
    expect(s.view.state.doc.childCount).toBe(4000);
    expect(s.getMarkdown()).toBe(text);
  });

  it("draws none of its blocks in the whole text where the window hides them", async () => {
    const { s, release, loading } = await loadUntilPreviewShown();
    const drawnInPreview = s.view.dom.querySelectorAll(":scope > p:not([data-block-placeholder])").length;
    release();
    await loading;
    const { doc } = s.view.state;
    const window = drawnRange(s.view.state)!;
    // The blocks the window draws: those it spans, the first and last, and the caret's.
    let drawn = 0;
    doc.forEach((block, pos, i) => {
      if ((pos < window.to && pos + block.nodeSize > window.from) || i === 0 || i === doc.childCount - 1) drawn++;
    });
    const shown = [...s.view.dom.children].filter((dom) => !dom.hasAttribute("data-block-placeholder"));
    expect(drawn).toBeLessThan(drawnInPreview);
    expect(shown.length).toBe(drawn);
    expect(s.getMarkdown()).toBe(text);
  });

  it("leaves out the rest when the load is given up after the first blocks", async () => {
    const { worker, release } = holdingWorker();
    configureParserWorker(() => worker);
    session = await sessionWith("before\n", { windowed: true });
    const counts = shownCounts(session);
    const abort = new AbortController();
    const update = session.view.updateState.bind(session.view);
    session.view.updateState = (state) => {
      update(state);
      if (counts.length === 1) abort.abort();
    };
    const loading = session.loadMarkdown(text, abort.signal);
    await expect(loading).rejects.toBeInstanceOf(ParseAbortError);
    release();
    await tasks(5);
    expect(counts).toHaveLength(2);
    expect(session.view.state.doc.textContent).toBe("before");
    expect(session.getMarkdown()).toBe("before\n");
  });
});

describe("switching back to a document", () => {
  const a = "# A\n\nFirst *para*.\n\n```js\nconst a = 1;\n```\n\n- one\n- two\n";
  const b = "# B\n\nOther text.\n";
  const long = Array.from({ length: 400 }, (_, i) => `Paragraph ${i} of A.`).join("\n\n") + "\n";
  const sameElements = (view: EditorSession["view"], elements: Element[]) =>
    view.dom.children.length === elements.length && elements.every((el, i) => view.dom.children[i] === el);

  const otherLong = Array.from({ length: 300 }, (_, i) => `Other text ${i}.`).join("\n\n") + "\n";
  // A short document's blocks come back as the same elements; a windowed
  // one's are drawn again (its thousands of hidden blocks cost more to put
  // back than to update), or taken over in order from another windowed
  // one's. Either way the document is whole and editable.
  it.each([
    ["a short document", a, true, b],
    ["a windowed document", long, false, b],
    ["a windowed document left for another", long, false, otherLong],
  ])("%s comes back with its text, selection and history, and edits as before", async (_name, text, same, other) => {
    session = await sessionWith(text, { windowed: true });
    toEndOfFirstBlock(session.view);
    type(session.view, "!");
    session.flush();
    const edited = session.getMarkdown();
    const selection = session.view.state.selection.toJSON();
    const elements = [...session.view.dom.children];
    const captured = session.captureSession();
    await session.loadMarkdown(other);
    expect(session.view.dom.textContent).toContain("Other text");
    expect(session.view.dom.children).toHaveLength(session.view.state.doc.childCount);
    session.restoreSession(captured);
    expect(sameElements(session.view, elements)).toBe(same);
    expect(session.getMarkdown()).toBe(edited);
    expect(session.view.state.selection.toJSON()).toEqual(selection);
    expect(session.view.dom.textContent).not.toContain("Other text.");
    type(session.view, "?");
    session.flush();
    expect(session.getMarkdown()).toBe(edited.replace("!", "!?"));
    expect(session.view.dom.firstElementChild?.textContent).toMatch(/!\?$/);
    expect(undoDepth(session.view.state)).toBeGreaterThan(0);
  });

  it("takes the kept blocks back when the load that followed is given up", async () => {
    // The whole tree waits behind the preview until the load is given up.
    const { worker, release } = holdingWorker();
    configureParserWorker(() => worker);
    try {
      session = await sessionWith(a, { windowed: true });
      const elements = [...session.view.dom.children];
      session.captureSession();
      const abort = new AbortController();
      const longer = Array.from({ length: 7000 }, (_, i) => `Paragraph ${i}.`).join("\n\n") + "\n";
      const loading = session.loadMarkdown(longer, abort.signal);
      while (!session.view.state.doc.firstChild?.textContent.startsWith("Paragraph 0"))
        await new Promise((resolve) => setTimeout(resolve, 0));
      abort.abort();
      release();
      await expect(loading).rejects.toBeInstanceOf(ParseAbortError);
      expect(sameElements(session.view, elements)).toBe(true);
      expect(session.getMarkdown()).toBe(a);
    } finally {
      configureParserWorker(null);
    }
  });

  it("keeps the plugins' views: one made for the session, whatever it shows", async () => {
    let made = 0;
    const counting = new Plugin({ view: () => ((made += 1), {}) });
    session = await sessionWith(a, { windowed: true, plugins: [counting] });
    const captured = session.captureSession();
    await session.loadMarkdown(long);
    session.restoreSession(captured);
    await session.loadMarkdown(b);
    expect(made).toBe(1);
  });
});
