// The toolbar along the top of the code block under the pointer or holding
// the cursor: language, highlight theme, copy, delete, the language label
// toggle, and for "mermaid" blocks the conversion into a diagram.
import { CopyOutlined, DeleteOutlined, EyeInvisibleOutlined, EyeOutlined, NodeIndexOutlined } from "@ant-design/icons";
import { Button, Select, Tooltip } from "antd";
import { useLayoutEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { getUsableBand } from "../../ui/hooks/band";
import { CODE_THEMES } from "../../themes/codeThemes";
import { copyTextAction } from "../blocks/copyActions";
import type { ViewHost } from "../blocks/mount";
import { deleteNodeAt, setNodeAttrsAt } from "../blocks/nodeActions";
import { useViewVersion } from "../blocks/toolbarSupport";
import { LANGUAGE_MENU } from "./languages";
import {
  codeToolbarState,
  detectedLanguageAt,
  keepCodeToolbar,
  labelWithDetection,
  scheduleLeave,
} from "./toolbarState";
import { useCodeTheme } from "./themes";

const ASSUMED_HEIGHT = 32;

export function CodeBlockToolbar({ host }: { host: ViewHost }) {
  const { t } = useTranslation("editor");
  useViewVersion(host);
  const { view } = host;
  const target = codeToolbarState(view.state);
  const { theme, isLoading, changeTheme } = useCodeTheme();
  const [toolbar, setToolbar] = useState<HTMLDivElement | null>(null);
  const [place, setPlace] = useState<{ top: number; left: number; width: number } | null>(null);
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
      const top = rect.top - height >= bandTop ? rect.top - height : bandTop;
      setPlace({ top, left: rect.left, width: rect.width });
    };
    update();
    window.addEventListener("resize", update);
    window.addEventListener("scroll", update, true);
    return () => {
      window.removeEventListener("resize", update);
      window.removeEventListener("scroll", update, true);
    };
  }, [pre, toolbar, host.version()]);

  if (!target.show || !node || node.type.name !== "code_block" || !place) return null;
  const setAttrs = (attrs: Record<string, unknown>) => setNodeAttrsAt(view, target.pos, ["code_block"], attrs);
  const detected = detectedLanguageAt(view.state, target.pos, node);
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
  const autoLabel = detected ? `${t("codeBlock.autoDetect")} (${detected})` : t("codeBlock.autoDetect");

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
        options={[{ value: "", label: autoLabel }, ...LANGUAGE_MENU.map((l) => ({ value: l.id, label: l.label }))]}
        onChange={chooseLanguage}
      />
      <Select
        size="small"
        style={{ width: 170 }}
        value={theme}
        disabled={isLoading}
        popupMatchSelectWidth={false}
        options={CODE_THEMES.map((c) => ({ value: c.id, label: c.label }))}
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
              text: node.textContent,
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
