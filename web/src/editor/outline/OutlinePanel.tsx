// The outline side panel: the document's headings, the one being read
// selected and kept in view, a click jumps; its bar inserts or removes the
// document's TOC block and switches the TOC's export.
import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";
import { Button, Switch, Tooltip } from "antd";
import { useTranslation } from "react-i18next";
import { useEditorView, useStore } from "../overlays/useEditorView";
import { viewUpdates } from "../overlays/viewUpdates";
import { activeHeading, trackActiveHeading } from "./activeHeading";
import { headings, jumpToHeading } from "./headingIndex";
import { insertTocBlock, NO_TOC, removeTocBlocks, setTocExport, tocStatus } from "./tocCommands";
import { useOutline } from "./useOutline";
import "./outline.css";

export function OutlinePanel({ active }: { active: boolean }) {
  const { t } = useTranslation("editor");
  const view = useEditorView();
  const items = useOutline();
  const current = useStore(activeHeading);
  const list = useRef<HTMLUListElement>(null);
  // The TOC status follows the document while the panel is shown; a key
  // that leaves it as it was renders nothing.
  const follow = useCallback((listener: () => void) => (active ? viewUpdates.subscribe(listener) : () => {}), [active]);
  const toc = useSyncExternalStore(follow, () => (view ? tocStatus(view.state.doc) : NO_TOC));

  useEffect(() => {
    if (!view || !active) return;
    return trackActiveHeading(view, () => headings(view));
  }, [view, active]);

  useEffect(() => {
    const box = list.current;
    const item = box?.querySelector<HTMLElement>(".outline-panel__item--active");
    if (!box || !item) return;
    const top = item.offsetTop - box.offsetTop;
    const bottom = top + item.offsetHeight;
    if (top < box.scrollTop + 8) box.scrollTo({ top: Math.max(0, top - 8), behavior: "smooth" });
    else if (bottom > box.scrollTop + box.clientHeight - 8)
      box.scrollTo({ top: bottom - box.clientHeight + 8, behavior: "smooth" });
  }, [current]);

  return (
    <div className="outline-panel" data-testid="outline-panel">
      <div className="outline-panel__bar">
        {toc.hasToc ? (
          <>
            <Tooltip title={t("sider.toc.removeTip")}>
              <Button size="small" disabled={!view} onClick={() => view && removeTocBlocks(view)}>
                {t("sider.toc.remove")}
              </Button>
            </Tooltip>
            <span className="outline-panel__export">
              <Switch
                size="small"
                checked={toc.exportEnabled}
                disabled={!view}
                onChange={(on) => view && setTocExport(view, on)}
              />
              {t("sider.toc.export")}
            </span>
          </>
        ) : (
          <Tooltip title={t("sider.toc.insertTip")}>
            <Button size="small" disabled={!view} onClick={() => view && insertTocBlock(view, "top")}>
              {t("sider.toc.insert")}
            </Button>
          </Tooltip>
        )}
      </div>
      {items.length === 0 ? (
        <div className="outline-panel__empty">{t("sider.outlineEmpty")}</div>
      ) : (
        <ul ref={list} className="outline-panel__list" role="menu">
          {items.map((item) => {
            const level = item.level - 1;
            const selected = String(item.pos) === current;
            return (
              <li
                key={item.pos}
                role="menuitem"
                aria-current={selected || undefined}
                className={`outline-panel__item${selected ? " outline-panel__item--active" : ""}`}
                style={{
                  paddingLeft: `calc(${level}em + 16px)`,
                  fontSize: Math.max(11, 14 - 0.7 * level),
                  opacity: Math.max(0.45, 1 - 0.11 * level),
                }}
                title={item.text}
                onClick={() => view && jumpToHeading(view, item.pos)}
              >
                {item.text}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
