// Whether a Markdown text can be stored safely: it must parse cleanly, write
// back without degrading, and read back as the same document, apart from
// what the normalised writer changes on purpose.
import type { Mark, Node } from "prosemirror-model";
import type { Issue, ParseResult, WriteResult } from "../markdown";

export interface IntegrityVerdict {
  corrupt: boolean;
  detail: string;
}

export interface IntegrityDeps {
  parse(text: string): Promise<ParseResult>;
  /** The normalised form of a document (no fidelity snapshot). */
  write(doc: Node): WriteResult;
}

const reasons = (issues: readonly Issue[]) => issues.map((i) => i.reason).join(",");
const ok: IntegrityVerdict = { corrupt: false, detail: "ok" };
const corrupt = (detail: string): IntegrityVerdict => ({ corrupt: true, detail });

// ---------------------------------------------------------------- comparison

// Marks whose white space the writer moves outside (trimmed formatting).
const TRIMMED_MARKS = new Set(["strong", "em", "strike_through"]);
const IGNORED_ATTRS = new Set(["referenceId"]);

function attrsKey(attrs: Record<string, unknown>, typeName: string): string {
  const kept: Record<string, unknown> = {};
  for (const key of Object.keys(attrs).sort()) {
    if (IGNORED_ATTRS.has(key)) continue;
    let value = attrs[key];
    // Left alignment is written as no alignment.
    if (key === "align" && value === "left" && (typeName === "table_cell" || typeName === "table_header")) value = null;
    kept[key] = value;
  }
  return JSON.stringify(kept);
}

const markKey = (m: Mark) => m.type.name + (Object.keys(m.attrs).length ? attrsKey(m.attrs, m.type.name) : "");

/** The inline content of a text block as runs of text with the same marks, white space handled as the writer does. */
function inlineKey(block: Node): string {
  const parts: string[] = [];
  let text = "";
  let marks = "";
  let afterBreak = false;
  const flush = () => {
    if (text) parts.push(`${marks}|${text}`);
    text = "";
  };
  block.forEach((child) => {
    if (child.isText) {
      for (const ch of child.text ?? "") {
        if (ch === "\u200B") continue;
        const blank = /\s/.test(ch);
        if (blank && afterBreak) continue;
        afterBreak = false;
        const key = child.marks
          .filter((m) => !(blank && TRIMMED_MARKS.has(m.type.name)))
          .map(markKey)
          .sort()
          .join(",");
        if (key !== marks) {
          flush();
          marks = key;
        }
        text += ch;
      }
      return;
    }
    flush();
    afterBreak = child.type.name === "hard_break";
    parts.push(
      `<${child.type.name}${attrsKey(child.attrs, child.type.name)}${child.marks.map(markKey).sort().join(",")}>`,
    );
  });
  flush();
  // Blanks at the edges of a block do not survive Markdown.
  if (parts.length) {
    parts[0] = parts[0].replace(/^([^|<]*\|)\s+/, "$1");
    const last = parts.length - 1;
    parts[last] = parts[last].replace(/\s+$/, "");
  }
  return parts.filter((p) => !/^[^|<]*\|$/.test(p)).join("");
}

/** A comparable form of a block: empty paragraphs, which the writer drops, leave no trace. */
function blockKey(node: Node): string {
  if (node.isTextblock && node.type.name !== "code_block") {
    const inline = inlineKey(node);
    if (node.type.name === "paragraph" && inline === "") return "";
    return `${node.type.name}${attrsKey(node.attrs, node.type.name)}[${inline}]`;
  }
  if (node.type.name === "code_block") return `code_block${attrsKey(node.attrs, node.type.name)}[${node.textContent}]`;
  const children: string[] = [];
  node.forEach((child) => {
    const key = blockKey(child);
    if (key) children.push(key);
  });
  return `${node.type.name}${attrsKey(node.attrs, node.type.name)}{${children.join(";")}}`;
}

// Nodes never change, so a block's key is kept with it: a check after an
// edit only works out the keys of the blocks the edit replaced.
const keptKeys = new WeakMap<Node, string>();

function keptKey(node: Node): string {
  let key = keptKeys.get(node);
  if (key === undefined) keptKeys.set(node, (key = blockKey(node)));
  return key;
}

const documentKeyOf = (doc: Node, children: readonly string[]) =>
  `${doc.type.name}${attrsKey(doc.attrs, doc.type.name)}{${children.filter(Boolean).join(";")}}`;

/** A comparable form of a whole document (see `sameDocumentContent`); equal keys mean the same content. */
export function documentKey(doc: Node): string {
  const children: string[] = [];
  doc.forEach((child) => children.push(keptKey(child)));
  return documentKeyOf(doc, children);
}

/** The same key worked out in slices of about `sliceMs`, yielding with `next` between them. */
export async function documentKeyInSlices(doc: Node, next: () => Promise<void>, sliceMs = 8): Promise<string> {
  const children: string[] = [];
  let sliceStart = performance.now();
  for (let i = 0; i < doc.childCount; i++) {
    if (performance.now() - sliceStart > sliceMs) {
      await next();
      sliceStart = performance.now();
    }
    children.push(keptKey(doc.child(i)));
  }
  return documentKeyOf(doc, children);
}

/** Whether two documents hold the same content, apart from the normalised writer's own changes. */
export function sameDocumentContent(a: Node, b: Node): boolean {
  return a === b || documentKey(a) === documentKey(b);
}

const FENCED = new Set(["code_block", "math", "mermaid"]);

function fencedBlocks(doc: Node): string[] {
  const out: string[] = [];
  doc.descendants((node) => {
    if (!FENCED.has(node.type.name)) return true;
    out.push(
      node.type.name === "code_block" ? `${node.attrs.params}\n${node.textContent}` : JSON.stringify(node.attrs),
    );
    return false;
  });
  return out;
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

// ---------------------------------------------------------------- verdict

/**
 * The integrity verdict of a text. With `written`, the document the text was
 * written from (or its `documentKey`), the text must also read back as that
 * document.
 */
export async function verifyPersistable(
  text: string,
  deps: IntegrityDeps,
  written?: Node | string | null,
): Promise<IntegrityVerdict> {
  if (text.trim() === "") return { corrupt: false, detail: "empty" };
  try {
    const first = await deps.parse(text);
    if (first.degraded) return corrupt("parse-degraded:" + reasons(first.issues));
    if (
      typeof written === "string"
        ? documentKey(first.doc) !== written
        : written && !sameDocumentContent(first.doc, written)
    )
      return corrupt("read-back-differs-from-written");
    const once = deps.write(first.doc);
    if (once.degraded) return corrupt("serialize-degraded:" + reasons(once.issues));
    const second = await deps.parse(once.markdown);
    if (second.degraded) return corrupt("parse-degraded:" + reasons(second.issues));
    if (!sameDocumentContent(first.doc, second.doc)) return corrupt("content-lost-in-round-trip");
    const twice = deps.write(second.doc);
    if (twice.degraded) return corrupt("serialize-degraded:" + reasons(twice.issues));
    if (twice.markdown !== once.markdown) {
      const third = await deps.parse(twice.markdown);
      if (third.degraded || !sameList(fencedBlocks(second.doc), fencedBlocks(third.doc))) {
        return corrupt("fenced-blocks-lost-in-round-trip");
      }
    }
    return ok;
  } catch (error) {
    return corrupt("verify-threw:" + (error instanceof Error ? error.message : String(error)));
  }
}
