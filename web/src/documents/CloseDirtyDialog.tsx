// The question asked before tabs with unsaved changes close: save them,
// close without saving, or keep them open.
import { Alert, Button, Modal } from "antd";
import { useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import type { TabCloseController } from "./tabClose";

export function CloseDirtyDialog({ controller }: { controller: TabCloseController }) {
  const { t } = useTranslation();
  const state = useSyncExternalStore(controller.dialog.subscribe, controller.dialog.get, controller.dialog.get);
  if (!state) return null;
  const batch = state.kind === "batch";
  const unmaterialized = batch ? state.unmaterializedCount : state.unmaterialized ? 1 : 0;
  return (
    <Modal
      open
      maskClosable={false}
      title={batch ? t("documents:tabCloseBatchTitle", { count: state.closingCount }) : t("documents:closeDirtyTitle")}
      onCancel={() => void controller.answer("cancel")}
      footer={[
        <Button key="cancel" onClick={() => void controller.answer("cancel")}>
          {t("common:cancel")}
        </Button>,
        <Button key="discard" danger onClick={() => void controller.answer("discard")}>
          {t("documents:closeDirtyDontSave")}
        </Button>,
        <Button key="save" type="primary" onClick={() => void controller.answer("save")}>
          {t("documents:closeDirtySave")}
        </Button>,
      ]}
    >
      {batch ? (
        <>
          <p>{t("documents:tabCloseBatchDesc", { count: state.ids.length })}</p>
          <ul>
            {state.names.map((name, i) => (
              <li key={state.ids[i]}>{name}</li>
            ))}
          </ul>
        </>
      ) : (
        <p>{t("documents:closeDirtyDesc", { title: state.name })}</p>
      )}
      {unmaterialized > 0 ? (
        <Alert
          type="warning"
          showIcon
          title={
            batch
              ? t("documents:tabCloseBatchUnmaterializedWarning", { count: unmaterialized })
              : t("documents:closeDirtyUnmaterializedWarning")
          }
        />
      ) : null}
    </Modal>
  );
}
