// The overlay components of the editor's plugins, registered by id when a
// session installs its plugins.
import { AlertToolbar } from "../alerts/AlertToolbar";
import { FormatAutocomplete } from "../completion/FormatAutocomplete";
import { EmojiPickerOverlay } from "../emoji/EmojiPickerOverlay";
import { FindReplacePanel } from "../findReplace/FindReplacePanel";
import { FootnoteBubble } from "../footnotes/FootnoteBubble";
import { FootnoteToolbar } from "../footnotes/FootnoteToolbar";
import { SlashCommandMenu } from "../slash/SlashCommandMenu";
import { TableHandles } from "../tables/TableHandles";
import { ContextMenu } from "../toolbar/ContextMenu";
import { SelectionToolbar } from "../toolbar/SelectionToolbar";
import { registerOverlayComponent } from "./overlayRegistry";

export function registerEditorOverlays(): void {
  registerOverlayComponent("selection-toolbar", SelectionToolbar);
  registerOverlayComponent("context-menu", ContextMenu);
  registerOverlayComponent("footnote-bubble", FootnoteBubble);
  registerOverlayComponent("footnote-toolbar", FootnoteToolbar);
  registerOverlayComponent("table-handle", TableHandles);
  registerOverlayComponent("find-replace", FindReplacePanel);
  registerOverlayComponent("blockquote-alert-toolbar", AlertToolbar);
  registerOverlayComponent("autocomplete", FormatAutocomplete);
  registerOverlayComponent("slash-command", SlashCommandMenu);
  registerOverlayComponent("emoji-picker", EmojiPickerOverlay);
}
