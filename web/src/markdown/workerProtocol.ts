// The messages between the page and its parse worker, shared by both sides.

import type { Root } from "mdast";
import type { MarkdownStyle } from "./types";

export interface ParseRequestMessage {
  type: "PARSE" | "CANCEL";
  id: string;
  /**
   * `preprocess`: the markdown is the file's own text and the worker does the
   * reader's preprocessing; otherwise it is already preprocessed with `joiner`.
   * `preview`: a long text's first part is answered ahead of the whole.
   */
  payload: { markdown: string; joiner?: string | null; preprocess?: boolean; preview?: boolean };
}

/** Children to append, in order, to the node found by child indices from the root. */
export interface TreePart {
  path: number[];
  nodes: unknown[];
}

/**
 * A tree part as the worker posts it: its nodes as JSON text. A string
 * crosses to the page as one copy and the engine's JSON reader builds the
 * nodes far faster than the structured copy of as many objects.
 */
export interface PostedTreePart {
  path: number[];
  json: string;
}

export const postedPart = (part: TreePart): PostedTreePart => ({ path: part.path, json: JSON.stringify(part.nodes) });

/** The nodes of a received part, in either form. */
export const receivedPart = (part: TreePart | PostedTreePart): TreePart =>
  "json" in part ? { path: part.path, nodes: JSON.parse(part.json) as unknown[] } : part;

export type WorkerAnswer =
  | { type: "WORKER_READY" }
  /** The worker's warm-up parses are done: its parser's code is compiled. */
  | { type: "WORKER_WARM" }
  | { type: "PARSE_PART"; id: string; payload: TreePart | PostedTreePart }
  | {
      type: "PARSE_RESULT";
      id: string;
      /** The root; when `parts` is given, its children are what the parts before this answer carried. */
      payload: unknown;
      parts?: number;
      /** The preprocessed text, when the worker preprocessed. */
      text?: string;
      joiner?: string | null;
      /** The tree was readied for the page (see `readyForPage`). */
      ready?: boolean;
      /** How long the worker took to build it, in ms. */
      workerMs?: number;
      /** When (Date.now()) the worker began posting the answer. */
      postedAt?: number;
      /** The writing style of the file's own text, when the worker preprocessed it. */
      style?: MarkdownStyle;
      /** How long each step of the build took, in ms. */
      stages?: Record<string, number>;
    }
  | { type: "PARSE_ERROR"; id: string; payload: string }
  /** The tree (as JSON) of the text's first part, ahead of the whole tree; for showing only. */
  | { type: "PARSE_PREVIEW"; id: string; payload: string };

/** A tree with the text it was built from, when the worker preprocessed that text. */
export interface WorkerTree {
  tree: Root;
  text?: string;
  joiner?: string | null;
  /** Literal autolinks are unwrapped already and inner positions dropped. */
  ready?: boolean;
  /** How long the worker took to build the tree, in ms. */
  workerMs?: number;
  /** How long the request waited for the worker, and the answer took to reach the page, in ms. */
  waitMs?: number;
  handoverMs?: number;
  /** The writing style of the file's own text, when the worker preprocessed it. */
  style?: MarkdownStyle;
  /** How long each step of the worker's build took, in ms (preprocess, parse, transform, ..., split, json). */
  stages?: Record<string, number>;
}

/** Nodes per tree part: small enough that receiving one part is a fraction of a frame. */
export const PART_NODES = 500;

export function isRoot(value: unknown): value is Root {
  return Boolean(
    value && typeof value === "object" && (value as Root).type === "root" && Array.isArray((value as Root).children),
  );
}

export const childrenOf = (node: unknown): unknown[] | null => {
  const kids = (node as { children?: unknown }).children;
  return Array.isArray(kids) ? kids : null;
};

/** The same node with no children, keys in their original order. */
export function shellOf(node: unknown): unknown {
  const shell: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(node as Record<string, unknown>))
    shell[key] = key === "children" ? [] : value;
  return shell;
}
