// How tall a top-level block is when it is drawn only as a placeholder: the
// height it had when it was last on screen, else an estimate from its text,
// calibrated against the blocks measured so far: text by its room per
// character, and each kind of block (a level of heading, a code block, a
// list…) by how its measured blocks compared with their estimates, which
// takes in margins, padding and a code block's header that text alone does not.
import type { Node } from "prosemirror-model";

export class BlockHeights {
  private measured = new WeakMap<Node, number>();
  private lineHeight = 24;
  private charsPerLine = 80;
  private pxPerChar = 0;
  private charsSeen = 0;
  /** Per kind of block: the measured heights and the estimates of the same blocks, summed. */
  private kinds = new Map<string, { measured: number; estimated: number }>();
  private changes = 0;

  /** Changes whenever any block's height may have changed (a measure, a calibration). */
  get version(): number {
    return this.changes;
  }

  /** Takes the editing area's type size and width, so that estimates fit the page. */
  calibrate(dom: HTMLElement): void {
    const style = getComputedStyle(dom);
    const fontSize = parseFloat(style.fontSize) || 16;
    const lineHeight = parseFloat(style.lineHeight);
    this.lineHeight = Number.isFinite(lineHeight) ? lineHeight : fontSize * 1.6;
    const width = dom.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
    if (width > 0) this.charsPerLine = Math.max(20, Math.floor(width / (fontSize * 0.5)));
    this.changes++;
  }

  remember(node: Node, height: number): void {
    if (!(height > 0)) return;
    const first = !this.measured.has(node);
    this.changes++;
    this.measured.set(node, height);
    if (first && !longText(node)) {
      const kind = this.kinds.get(kindOf(node)) ?? { measured: 0, estimated: 0 };
      kind.measured += height;
      kind.estimated += this.fromText(node);
      this.kinds.set(kindOf(node), kind);
    }
    if (longText(node)) {
      // Paragraph-like blocks teach the estimate how much room text takes.
      this.pxPerChar = (this.pxPerChar * this.charsSeen + height) / (this.charsSeen + node.content.size);
      this.charsSeen += node.content.size;
    }
  }

  heightOf(node: Node): number {
    return this.measured.get(node) ?? this.estimate(node);
  }

  private estimate(node: Node): number {
    const raw = this.fromText(node);
    if (longText(node)) return raw;
    const kind = this.kinds.get(kindOf(node));
    return kind && kind.estimated > 0 ? (raw * kind.measured) / kind.estimated : raw;
  }

  private fromText(node: Node): number {
    if (node.type.spec.code) return (node.textContent.split("\n").length + 1) * this.lineHeight;
    if (node.isTextblock) {
      const size = node.content.size;
      if (this.pxPerChar > 0 && longText(node)) return Math.max(this.lineHeight, size * this.pxPerChar);
      return Math.max(1, Math.ceil(size / this.charsPerLine)) * this.lineHeight + this.lineHeight / 2;
    }
    if (node.isLeaf) return this.lineHeight * 3;
    let sum = 0;
    node.forEach((child) => (sum += this.fromText(child)));
    return Math.max(this.lineHeight, sum);
  }
}

/** Text long enough to wrap, whose room goes by its room per character. */
const longText = (node: Node) => node.isTextblock && node.content.size > 40;
const kindOf = (node: Node) => (node.type.name === "heading" ? `heading${node.attrs.level}` : node.type.name);
