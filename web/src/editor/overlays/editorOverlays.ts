// The overlay components of the editor's plugins, registered by id when a
// session installs its plugins.
import { createElement, type ComponentType } from "react";
import { AlertToolbar } from "../alerts/AlertToolbar";
import { BlockHandle } from "../blocks/BlockHandle";
import { FormatAutocomplete } from "../completion/FormatAutocomplete";
import { EmojiPickerOverlay } from "../emoji/EmojiPickerOverlay";
import { FindReplacePanel } from "../findReplace/FindReplacePanel";
import { FootnoteBubble } from "../footnotes/FootnoteBubble";
import { FootnoteToolbar } from "../footnotes/FootnoteToolbar";
import { LinkTooltip } from "../links/LinkTooltip";
import { SlashCommandMenu } from "../slash/SlashCommandMenu";
import { TableHandles } from "../tables/TableHandles";
import { WritingAidLayer } from "../writingAid/WritingAidLayer";
import { ContextMenu } from "../toolbar/ContextMenu";
import { SelectionToolbar } from "../toolbar/SelectionToolbar";
import { registerOverlayComponent, type EditorOverlayProps } from "./overlayRegistry";
import { useEditorView } from "./useEditorView";

/** An overlay drawn over one view, given the shown editor's view (nothing without one). */
export function overShownView(Overlay: ComponentType<EditorOverlayProps>): ComponentType {
  return function OverShownView() {
    const view = useEditorView();
    return view ? createElement(Overlay, { view }) : null;
  };
}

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
  registerOverlayComponent("link-tooltip", overShownView(LinkTooltip));
  registerOverlayComponent("block-handle", overShownView(BlockHandle));
  registerOverlayComponent("writing-aid-layer", overShownView(WritingAidLayer));
}
