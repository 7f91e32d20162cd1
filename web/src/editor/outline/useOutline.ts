// The shown editor's headings, refreshed by the heading monitor and when the
// editor changes.
import { useEffect, useState } from "react";
import { useEditorView } from "../overlays/useEditorView";
import { headings, subscribeHeadings, type HeadingItem } from "./headingIndex";

export function useOutline(): HeadingItem[] {
  const view = useEditorView();
  const [items, setItems] = useState<HeadingItem[]>(() => (view ? headings(view) : []));
  useEffect(() => {
    setItems(view ? headings(view) : []);
    if (!view) return;
    return subscribeHeadings((v, next) => {
      if (v === view) setItems(next);
    });
  }, [view]);
  return items;
}
