// What a plugin works out once for each top-level block, kept for the block
// node (nodes never change, so neither does what is worked out from one).
// A plugin whose state is made from every block of the document gives
// `warmUp` in its spec: a long document's load calls it a slice at a time,
// each until a deadline, before the plugin's state is made, which then only
// gathers what is kept.
import type { Node } from "prosemirror-model";
import type { Plugin } from "prosemirror-state";

/** A plugin spec's work ahead of its state's set-up: true once done for `doc`, false when `deadline` came first. */
export type WarmUp = (doc: Node, deadline: number) => boolean;

export class PerBlock<T> {
  private readonly kept = new WeakMap<Node, T>();
  /** How far a warm-up of each document got. */
  private readonly reached = new WeakMap<Node, number>();

  constructor(private readonly work: (block: Node) => T) {}

  of(block: Node): T {
    let value = this.kept.get(block);
    if (value === undefined) {
      value = this.work(block);
      this.kept.set(block, value);
    }
    return value;
  }

  /** Works out the blocks of `doc` not kept yet, until the clock passes `deadline` (read every 32 blocks worked). */
  readonly warmUp: WarmUp = (doc, deadline) => {
    let index = this.reached.get(doc) ?? 0;
    for (let worked = 0; index < doc.childCount; index++) {
      const block = doc.child(index);
      if (this.kept.has(block)) continue;
      if (++worked % 32 === 0 && performance.now() > deadline) break;
      this.of(block);
    }
    this.reached.set(doc, index);
    return index >= doc.childCount;
  };
}

/** The warm-up a plugin's spec gives, if any. */
export function warmUpOf(plugin: Plugin): WarmUp | undefined {
  return (plugin.spec as { warmUp?: WarmUp }).warmUp;
}
