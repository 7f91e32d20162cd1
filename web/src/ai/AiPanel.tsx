// The assistant's floating panel: the action picker, then the answer as it
// streams, with accept, retry, copy and cancel. Answers and error messages
// are set as text, never as HTML.
import { Button, Spin } from "antd";
import { useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import type { EditorView } from "prosemirror-view";
import { writeClipboard } from "../editor/clipboard/clipboard";
import { OverlayGroup } from "../ui/overlays/overlayStack";
import { useOverlay } from "../ui/overlays/useOverlay";
import { listAiActions, type AiAction } from "./actions";
import { AI_KEYRING_FAILED, AI_NO_KEY, AI_NOT_CONFIGURED, AI_ORIGIN_NOT_ADMITTED, type AiRunState } from "./assistant";
import { assistant } from "./wiring";
import "./ai.css";

export function actionLabel(action: AiAction, t: (key: string) => string): string {
  return action.labelKey ? t(action.labelKey) : (action.label ?? action.id);
}

function errorText(run: AiRunState, t: (key: string, vars?: Record<string, string>) => string): string {
  const error = run.error!;
  switch (error.message) {
    case AI_NOT_CONFIGURED:
      return t("editor:ai.panel.notConfigured");
    case AI_NO_KEY:
      return t("editor:ai.panel.noKey");
    case AI_KEYRING_FAILED:
      return t("editor:ai.panel.keyringFailed", { detail: error.detail ?? "" });
    case AI_ORIGIN_NOT_ADMITTED:
      return t("editor:ai.panel.originNotAdmitted");
    default:
      return t(`editor:ai.error.${error.kind}`);
  }
}

export function AiPanel(_props: { view: EditorView }) {
  const { t } = useTranslation();
  const run = useSyncExternalStore(assistant.subscribeAiRun, assistant.getAiRunState, assistant.getAiRunState);
  const shown = run.phase !== "idle" || run.pickerOpen;
  useOverlay(
    "ai-panel",
    () => (run.pickerOpen && run.phase === "idle" ? assistant.closeAiActionPicker() : assistant.cancelAiRun()),
    {
      enabled: shown,
      group: OverlayGroup.AI,
    },
  );
  if (!shown) return null;
  const picking = run.pickerOpen && run.phase === "idle";
  const streaming = run.phase === "streaming";
  return (
    <div
      className="ai-panel"
      data-editor="ai-panel"
      data-own-context-menu="true"
      data-phase={picking ? "picker" : run.phase}
      role="dialog"
    >
      <div className="ai-panel__header">
        <span className="ai-panel__title">{t(picking ? "editor:ai.panel.pickTitle" : "editor:ai.panel.title")}</span>
        {streaming ? <Spin size="small" /> : null}
        {run.tokens !== null ? (
          <span className="ai-panel__tokens">{t("editor:ai.panel.tokens", { count: run.tokens })}</span>
        ) : null}
      </div>
      {picking ? (
        <div className="ai-panel__picker">
          <p className="ai-panel__hint">{t("editor:ai.panel.pickHint")}</p>
          <div className="ai-panel__actions">
            {listAiActions("toolbar").map((action) => (
              <Button
                key={action.id}
                size="small"
                data-action={action.id}
                onClick={() => {
                  assistant.closeAiActionPicker();
                  void assistant.runAiAction(action.id);
                }}
              >
                {actionLabel(action, t)}
              </Button>
            ))}
          </div>
          <div className="ai-panel__footer">
            <Button size="small" onClick={() => assistant.closeAiActionPicker()}>
              {t("editor:ai.panel.close")}
            </Button>
          </div>
        </div>
      ) : (
        <>
          <div className={`ai-panel__body${run.error ? " ai-panel__body--error" : ""}`} data-testid="ai-panel-body">
            {run.error ? errorText(run, t) : run.text || t("editor:ai.panel.streaming")}
          </div>
          {run.needsRedirect ? (
            <div className="ai-panel__redirect">
              <strong>{t("editor:ai.redirect.title")}</strong>
              <p>{t("editor:ai.redirect.desc")}</p>
              <div className="ai-panel__footer">
                <Button
                  size="small"
                  type="primary"
                  onClick={() => void assistant.applyAiResult("force-replace-current-selection")}
                >
                  {t("editor:ai.redirect.replaceCurrent")}
                </Button>
                <Button size="small" onClick={() => void assistant.applyAiResult("insert-at-cursor")}>
                  {t("editor:ai.redirect.insertAtCursor")}
                </Button>
                <Button size="small" onClick={() => assistant.cancelAiRun()}>
                  {t("editor:ai.panel.cancel")}
                </Button>
              </div>
            </div>
          ) : (
            <div className="ai-panel__footer">
              {run.phase === "done" ? (
                <Button
                  size="small"
                  type="primary"
                  data-testid="ai-accept"
                  onClick={() => void assistant.applyAiResult()}
                >
                  {t("editor:ai.panel.accept")}
                </Button>
              ) : null}
              {run.phase === "error" ? (
                <Button size="small" onClick={() => void assistant.retryAiAction()}>
                  {t("editor:ai.panel.retry")}
                </Button>
              ) : null}
              {run.text ? (
                <Button size="small" onClick={() => void writeClipboard(run.text)}>
                  {t("editor:ai.panel.copy")}
                </Button>
              ) : null}
              <Button size="small" onClick={() => assistant.cancelAiRun()}>
                {t(streaming ? "editor:ai.panel.cancel" : "editor:ai.panel.close")}
              </Button>
            </div>
          )}
        </>
      )}
    </div>
  );
}
