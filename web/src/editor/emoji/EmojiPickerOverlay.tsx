// The emoji picker opened by a ":" typed in the editor, beside the colon,
// over a backdrop that closes it. Typing goes on in the document.
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { placeAtPos } from "../overlays/caretPlacement";
import { useEditorView, useStore } from "../overlays/useEditorView";
import { EmojiPicker } from "./EmojiPicker";
import { closeEmojiPicker, emojiPicker, insertEmoji } from "./emojiStore";

export function EmojiPickerOverlay() {
  const view = useEditorView();
  const open = useStore(emojiPicker);
  useOverlay("emoji-picker", closeEmojiPicker, { enabled: !!open, group: OverlayGroup.INPUT_ASSIST });
  if (!view || !open) return null;
  const at = placeAtPos(view, open.triggerPos, { width: 360, maxHeight: 420 });
  if (!at) return null;
  const close = () => {
    closeEmojiPicker();
    view.focus();
  };
  return (
    <>
      <div className="emoji-picker__backdrop" onMouseDown={close} />
      <div
        className="emoji-picker__place"
        style={{ top: at.top, left: at.left }}
        onMouseDown={(e) => e.preventDefault()}
      >
        <EmojiPicker
          typed={{ query: open.query, active: open.active }}
          onClose={close}
          onPick={(entry) => {
            closeEmojiPicker();
            insertEmoji(view, entry, open.triggerPos);
          }}
        />
      </div>
    </>
  );
}
