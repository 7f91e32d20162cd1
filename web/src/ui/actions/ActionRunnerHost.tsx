// Mounted once in the page root: refuses leaving the window while a
// disk-writing action runs, and draws the modal mask of masked actions.
import { Button, Flex, Modal } from "antd";
import { useEffect, useSyncExternalStore } from "react";
import { translate } from "../../i18n";
import { quitPort } from "../../ports/quit";
import { Z_INDEX_ACTION_MASK } from "../overlays/zIndex";
import { actionRunner, NOTICE_KEY_LEAVE_BLOCKED, ProgressBar, requestCancel, showNotice } from "./index";

export function ActionRunnerHost() {
  const state = useSyncExternalStore(actionRunner.subscribe, actionRunner.getState, actionRunner.getState);

  useEffect(
    () =>
      quitPort().leaveGuards.addGuard(
        () => {
          showNotice(
            {
              level: "error",
              title: translate("common:action.leaveBlockedTitle"),
              description: translate("common:action.leaveBlockedDesc", { label: actionRunner.getState().label }),
            },
            NOTICE_KEY_LEAVE_BLOCKED,
          );
          return false;
        },
        { active: () => actionRunner.getState().running && actionRunner.getState().writesToDisk },
      ),
    [],
  );

  if (!state.running || !state.mask) return null;
  const progress = state.progress;
  return (
    <Modal
      open
      centered
      closable={false}
      keyboard={false}
      maskClosable={false}
      zIndex={Z_INDEX_ACTION_MASK}
      footer={
        state.cancellable ? (
          <Button disabled={state.cancelRequested} onClick={() => requestCancel()}>
            {state.cancelRequested ? translate("common:action.cancelling") : translate("common:cancel")}
          </Button>
        ) : null
      }
    >
      <Flex vertical gap={8}>
        <div>{progress?.label ?? state.label}</div>
        {progress && progress.total > 0 ? <ProgressBar progress={progress} secondary /> : null}
      </Flex>
    </Modal>
  );
}
