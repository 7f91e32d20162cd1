// The bubble that edits one footnote's note: save, cancel (an empty note is
// deleted instead), delete, and a jump between the reference and the footer.
import { useEffect, useRef, useState } from "react";
import { Button, Input, Tooltip, type InputRef } from "antd";
import { AimOutlined, DeleteOutlined } from "@ant-design/icons";
import { useTranslation } from "react-i18next";
import { Z_INDEX_BUBBLE } from "../../ui/overlays/zIndex";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { useEditorView, useStore } from "../overlays/useEditorView";
import { deleteFootnote, locateFooter, locateReference, saveFootnoteContent } from "./footnoteCommands";
import { footnoteBubble, type FootnoteBubbleState } from "./footnoteState";
import "./footnotes.css";

const HEIGHT = 80;
const GAP = 6;
const WIDTH = 300;
const MARGIN = 8;

function placement(bubble: FootnoteBubbleState, anchor: DOMRect | null): { top: number; left: number } {
  let top: number;
  let left: number;
  if (bubble.clickX !== undefined && bubble.clickY !== undefined) {
    top = bubble.clickY + GAP;
    left = bubble.clickX - WIDTH / 2;
  } else if (anchor) {
    top = anchor.bottom + GAP + HEIGHT <= window.innerHeight - MARGIN ? anchor.bottom + GAP : anchor.top - GAP - HEIGHT;
    left = anchor.left + anchor.width / 2 - WIDTH / 2;
  } else {
    top = MARGIN;
    left = MARGIN;
  }
  return {
    top: Math.max(MARGIN, Math.min(top, window.innerHeight - HEIGHT - MARGIN)),
    left: Math.max(MARGIN, Math.min(left, window.innerWidth - WIDTH - MARGIN)),
  };
}

export function FootnoteBubble() {
  const bubble = useStore(footnoteBubble);
  return bubble ? <OpenBubble key={`${bubble.from}:${bubble.source}`} bubble={bubble} /> : null;
}

function OpenBubble({ bubble }: { bubble: FootnoteBubbleState }) {
  const { t } = useTranslation(["editor", "common"]);
  const view = useEditorView();
  const [text, setText] = useState(bubble.content);
  const box = useRef<HTMLDivElement>(null);
  const input = useRef<InputRef>(null);
  const textRef = useRef(text);
  textRef.current = text;

  const close = () => footnoteBubble.set(null);
  const finish = (save: boolean) => {
    if (view) {
      if (save) saveFootnoteContent(view, bubble.from, textRef.current);
      else if (!textRef.current.trim()) deleteFootnote(view, bubble.from);
      view.focus();
    }
    close();
  };
  const finishRef = useRef(finish);
  finishRef.current = finish;

  useOverlay("footnote-bubble", () => finishRef.current(false), { group: OverlayGroup.TOOLTIP_BUBBLE });

  useEffect(() => {
    input.current?.focus();
    const onDown = (e: MouseEvent) => {
      if (box.current && e.target instanceof globalThis.Node && box.current.contains(e.target)) return;
      finishRef.current(false);
    };
    const timer = setTimeout(() => document.addEventListener("mousedown", onDown, true), 0);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("mousedown", onDown, true);
    };
  }, []);

  if (!view) return null;
  const anchor = view.nodeDOM(bubble.from);
  const at = placement(bubble, anchor instanceof HTMLElement ? anchor.getBoundingClientRect() : null);
  const locate = () => {
    if (bubble.source === "ref") locateFooter(view);
    else locateReference(view, bubble.from);
    close();
  };

  return (
    <div
      ref={box}
      className="footnote-bubble editor-floating"
      data-editor-chrome="true"
      data-testid="footnote-bubble"
      style={{ top: at.top, left: at.left, width: WIDTH, zIndex: Z_INDEX_BUBBLE }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          finish(false);
        }
      }}
    >
      <div className="footnote-bubble__head">
        <span>
          {t("footnote.refLabel")} <strong>#{bubble.ordinal}</strong>
        </span>
        <Tooltip title={t("footnote.deleteTooltip")}>
          <Button
            size="small"
            type="text"
            danger
            icon={<DeleteOutlined />}
            aria-label={t("footnote.deleteTooltip")}
            onClick={() => {
              deleteFootnote(view, bubble.from);
              close();
              view.focus();
            }}
          />
        </Tooltip>
      </div>
      <Input
        ref={input}
        size="small"
        value={text}
        placeholder={t("footnote.contentPlaceholder")}
        onChange={(e) => setText(e.target.value)}
        onPressEnter={(e) => {
          e.preventDefault();
          finish(true);
        }}
      />
      <div className="footnote-bubble__actions">
        <Tooltip title={t(bubble.source === "ref" ? "footnote.locateToBottom" : "footnote.locateToBody")}>
          <Button
            size="small"
            type="text"
            icon={<AimOutlined />}
            aria-label={t(bubble.source === "ref" ? "footnote.locateToBottom" : "footnote.locateToBody")}
            onClick={locate}
          />
        </Tooltip>
        <CancelSave onCancel={() => finish(false)} onSave={() => finish(true)} />
      </div>
    </div>
  );
}

/** The cancel and save buttons at the end of a footnote bubble's or toolbar's last row. */
export function CancelSave({ onCancel, onSave }: { onCancel(): void; onSave(): void }) {
  const { t } = useTranslation("common");
  return (
    <>
      <span className="footnote-bubble__spacer" />
      <Button size="small" onClick={onCancel}>
        {t("cancel")}
      </Button>
      <Button size="small" type="primary" onClick={onSave}>
        {t("save")}
      </Button>
    </>
  );
}
