// The toolbar over the footnote footer's header that edits the section title.
import { useEffect, useRef, useState } from "react";
import { Button, Input, Tooltip, type InputRef } from "antd";
import { CloseOutlined, UndoOutlined } from "@ant-design/icons";
import { useTranslation } from "react-i18next";
import { pageMessage } from "../../base/pageMessage";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { useEditorView, useStore } from "../overlays/useEditorView";
import { CancelSave } from "./FootnoteBubble";
import { setFootnoteTitle } from "./footnoteCommands";
import { defaultFootnoteTitle, footnoteTitleToolbar, type FootnoteTitleState } from "./footnoteState";
import "./footnotes.css";

const HEIGHT = 120;
const GAP = 8;
const WIDTH = 280;
const MARGIN = 8;
const TITLE_MAX = 50;

export function FootnoteToolbar() {
  const state = useStore(footnoteTitleToolbar);
  return state ? <OpenToolbar key={`${state.rect.top}:${state.rect.left}`} state={state} /> : null;
}

function OpenToolbar({ state }: { state: FootnoteTitleState }) {
  const { t } = useTranslation(["editor", "common"]);
  const view = useEditorView();
  const [text, setText] = useState(state.title);
  const input = useRef<InputRef>(null);
  const close = () => footnoteTitleToolbar.set(null);
  useOverlay("footnote-toolbar", close, { group: OverlayGroup.NODE_DECORATION });
  useEffect(() => input.current?.focus(), []);
  if (!view) return null;
  const fallback = defaultFootnoteTitle(view.state.schema);

  const save = (value: string) => {
    if (setFootnoteTitle(view, value) === "invalid") void pageMessage.warning(t("footnote.invalidTitle"));
    close();
    view.focus();
  };
  const above = state.rect.top - GAP - HEIGHT >= MARGIN;
  const top = above ? state.rect.top - GAP - HEIGHT : state.rect.bottom + GAP;
  const left = Math.max(MARGIN, Math.min(state.rect.left, window.innerWidth - WIDTH - MARGIN));

  return (
    <div
      className="ravlomd-footnote-toolbar editor-floating"
      data-editor-chrome="true"
      style={{ top: Math.max(MARGIN, Math.min(top, window.innerHeight - HEIGHT - MARGIN)), left, width: WIDTH }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          close();
          view.focus();
        }
      }}
    >
      <div className="footnote-bubble__head">
        <span>{t("footnote.titleLabel")}</span>
        <Tooltip title={t("footnote.close")}>
          <Button size="small" type="text" icon={<CloseOutlined />} aria-label={t("footnote.close")} onClick={close} />
        </Tooltip>
      </div>
      <Input
        ref={input}
        size="small"
        maxLength={TITLE_MAX}
        value={text}
        placeholder={t("footnote.titlePlaceholder")}
        onChange={(e) => setText(e.target.value)}
        onPressEnter={(e) => {
          e.preventDefault();
          save(text);
        }}
      />
      <div className="footnote-bubble__actions">
        {state.title !== fallback ? (
          <Tooltip title={t("footnote.resetTitle")}>
            <Button size="small" icon={<UndoOutlined />} onClick={() => save(fallback)}>
              {t("footnote.reset")}
            </Button>
          </Tooltip>
        ) : null}
        <CancelSave onCancel={close} onSave={() => save(text)} />
      </div>
    </div>
  );
}
