// The format completion menu beside the trigger: preview, label and shortcut
// per row. Pressing it keeps the editor's focus.
import { useTranslation } from "react-i18next";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { shortcutLabel } from "../../ui/platform/keyLabels";
import { placeAtPos } from "../overlays/caretPlacement";
import { useEditorView, useStore } from "../overlays/useEditorView";
import { shortcutText } from "../shortcuts/shortcutTable";
import type { CompletionItem } from "./completionItems";
import { closeFormatCompletion, formatCompletion, runCompletionItem } from "./autocompletePlugin";
import "./completion.css";

const WIDTH = 220;
const MAX_HEIGHT = 280;

export function itemShortcut(item: CompletionItem): string {
  if (!item.shortcut) return "";
  return typeof item.shortcut === "string" ? shortcutText(item.shortcut) : shortcutLabel(item.shortcut);
}

export function FormatAutocomplete() {
  const { t } = useTranslation();
  const view = useEditorView();
  const open = useStore(formatCompletion);
  useOverlay("autocomplete", closeFormatCompletion, { enabled: !!open, group: OverlayGroup.INPUT_ASSIST });
  if (!view || !open || !open.items.length) return null;
  const at = placeAtPos(view, open.triggerPos, { width: WIDTH, maxHeight: MAX_HEIGHT });
  if (!at) return null;
  return (
    <div
      className="format-autocomplete editor-floating"
      data-editor-chrome="true"
      data-testid="format-autocomplete"
      style={{ ...at, width: WIDTH, maxHeight: MAX_HEIGHT }}
      onMouseDown={(e) => e.preventDefault()}
    >
      {open.items.map((item, index) => (
        <div
          key={`${item.trigger}${item.match}`}
          className={`format-autocomplete__row${index === open.selected ? " format-autocomplete__row--selected" : ""}`}
          onMouseEnter={() => formatCompletion.set({ ...open, selected: index, explicit: true })}
          onClick={() => runCompletionItem(view, item, open.triggerPos)}
        >
          <span className="format-autocomplete__preview">{item.preview}</span>
          <span className="format-autocomplete__label">{t(item.label)}</span>
          <span className="format-autocomplete__shortcut">{itemShortcut(item)}</span>
        </div>
      ))}
    </div>
  );
}
