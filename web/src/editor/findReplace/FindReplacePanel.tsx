// The find bar over the editor: query with counter, stepping, case and
// whole-word switches, and in replace mode the replacement row.
import { useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { Button, Input, Tooltip, type InputRef } from "antd";
import { ArrowDownOutlined, ArrowUpOutlined, CloseOutlined, SwapOutlined } from "@ant-design/icons";
import { useTranslation } from "react-i18next";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { useLayoutTick } from "../overlays/useLayoutTick";
import { useEditorView, useStore } from "../overlays/useEditorView";
import {
  closeFindReplace,
  findNext,
  findPrevious,
  replaceAllMatches,
  replaceCurrentMatch,
  setFindCaseSensitive,
  setFindQuery,
  setFindReplaceMode,
  setFindWholeWord,
} from "./findReplacePlugin";
import { findReplaceStore } from "./findReplaceStore";
import { pastedSearchText } from "./pastedText";
import "./findReplace.css";

const WIDTH = 440;
const EDGE = 224;

function placement(): { top: number; left: number } {
  const editor = document.querySelector('[data-testid="markdown-editor"]')?.getBoundingClientRect();
  const header = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--app-header-h")) || 0;
  const top = Math.max(editor?.top ?? 0, header) + 8;
  let centre = editor ? editor.left + editor.width / 2 : window.innerWidth / 2;
  centre = Math.max(EDGE, Math.min(centre, window.innerWidth - EDGE));
  return { top, left: centre - WIDTH / 2 };
}

export function FindReplacePanel() {
  const state = useStore(findReplaceStore);
  return state.open ? <OpenPanel /> : null;
}

function OpenPanel() {
  const { t } = useTranslation("editor");
  const view = useEditorView();
  const state = useStore(findReplaceStore);
  const [draft, setDraft] = useState(state.query);
  const [replacement, setReplacement] = useState("");
  const composing = useRef(false);
  const queryInput = useRef<InputRef>(null);
  useLayoutTick(true);
  useOverlay("find-replace", () => closeBar(), { group: OverlayGroup.FIND_REPLACE });

  // The plugin's query wins when it changes from outside (opening with a selection).
  useEffect(() => {
    if (!composing.current) setDraft(state.query);
  }, [state.query]);
  useEffect(() => {
    queryInput.current?.focus({ cursor: "all" });
  }, [state.focusToken]);

  const closeBar = () => {
    closeFindReplace(view);
    view?.focus();
  };
  const send = (text: string) => {
    setDraft(text);
    if (!composing.current) setFindQuery(text, view);
  };
  const paste = (e: ClipboardEvent<HTMLInputElement>, apply: (text: string) => void) => {
    const html = e.clipboardData.getData("text/html");
    const plain = e.clipboardData.getData("text/plain");
    e.preventDefault();
    const text = pastedSearchText(plain, html);
    if (text) apply(text);
  };
  const queryKeys = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter" || e.key === "F3") {
      e.preventDefault();
      if (e.shiftKey) findPrevious(view);
      else findNext(view);
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      closeBar();
    }
  };
  const counter = !state.query ? "0/0" : state.matchCount === 0 ? "" : `${state.currentIndex + 1}/${state.matchCount}`;
  const at = placement();

  return (
    <div
      className="find-replace-panel editor-floating"
      data-editor-chrome="true"
      data-testid="find-replace"
      style={{ top: at.top, left: at.left, width: WIDTH }}
    >
      <div className="find-replace-panel__row">
        <Input
          ref={queryInput}
          size="small"
          allowClear
          value={draft}
          placeholder={t("find.placeholder")}
          data-testid="find-query"
          suffix={<span className="find-replace-panel__counter">{counter}</span>}
          onChange={(e) => send(e.target.value)}
          onCompositionStart={() => (composing.current = true)}
          onCompositionEnd={(e) => {
            composing.current = false;
            send(e.currentTarget.value);
          }}
          onKeyDown={queryKeys}
          onPaste={(e) => paste(e, send)}
        />
        <Tooltip title={t("find.prev")}>
          <Button
            size="small"
            type="text"
            icon={<ArrowUpOutlined />}
            aria-label={t("find.prev")}
            onClick={() => findPrevious(view)}
          />
        </Tooltip>
        <Tooltip title={t("find.next")}>
          <Button
            size="small"
            type="text"
            icon={<ArrowDownOutlined />}
            aria-label={t("find.next")}
            onClick={() => findNext(view)}
          />
        </Tooltip>
        <Tooltip title={t("find.caseSensitive")}>
          <Button
            size="small"
            type={state.caseSensitive ? "primary" : "text"}
            aria-pressed={state.caseSensitive}
            onClick={() => setFindCaseSensitive(!state.caseSensitive, view)}
          >
            Aa
          </Button>
        </Tooltip>
        <Tooltip title={t("find.wholeWord")}>
          <Button
            size="small"
            type={state.wholeWord ? "primary" : "text"}
            aria-pressed={state.wholeWord}
            onClick={() => setFindWholeWord(!state.wholeWord, view)}
          >
            Ab
          </Button>
        </Tooltip>
        <Tooltip title={t("find.toggleReplace")}>
          <Button
            size="small"
            type={state.replaceMode ? "primary" : "text"}
            icon={<SwapOutlined />}
            onClick={() => setFindReplaceMode(!state.replaceMode, view)}
          >
            {t("find.replaceLabel")}
          </Button>
        </Tooltip>
        <Tooltip title={t("find.close")}>
          <Button size="small" type="text" icon={<CloseOutlined />} aria-label={t("find.close")} onClick={closeBar} />
        </Tooltip>
      </div>
      {state.replaceMode ? (
        <div className="find-replace-panel__row">
          <Input
            size="small"
            value={replacement}
            placeholder={t("find.replacePlaceholder")}
            onChange={(e) => setReplacement(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                replaceCurrentMatch(replacement, view);
              } else if (e.key === "Escape") {
                e.preventDefault();
                e.stopPropagation();
                closeBar();
              }
            }}
            onPaste={(e) => paste(e, setReplacement)}
          />
          <Button size="small" disabled={state.currentIndex < 0} onClick={() => replaceCurrentMatch(replacement, view)}>
            {t("find.replace")}
          </Button>
          <Button size="small" disabled={state.matchCount === 0} onClick={() => replaceAllMatches(replacement, view)}>
            {t("find.replaceAll")}
          </Button>
        </div>
      ) : null}
    </div>
  );
}
