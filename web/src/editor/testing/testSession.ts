// Test helpers: a real session in the test's DOM, and typing as a user does
// (each character through the view's text-input handlers, so input rules run).
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createEditorSession, type EditorSession, type EditorSessionOptions } from "../editorSession";

// The test DOM has no layout; scrolling into view asks for rectangles.
const noRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
const zeroRect = () =>
  ({ x: 0, y: 0, top: 0, left: 0, right: 0, bottom: 0, width: 0, height: 0, toJSON: () => ({}) }) as DOMRect;
for (const proto of [Range.prototype, Element.prototype]) {
  if (!proto.getClientRects) Object.defineProperty(proto, "getClientRects", { value: noRects, configurable: true });
  if (!proto.getBoundingClientRect)
    Object.defineProperty(proto, "getBoundingClientRect", { value: zeroRect, configurable: true });
}
if (!Element.prototype.scrollIntoView)
  Object.defineProperty(Element.prototype, "scrollIntoView", { value: () => undefined, configurable: true });

export async function sessionWith(markdown = "", options: Partial<EditorSessionOptions> = {}): Promise<EditorSession> {
  const container = document.createElement("div");
  document.body.appendChild(container);
  return createEditorSession({ container, initialMarkdown: markdown, ...options });
}

/**
 * Destroys a session and waits out the 20 ms timer the view library sets when
 * the view takes the focus: it reads the document's selection, and run after
 * the test file's jsdom is gone it throws an uncaught error into the run.
 */
export async function unmountSession(session: EditorSession | null): Promise<void> {
  session?.destroy();
  await new Promise((r) => setTimeout(r, 30));
}

/** Puts the cursor at the end of the first block. */
export function toEndOfFirstBlock(view: EditorView): void {
  const end = view.state.doc.firstChild!.nodeSize - 1;
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, end)));
}

/** Types text at the cursor, one character at a time. */
export function type(view: EditorView, text: string): void {
  for (const ch of text) {
    const { from, to } = view.state.selection;
    const handled = view.someProp("handleTextInput", (f) =>
      f(view, from, to, ch, () => view.state.tr.insertText(ch, from, to)),
    );
    if (!handled) view.dispatch(view.state.tr.insertText(ch, from, to));
  }
}

const KEY_NAMES: Record<string, string> = {
  Enter: "Enter",
  Backspace: "Backspace",
  Tab: "Tab",
  Escape: "Escape",
  " ": " ",
};

/** Presses a key (with "Mod-", "Shift-", "Alt-" prefixes) through the view's key handlers; answers whether one handled it. */
export function press(view: EditorView, chord: string): boolean {
  const parts = chord.split("-");
  let key = parts.pop()!;
  if (key === "") key = "-";
  const mods = new Set(parts);
  const event = new KeyboardEvent("keydown", {
    key: KEY_NAMES[key] ?? key,
    ctrlKey: mods.has("Mod") || mods.has("Ctrl"),
    shiftKey: mods.has("Shift"),
    altKey: mods.has("Alt"),
    bubbles: true,
    cancelable: true,
  });
  return view.someProp("handleKeyDown", (f) => f(view, event)) ?? false;
}

/** Selects the first text holding `text` (with `collapse`, puts the cursor right after it). */
export function selectText(view: EditorView, text: string, collapse = false): void {
  const { doc } = view.state;
  let from = -1;
  doc.descendants((node, p) => {
    if (from < 0 && node.isText && node.text!.includes(text)) from = p + node.text!.indexOf(text);
    return from < 0;
  });
  if (from < 0) throw new Error(`no text ${text}`);
  const to = from + text.length;
  view.dispatch(
    view.state.tr.setSelection(collapse ? TextSelection.create(doc, to) : TextSelection.create(doc, from, to)),
  );
}
