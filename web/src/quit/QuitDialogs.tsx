// The close-ask and quit-unsaved dialogs, mounted once by the window's frame.
// Both are modal; the mask does not close them; their close control and
// Escape count as the first button (cancel). They open without an animation:
// this engine can hold a page's animation at its first frame (a dialog was
// seen held at a fifth of its size and transparent), and while the quit
// dialog was opening that way a click on its buttons was not taken.
import { Alert, Button, Modal, Switch } from "antd";
import { useEffect, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import type { CloseAskController, DirtyAskController } from "./controllers";

const warningStyle = { marginTop: 12 };
const listStyle = { paddingLeft: 20 };

export function CloseAskDialog({ controller }: { controller: CloseAskController }) {
  const { t } = useTranslation();
  const state = useSyncExternalStore(controller.state.subscribe, controller.state.get, controller.state.get);
  useEffect(() => controller.attachView(), [controller]);
  if (!state.open) return null;
  return (
    <Modal
      open
      maskClosable={false}
      transitionName=""
      maskTransitionName=""
      title={t("layout:closeAsk.title")}
      onCancel={() => controller.answer("cancel")}
      footer={[
        <Button key="cancel" onClick={() => controller.answer("cancel")}>
          {t("common:cancel")}
        </Button>,
        <Button key="tray" onClick={() => controller.answer("minimize")}>
          {t("layout:closeAsk.tray")}
        </Button>,
        <Button key="quit" type="primary" data-testid="close-ask-quit" onClick={() => controller.answer("quit")}>
          {t("layout:closeAsk.quit")}
        </Button>,
      ]}
    >
      <p>{t("layout:closeAsk.desc")}</p>
      <label>
        <Switch size="small" checked={state.remember} onChange={(on) => controller.setRemember(on)} />{" "}
        {t("layout:closeAsk.remember")}
      </label>
    </Modal>
  );
}

export function QuitDirtyDialog({ controller }: { controller: DirtyAskController }) {
  const { t } = useTranslation();
  const items = useSyncExternalStore(controller.state.subscribe, controller.state.get, controller.state.get);
  useEffect(() => controller.attachView(), [controller]);
  if (!items) return null;
  const neverSaved = items.filter((i) => i.unmaterialized).length;
  return (
    <Modal
      open
      maskClosable={false}
      transitionName=""
      maskTransitionName=""
      title={t("documents:quitDirtyTitle", { count: items.length })}
      onCancel={() => controller.answer("cancel")}
      footer={[
        <Button key="cancel" onClick={() => controller.answer("cancel")}>
          {t("common:cancel")}
        </Button>,
        <Button key="discard" danger data-testid="quit-discard" onClick={() => controller.answer("discard")}>
          {t("documents:quitDirtyDiscard")}
        </Button>,
        <Button key="save" type="primary" data-testid="quit-save-all" onClick={() => controller.answer("save")}>
          {t("documents:quitDirtySaveAll")}
        </Button>,
      ]}
    >
      <p>{t("documents:quitDirtyDesc")}</p>
      <ul style={listStyle} data-testid="quit-dirty-list">
        {items.map((item) => (
          <li key={item.id}>
            {item.name}
            {item.unmaterialized ? t("documents:quitNeverSaved") : null}
            {item.window ? t("documents:quitInOtherWindow") : null}
          </li>
        ))}
      </ul>
      {neverSaved > 0 ? (
        <Alert
          type="warning"
          style={warningStyle}
          title={t("documents:quitDirtyDiscardWarning", { count: neverSaved })}
        />
      ) : null}
    </Modal>
  );
}
