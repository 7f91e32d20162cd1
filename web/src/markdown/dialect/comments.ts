// The `@node:` comment dialect: HTML comments standing alone as blocks that
// carry what the Markdown syntax cannot say (hidden code labels, formula
// options, TOC blocks, alert titles, the footnote section title).

import type { Nodes, Parent, Root, RootContent } from "mdast";

export type DirectiveValue = string | number | boolean;
export type DirectiveAttrs = Record<string, DirectiveValue>;

export const DIRECTIVE = /^<!--\s*@node:(\w+)\s+(.+?)\s*-->$/;
export const TOC_DIRECTIVE = /^<!--\s*@node:toc(?:\s+(.+?))?\s*-->$/;
export const FOOTNOTE_DIRECTIVE = /^<!--\s*@node:footnote\s+(.+?)\s*-->$/;
export const BLOCKQUOTE_DIRECTIVE = /^<!--\s*@node:blockquote\s+(.+?)\s*-->$/;
export const FRONTMATTER_DIRECTIVE = /^<!--\s*@node:yamlFrontmatter:(---|\+\+\+)\n([\s\S]*)\n-->$/;

// Quoted values are written with these references so that a double quote,
// a comment end or a line break inside a value cannot end the comment.
const ENCODE: Record<string, string> = {
  "&": "&amp;",
  '"': "&quot;",
  "<": "&lt;",
  ">": "&gt;",
  "\n": "&#10;",
  "\r": "&#13;",
};
const DECODE: Record<string, string> = Object.fromEntries(Object.entries(ENCODE).map(([k, v]) => [v, k]));

export function encodeQuoted(value: string): string {
  return value.replace(/[&"<>\n\r]/g, (c) => ENCODE[c]);
}

function decodeQuoted(value: string): string {
  return value.replace(/&(?:amp|quot|lt|gt|#10|#13);/g, (ref) => DECODE[ref]);
}

function typed(value: string): DirectiveValue {
  if (value === "true") return true;
  if (value === "false") return false;
  if (/^\d+(\.\d+)?$/.test(value)) return Number(value);
  return value;
}

const PAIR = /(\w+)=(?:"([^"]*)"|(\S+?))(?=[,;\s]|$)/g;

/** Reads a `key=value` list; text that forms no pair is ignored. */
export function parseDirectiveAttrs(list: string): DirectiveAttrs {
  const attrs: DirectiveAttrs = {};
  PAIR.lastIndex = 0;
  for (let m = PAIR.exec(list); m; m = PAIR.exec(list)) {
    if (m[2] !== undefined) attrs[m[1]] = typed(decodeQuoted(m[2]));
    else attrs[m[1]] = typed(m[3].replace(/[,;]$/, ""));
  }
  return attrs;
}

/** Reads a general directive, or null when the text is not one. */
export function readDirective(text: string): { name: string; attrs: DirectiveAttrs } | null {
  const m = DIRECTIVE.exec(text);
  return m ? { name: m[1], attrs: parseDirectiveAttrs(m[2]) } : null;
}

function needsQuotes(key: string, value: string): boolean {
  return key === "caption" || key === "title" || value === "" || /[\s"&<>,;]/.test(value);
}

/** Writes the pairs of a meta record in key order, skipping empty values. */
export function formatDirectiveAttrs(meta: Record<string, unknown>): string {
  const pairs: string[] = [];
  for (const [key, raw] of Object.entries(meta)) {
    if (key === "_nodeTypeName" || raw === null || raw === undefined) continue;
    const value = String(raw);
    pairs.push(needsQuotes(key, value) ? `${key}="${encodeQuoted(value)}"` : `${key}=${value}`);
  }
  return pairs.join(" ");
}

/** The directive comment for a node's meta record ("" when nothing to say). */
export function formatDirective(name: string, meta: Record<string, unknown>): string {
  const pairs = formatDirectiveAttrs(meta);
  return pairs ? `<!-- @node:${name} ${pairs} -->` : "";
}

type WithMeta = Nodes & { meta?: unknown; data?: Record<string, unknown> };

function treeTypeOf(name: string): string {
  return name === "codeBlock" ? "code" : name;
}

/**
 * Merges every general directive into its next sibling's meta record when
 * that sibling has the directive's type; the directive node goes either way.
 * An attached node's source range grows to include the directive so that
 * block fidelity treats comment and block as one.
 */
export function attachDirectives(tree: Root): void {
  const visit = (parent: Parent) => {
    const kids = parent.children as RootContent[];
    for (let i = 0; i < kids.length; i++) {
      const child = kids[i] as WithMeta;
      if (child.type === "html") {
        const directive = readDirective(child.value);
        if (!directive || directive.name === "toc" || directive.name === "yamlFrontmatter") continue;
        if (directive.name === "footnote" && parent.type === "root") continue;
        if (directive.name === "blockquote" && parent.type === "blockquote") continue;
        const next = kids[i + 1] as WithMeta | undefined;
        if (next && next.type === treeTypeOf(directive.name)) {
          next.data = { ...next.data, meta: { ...metaOf(next), ...directive.attrs } };
          if (child.position && next.position) {
            next.position = { start: child.position.start, end: next.position.end };
          }
        }
        kids.splice(i, 1);
        i--;
        continue;
      }
      if ("children" in child) visit(child as Parent);
    }
  };
  visit(tree);
}

/** The directive attributes attached to a tree node. */
export function metaOf(node: { data?: unknown }): Record<string, DirectiveValue> {
  const data = node.data as { meta?: Record<string, DirectiveValue> } | undefined;
  return data?.meta ?? {};
}

// Front matter travels through the parser inside a comment; a "-->" of the
// YAML would end that comment early, so every "--" + backslashes + ">" gets
// one more backslash on the way in and loses it on the way out.
export function encodeFrontmatterBody(body: string): string {
  return body.replace(/--(\\*)>/g, "--$1\\>");
}

export function decodeFrontmatterBody(body: string): string {
  return body.replace(/--(\\*)\\>/g, "--$1>");
}
