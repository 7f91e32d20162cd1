// The selected formula the toolbar acts on, written by the selection plugin
// in the formula plugin and read by the toolbar (loaded later), and the
// colours the document's formulas use, which the edit panel offers.
import type { Node } from "prosemirror-model";
import { PluginKey } from "prosemirror-state";
import { coloursOf } from "./formula";

export interface MathTarget {
  pos: number;
  formula: string;
  type: "math" | "inlineMath";
  fontSize: number | null;
  caption: string;
  showCaption: boolean;
}

export const mathSelectionKey = new PluginKey<MathTarget | null>("math-selection");

/** Every colour the document's formulas name with \textcolor. */
export function documentColours(doc: Node): string[] {
  const formulas: string[] = [];
  doc.descendants((node) => {
    if (node.type.name === "math" || node.type.name === "inlineMath") formulas.push(String(node.attrs.formula ?? ""));
    return !node.isAtom;
  });
  return coloursOf(formulas);
}
