// The outside-change question for the document it names.
import { Button, Modal } from "antd";
import { useSyncExternalStore } from "react";
import type { DiskAlertStore } from "./diskAlertStore";
import { documentText } from "./texts";

export interface DiskAlertDialogProps {
  store: DiskAlertStore;
  /** The path shown in the unreachable text. */
  pathOf(id: string): string;
}

export function DiskAlertDialog({ store, pathOf }: DiskAlertDialogProps) {
  const alert = useSyncExternalStore(store.subscribe, store.snapshot, store.snapshot);
  if (!alert) return null;
  if (alert.reason === "diverged") {
    return (
      <Modal
        open
        title={documentText("documents:externalChanged")}
        onCancel={() => void store.keepMine()}
        footer={[
          <Button key="keep" onClick={() => void store.keepMine()}>
            {documentText("documents:keepMine")}
          </Button>,
          <Button key="saveAs" onClick={() => void store.saveAs()}>
            {documentText("documents:saveAsNew")}
          </Button>,
          <Button key="reload" type="primary" onClick={() => void store.reload()}>
            {documentText("documents:reloadExternal")}
          </Button>,
        ]}
      >
        {documentText("documents:externalChangedDesc")}
      </Modal>
    );
  }
  return (
    <Modal
      open
      title={documentText("documents:diskUnreachable")}
      onCancel={store.dismiss}
      footer={[
        <Button key="cancel" onClick={store.dismiss}>
          {documentText("common:cancel")}
        </Button>,
        <Button key="saveAs" onClick={() => void store.saveAs()}>
          {documentText("documents:saveAsNew")}
        </Button>,
        <Button key="create" type="primary" danger onClick={() => void store.createHere()}>
          {documentText("documents:createHere")}
        </Button>,
      ]}
    >
      {documentText("documents:diskUnreachableDesc", { path: pathOf(alert.docId) })}
    </Modal>
  );
}
