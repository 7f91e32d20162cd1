// The documents whose text points at a workspace entry, from "find
// references" or Shift+F12.
import { List, Modal } from "antd";
import { useTranslation } from "react-i18next";
import { fileNameOf, folderOf } from "../../ui/paths";
import type { ReferencePlan } from "../references";

export type ReferrersOutcome = { kind: "reading" } | { kind: "unanswered" } | { kind: "answered"; plan: ReferencePlan };

export interface ReferrersState {
  target: { path: string; label: string; isDir: boolean };
  outcome: ReferrersOutcome;
}

export function ReferrersDialog({
  state,
  onClose,
  onOpen,
}: {
  state: ReferrersState | null;
  onClose(): void;
  onOpen(path: string): void;
}) {
  const { t } = useTranslation("shell");
  const outcome = state?.outcome;
  let body: React.ReactNode = null;
  if (outcome?.kind === "reading") body = t("workspace.referrers.reading");
  else if (outcome?.kind === "unanswered") body = t("workspace.referrers.unanswered");
  else if (outcome?.kind === "answered") {
    const { plan } = outcome;
    const refs = plan.hits.reduce((n, h) => n + h.count, 0);
    body =
      plan.hits.length === 0 ? (
        t("workspace.referrers.none")
      ) : (
        <>
          <div>{t("workspace.referrers.summary", { docs: plan.hits.length, refs })}</div>
          <List
            size="small"
            dataSource={plan.hits}
            renderItem={(hit) => (
              <List.Item className="ws-referrer" onClick={() => onOpen(hit.path)}>
                <span className="ws-referrer__name">{fileNameOf(hit.path)}</span>
                <span className="ws-referrer__folder">{folderOf(hit.path)}</span>
                <span>{t("workspace.referrers.count", { refs: hit.count })}</span>
              </List.Item>
            )}
          />
        </>
      );
    if (plan.truncated || plan.unreadable.length > 0) {
      body = (
        <>
          {body}
          {plan.truncated ? <div className="ws-note">{t("workspace.refFix.truncated")}</div> : null}
          {plan.unreadable.length > 0 ? (
            <div className="ws-note">{t("workspace.refFix.unreadable", { count: plan.unreadable.length })}</div>
          ) : null}
        </>
      );
    }
  }
  return (
    <Modal
      open={state !== null}
      width={520}
      title={state ? t("workspace.referrers.title", { name: state.target.label }) : ""}
      footer={null}
      onCancel={onClose}
      destroyOnHidden
    >
      {body}
    </Modal>
  );
}
