// The floating toolbar over the blockquote that holds the cursor: its alert
// type, and for a typed alert the title's visibility and custom text.
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { Button, Input, Tooltip, type InputRef } from "antd";
import { CloseCircleOutlined, EyeInvisibleOutlined, EyeOutlined } from "@ant-design/icons";
import { useTranslation } from "react-i18next";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { useLayoutTick } from "../overlays/useLayoutTick";
import { useEditorView, useStore } from "../overlays/useEditorView";
import {
  ALERT_TYPES,
  alertTarget,
  defaultAlertTitle,
  setAlertTitle,
  setAlertType,
  toggleAlertTitle,
  type AlertTarget,
  type AlertType,
} from "./alertPlugin";
import "./alerts.css";

const HEIGHT = 66;
const GAP = 8;
const WIDTH = 420;
const MARGIN = 8;

const keepFocus = (e: MouseEvent) => e.preventDefault();

export function AlertToolbar() {
  const view = useEditorView();
  const target = useStore(alertTarget);
  useLayoutTick(!!target);
  // The stack may take this entry away on Escape; the toolbar follows the cursor, not the stack.
  useOverlay("alert-toolbar", () => undefined, { enabled: !!target, group: OverlayGroup.NODE_DECORATION });
  if (!view || !target) return null;
  const dom = view.nodeDOM(target.pos);
  if (!(dom instanceof HTMLElement)) return null;
  const rect = dom.getBoundingClientRect();
  if (rect.width === 0 && rect.height === 0) return null;
  const above = rect.top - GAP - HEIGHT >= MARGIN;
  const top = above ? rect.top - GAP - HEIGHT : rect.bottom + GAP;
  const left = Math.max(MARGIN, Math.min(rect.left, window.innerWidth - WIDTH - MARGIN));
  return (
    <Toolbar
      key={target.pos}
      target={target}
      top={Math.max(MARGIN, Math.min(top, window.innerHeight - HEIGHT - MARGIN))}
      left={left}
    />
  );
}

function Toolbar({ target, top, left }: { target: AlertTarget; top: number; left: number }) {
  const { t } = useTranslation("editor");
  const view = useEditorView()!;
  const [editing, setEditing] = useState(false);
  const type = target.alertType;
  const labels: Record<AlertType | "default", { label: string; tooltip: string }> = {
    default: { label: t("alert.default"), tooltip: t("alert.defaultTitle") },
    note: { label: "Note", tooltip: t("alert.note") },
    tip: { label: "Tip", tooltip: t("alert.tip") },
    important: { label: "Important", tooltip: t("alert.important") },
    warning: { label: "Warning", tooltip: t("alert.warning") },
    caution: { label: "Caution", tooltip: t("alert.caution") },
  };
  const kinds: Array<AlertType | "default"> = ["default", ...ALERT_TYPES];
  return (
    <div
      className="alert-toolbar editor-floating"
      data-editor-chrome="true"
      data-testid="alert-toolbar"
      style={{ top, left, width: WIDTH }}
    >
      <div className="alert-toolbar__row">
        {kinds.map((kind) => {
          const active = (type ?? "default") === kind;
          return (
            <Tooltip key={kind} title={labels[kind].tooltip}>
              <button
                type="button"
                className={`alert-toolbar__type alert-toolbar__type--${kind}${active ? " alert-toolbar__type--active" : ""}`}
                aria-pressed={active}
                onMouseDown={keepFocus}
                onClick={() => setAlertType(view, target.pos, kind === "default" ? null : kind)}
              >
                {labels[kind].label}
              </button>
            </Tooltip>
          );
        })}
      </div>
      {type ? (
        <div className="alert-toolbar__row">
          <Tooltip title={t(target.showTitle ? "alert.hideTitle" : "alert.showTitle")}>
            <Button
              size="small"
              icon={target.showTitle ? <EyeInvisibleOutlined /> : <EyeOutlined />}
              onMouseDown={keepFocus}
              onClick={() => toggleAlertTitle(view, target.pos)}
            >
              {t(target.showTitle ? "alert.hide" : "alert.show")}
            </Button>
          </Tooltip>
          <span className="alert-toolbar__label">{t("alert.titleLabel")}</span>
          {editing ? (
            <TitleField
              initial={target.alertTitle ?? ""}
              placeholder={defaultAlertTitle(type)}
              onDone={(value) => {
                setEditing(false);
                if (value !== null) setAlertTitle(view, target.pos, value);
                else view.focus();
              }}
            />
          ) : (
            <Button size="small" type="dashed" onClick={() => setEditing(true)}>
              {target.alertTitle ?? defaultAlertTitle(type)}
            </Button>
          )}
          {target.alertTitle && !editing ? (
            <Tooltip title={t("alert.resetDefault")}>
              <Button
                size="small"
                type="text"
                icon={<CloseCircleOutlined />}
                aria-label={t("alert.resetDefault")}
                onMouseDown={keepFocus}
                onClick={() => setAlertTitle(view, target.pos, null)}
              />
            </Tooltip>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

/** Enter or leaving applies the text, Escape cancels (null). */
function TitleField({
  initial,
  placeholder,
  onDone,
}: {
  initial: string;
  placeholder: string;
  onDone(value: string | null): void;
}) {
  const [value, setValue] = useState(initial);
  const input = useRef<InputRef>(null);
  const done = useRef(false);
  const finish = (result: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(result);
  };
  useEffect(() => input.current?.focus(), []);
  return (
    <Input
      ref={input}
      size="small"
      maxLength={50}
      value={value}
      placeholder={placeholder}
      style={{ width: 160 }}
      onChange={(e) => setValue(e.target.value)}
      onPressEnter={() => finish(value)}
      onBlur={() => finish(value)}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          finish(null);
        }
      }}
    />
  );
}
