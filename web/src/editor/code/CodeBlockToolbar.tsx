// The toolbar along the top of the code block under the pointer or holding
// the cursor: language, highlight theme, copy, delete, the language label
// toggle, and for "mermaid" blocks the conversion into a diagram.
import { CopyOutlined, DeleteOutlined, EyeInvisibleOutlined, EyeOutlined, NodeIndexOutlined } from "@ant-design/icons";
import { Button, Select, Tooltip } from "antd";
import { useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { getUsableBand } from "../../ui/hooks/band";
import { CODE_THEMES } from "../../themes/codeThemes";
import { copyTextAction } from "../blocks/copyActions";
import type { ViewHost } from "../blocks/mount";
import { deleteNodeAt, setNodeAttrsAt } from "../blocks/nodeActions";
import { LANGUAGE_MENU } from "./languages";
import {
  codeToolbarState,
  type CodeToolbarState,
  detectedLanguageAt,
  detectKey,
  keepCodeToolbar,
  labelWithDetection,
  scheduleLeave,
} from "./toolbarState";
import { useCodeTheme } from "./themes";

const ASSUMED_HEIGHT = 32;

interface Shown {
  target: CodeToolbarState;
  /** The language the detection worker guessed for the block, if any. */
  detected: string | null;
  /** The guessed languages it was read from. */
  labels: unknown;
}

/**
 * The toolbar's target and the block's guessed language, as one value that
 * keeps its identity while neither changes: a key typed in the block leaves
 * the toolbar as it was, with no render of its menus.
 */
function useShown(host: ViewHost): Shown {
  const last = useRef<Shown | null>(null);
  const read = () => {
    const { state } = host.view;
    const target = codeToolbarState(state);
    const labels = detectKey.getState(state);
    const prev = last.current;
    if (prev?.target === target && prev.labels === labels) return prev;
    const node = target.show ? state.doc.nodeAt(target.pos) : null;
    const detected = node ? detectedLanguageAt(state, target.pos, node) : null;
    if (prev?.target === target && prev.detected === detected) {
      // The same answer from moved labels: the value the toolbar rendered stays.
      prev.labels = labels;
      return prev;
    }
    return (last.current = { target, detected, labels });
  };
  return useSyncExternalStore(host.subscribe, read, read);
}

interface Place {
  top: number;
  left: number;
  width: number;
}

export function CodeBlockToolbar({ host }: { host: ViewHost }) {
  const { t } = useTranslation("editor");
  const { target, detected } = useShown(host);
  const { view } = host;
  const { theme, isLoading, changeTheme } = useCodeTheme();
  const [toolbar, setToolbar] = useState<HTMLDivElement | null>(null);
  const [place, setPlace] = useState<Place | null>(null);
  // Bumped when the block's element was drawn anew, so that it is looked up again.
  const [, redrawn] = useState(0);
  const node = target.show ? view.state.doc.nodeAt(target.pos) : null;
  const dom = target.show ? (view.nodeDOM(target.pos) as HTMLElement | null) : null;
  const pre = dom?.querySelector("pre") ?? null;

  useLayoutEffect(() => {
    if (!pre) {
      setPlace(null);
      return;
    }
    const update = () => {
      const rect = pre.getBoundingClientRect();
      const height = toolbar?.offsetHeight || ASSUMED_HEIGHT;
      const bandTop = getUsableBand().top;
      const next = {
        top: rect.top - height >= bandTop ? rect.top - height : bandTop,
        left: rect.left,
        width: rect.width,
      };
      setPlace((p) => (p && p.top === next.top && p.left === next.left && p.width === next.width ? p : next));
    };
    update();
    // A change elsewhere in the document may move the block: its place is
    // read again in the next frame, where the frame's layout is done anyway,
    // rather than forcing one while the change is handled.
    let frame = 0;
    const later = () => {
      if (!frame)
        frame = requestAnimationFrame(() => {
          frame = 0;
          if (pre.isConnected) update();
          else redrawn((n) => n + 1);
        });
    };
    const unsubscribe = host.subscribe(later);
    window.addEventListener("resize", update);
    window.addEventListener("scroll", update, true);
    return () => {
      unsubscribe();
      cancelAnimationFrame(frame);
      window.removeEventListener("resize", update);
      window.removeEventListener("scroll", update, true);
    };
  }, [pre, toolbar, host]);

  const languageOptions = useMemo(() => {
    const autoLabel = detected ? `${t("codeBlock.autoDetect")} (${detected})` : t("codeBlock.autoDetect");
    return [{ value: "", label: autoLabel }, ...LANGUAGE_MENU.map((l) => ({ value: l.id, label: l.label }))];
  }, [detected, t]);
  const themeOptions = useMemo(() => CODE_THEMES.map((c) => ({ value: c.id, label: c.label })), []);

  if (!target.show || !node || node.type.name !== "code_block" || !place) return null;
  const setAttrs = (attrs: Record<string, unknown>) => setNodeAttrsAt(view, target.pos, ["code_block"], attrs);
  const chooseLanguage = (id: string) => {
    setAttrs({ params: id });
    if (!id) labelWithDetection(view, target.pos);
    view.focus();
  };
  const toDiagram = () => {
    const mermaid = view.state.schema.nodes.mermaid;
    const current = view.state.doc.nodeAt(target.pos);
    if (!mermaid || !current) return;
    view.dispatch(
      view.state.tr.replaceWith(
        target.pos,
        target.pos + current.nodeSize,
        mermaid.create({ code: current.textContent }),
      ),
    );
    view.focus();
  };
  return (
    <div
      ref={setToolbar}
      className="code-block-toolbar"
      data-editor-chrome="true"
      style={{ position: "fixed", top: place.top, left: place.left, width: place.width }}
      onMouseDown={(e) => {
        e.stopPropagation();
        if (!(e.target as HTMLElement).closest("input, .ant-select")) e.preventDefault();
      }}
      onMouseEnter={() => keepCodeToolbar(view)}
      onMouseLeave={(e) => scheduleLeave(view, e.relatedTarget)}
    >
      <Select
        size="small"
        showSearch
        style={{ width: 170 }}
        value={target.language || ""}
        placeholder={t("codeBlock.autoDetect")}
        optionFilterProp="label"
        popupMatchSelectWidth={false}
        options={languageOptions}
        onChange={chooseLanguage}
      />
      <Select
        size="small"
        style={{ width: 170 }}
        value={theme}
        disabled={isLoading}
        popupMatchSelectWidth={false}
        options={themeOptions}
        onChange={(id: string) => void changeTheme(id)}
      />
      <span className="code-block-toolbar__spacer" />
      {target.language === "mermaid" ? (
        <Tooltip title={t("codeBlock.renderMermaid")}>
          <Button size="small" type="text" icon={<NodeIndexOutlined />} onClick={toDiagram}>
            {t("codeBlock.renderMermaidBtn")}
          </Button>
        </Tooltip>
      ) : null}
      <Tooltip title={t(target.showLang ? "codeBlock.hideLangLabel" : "codeBlock.showLangLabel")}>
        <Button
          size="small"
          type="text"
          icon={target.showLang ? <EyeInvisibleOutlined /> : <EyeOutlined />}
          onClick={() => setAttrs({ showLang: !target.showLang })}
        />
      </Tooltip>
      <Tooltip title={t("codeBlock.copyCode")}>
        <Button
          size="small"
          type="text"
          icon={<CopyOutlined />}
          onClick={() =>
            void copyTextAction({
              label: t("clipboard.copying"),
              doneTitle: t("codeBlock.copied"),
              text: view.state.doc.nodeAt(target.pos)?.textContent ?? "",
            })
          }
        />
      </Tooltip>
      <Tooltip title={t("codeBlock.deleteBlock")}>
        <Button
          size="small"
          type="text"
          danger
          icon={<DeleteOutlined />}
          onClick={() => deleteNodeAt(view, target.pos, ["code_block"])}
        />
      </Tooltip>
    </div>
  );
}
