// What the parse worker does with a request: the reader's preprocessing (with
// the standard plugins' preprocessors) and the syntax tree, the same steps as
// on the page.

import { buildTree, buildTreeInParts } from "./tree";
import { readyForPage } from "./autolinks";
import { detectMarkdownStyle } from "./style";
import { standardSyntaxPlugins } from "./syntax";
import {
  frontmatterToComment,
  highlightShorthand,
  normaliseSource,
  preprocessMarkdown,
  splitLeadingFrontmatter,
} from "./preprocess";
import type { Root } from "mdast";
import { hasDefinitions, partCuts, previewCut } from "./previewCut";
import type { PartReader, WorkerTree } from "./workerProtocol";
import type { MarkdownStyle } from "./types";

/**
 * A text this long gets a tree of its first part sent ahead of the whole
 * one (a shorter one when the page asks for it)...
 */
export const PREVIEW_FROM_CHARS = 64_000;
/** ...cut, for a text of `SCREEN_PREVIEW_UNTIL_CHARS` or more, at the first place that allows it in this stretch (a few screens of text). */
const PREVIEW_CUT_FROM = 6_000;
const PREVIEW_CUT_UNTIL = 24_000;
/**
 * The part is cut from the preprocessed head of the text, this long, so that
 * it goes out before the whole text is preprocessed (at 1 MB, a good part of
 * the time to the first text shown).
 */
const PREVIEW_HEAD_CHARS = 40_000;
/**
 * A shorter text's first part: about a screen, from a text this long on
 * (when the page asks for it), whose whole parse takes several times as long
 * as the part's.
 */
export const SHORT_PREVIEW_FROM_CHARS = 5_000;
const SHORT_PREVIEW = { from: 1_000, until: 2_500, headChars: 3_000 };
/**
 * A text shorter than this gets the screen's part as well: its whole tree
 * follows within a few hundred milliseconds, and the few screens' part costs
 * the page several times as long to show (about 25 ms at 100 KB, against 6).
 */
const SCREEN_PREVIEW_UNTIL_CHARS = 256 * 1024;

/**
 * A text of this many characters or more (and shorter than
 * `SCREEN_PREVIEW_UNTIL_CHARS`) is read in parts on the worker's helpers
 * beside it, when it has them: its read is most of the time to an editable
 * document, and parts of it read at once take a fraction of that.
 */
export const READ_IN_PARTS_FROM_CHARS = 4_000;
/** How far past a part's share its cut may fall. */
const PART_CUT_SLACK = 4_000;
/**
 * The worker's own part is this many times as long as a helper's: a
 * helper's part also goes out and comes back (its tree as JSON), and a
 * helper has read less than the worker has, so the engine has compiled
 * less of the parser's code for it.
 */
const OWN_PART_LEAD = 1.4;

/**
 * The preprocessors of the standard plugin set, in the order the page applies
 * them (mark extensions, then node extensions). The page lets the worker
 * preprocess only when its context has exactly these.
 */
export const WORKER_PREPROCESSORS: ReadonlyArray<(text: string) => string> = [highlightShorthand, frontmatterToComment];

/**
 * The tree of a file's text, built as the page builds it. With `preview`, a
 * long text's first part (see `previewCut`) is built first and handed to it.
 * With `helpers`, a text from `READ_IN_PARTS_FROM_CHARS` on is read in
 * parts, one on each helper and one here (see `buildTreeInParts`).
 */
export function parseInWorker(
  markdown: string,
  joiner: string | null,
  preprocess: boolean,
  preview?: (tree: Root) => void,
): WorkerTree;
export function parseInWorker(
  markdown: string,
  joiner: string | null,
  preprocess: boolean,
  preview: ((tree: Root) => void) | undefined,
  helpers: readonly PartReader[],
): WorkerTree | Promise<WorkerTree>;
export function parseInWorker(
  markdown: string,
  joiner: string | null,
  preprocess: boolean,
  preview?: (tree: Root) => void,
  helpers: readonly PartReader[] = [],
): WorkerTree | Promise<WorkerTree> {
  // How long each step took, for the page's stage table.
  const stages: Record<string, number> = {};
  const time = (stage: string, ms: number) => (stages[stage] = (stages[stage] ?? 0) + ms);
  const timed = <T>(stage: string, body: () => T): T => {
    const started = performance.now();
    const result = body();
    time(stage, performance.now() - started);
    return result;
  };
  if (!preprocess) {
    const built = buildTree(markdown, joiner, standardSyntaxPlugins, time);
    return { tree: timed("readyForPage", () => readyForPage(built, markdown)), ready: true, stages };
  }
  const source = normaliseSource(markdown);
  if (preview && source.length >= SHORT_PREVIEW_FROM_CHARS) timed("preview", () => previewHead(source, preview));
  const prep = timed("preprocess", () => preprocessMarkdown(source, WORKER_PREPROCESSORS));
  const styleOf = () => timed("style", () => detectMarkdownStyle(markdown));
  const finish = (built: Root, style: MarkdownStyle): WorkerTree => {
    const tree = timed("readyForPage", () => readyForPage(built, prep.text));
    return { tree, text: prep.text, joiner: prep.joiner, ready: true, style, stages };
  };
  const length = prep.text.length;
  const cuts =
    helpers.length > 0 && length >= READ_IN_PARTS_FROM_CHARS && length < SCREEN_PREVIEW_UNTIL_CHARS
      ? timed("cuts", () => partCuts(prep.text, helpers.length + 1, PART_CUT_SLACK, OWN_PART_LEAD))
      : [];
  if (cuts.length === 0) {
    const built = buildTree(prep.text, prep.joiner, standardSyntaxPlugins, time);
    return finish(built, styleOf());
  }
  let next = 0;
  const readPart: PartReader = (part) => helpers[next++ % helpers.length](part);
  // The first part is read before this call answers; the style is read
  // while the helpers' parts are still on their way.
  const building = buildTreeInParts(prep.text, prep.joiner, standardSyntaxPlugins, cuts, readPart, time);
  const style = styleOf();
  return building.then((built) => finish(built, style));
}

/** Where a text of `length` characters is cut for its first part, and the head it is cut from. */
const previewCutOf = (length: number) =>
  length >= SCREEN_PREVIEW_UNTIL_CHARS
    ? { from: PREVIEW_CUT_FROM, until: PREVIEW_CUT_UNTIL, headChars: PREVIEW_HEAD_CHARS }
    : SHORT_PREVIEW;

const FRONTMATTER_OPENING = /^(?:[ \t]*\n)*(?:---|\+\+\+)[ \t]*\n/;

/**
 * False when a text surely gets no first part ahead of its whole tree (see
 * `previewHead`): a definition may give its head another meaning, the head
 * holds one itself, or front matter may reach past the head. Cheap on a
 * text of any length (it reads only its head closely), so the page can tell
 * before the worker answers.
 */
export function mayPreview(markdown: string): boolean {
  const { headChars } = previewCutOf(markdown.length);
  // Line ends made single can halve a text: twice the head's length holds the whole head.
  const head = normaliseSource(markdown.slice(0, 2 * headChars)).slice(0, headChars);
  if (hasDefinitions(head) || definedElsewhere(markdown, head)) return false;
  return splitLeadingFrontmatter(head)[0] !== "" || !FRONTMATTER_OPENING.test(head);
}

/**
 * Whether definitions elsewhere in a text may give the head another
 * meaning: a definition gives meaning only to text in brackets (a reference
 * or a footnote's mark), so a head without any reads the same whatever the
 * rest defines.
 */
const definedElsewhere = (text: string, head: string) => head.includes("[") && hasDefinitions(text);

/**
 * Hands over the tree of a text's first part, cut from its head
 * preprocessed alone: the head reads as the whole text's first part when no
 * definition of the text can give it another meaning (see
 * `definedElsewhere`) and its front matter, if any, ends inside the head.
 */
function previewHead(source: string, preview: (tree: Root) => void): void {
  const cut = previewCutOf(source.length);
  const head = source.slice(0, cut.headChars);
  if (definedElsewhere(source, head) || splitLeadingFrontmatter(head)[0] !== splitLeadingFrontmatter(source)[0]) return;
  const prep = preprocessMarkdown(head, WORKER_PREPROCESSORS);
  const at = previewCut(prep.text, cut.from, cut.until);
  if (at === null) return;
  const part = prep.text.slice(0, at);
  preview(readyForPage(buildTree(part, prep.joiner, standardSyntaxPlugins), part));
}
