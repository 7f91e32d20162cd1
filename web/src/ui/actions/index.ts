// The window's one action runner and notice history.
import { pageNotification } from "../../base/pageMessage";
import { translate } from "../../i18n";
import { createActionRunner, NOTICE_KEY_REVEAL } from "./actionRunner";
import { createNoticeCenter } from "./noticeCenter";
import type { NoticeAction } from "./noticeCenter";
import { mediaPort } from "../../ports/media";

export * from "./actionRunner";
export * from "./noticeCenter";

export const noticeCenter = createNoticeCenter();

export const actionRunner = createActionRunner({
  notifications: () => pageNotification,
  translate: (key, values) => translate(key, values),
  center: noticeCenter,
});

export const runExclusive = actionRunner.runExclusive;
export const showNotice = actionRunner.showNotice;
export const requestCancel = actionRunner.requestCancel;

function folderAction(path: string, run: (path: string) => Promise<boolean>): NoticeAction {
  return {
    label: translate("common:action.openFolder"),
    async run() {
      if (!(await run(path)))
        showNotice(
          { level: "warning", title: translate("common:action.openFolderFailed", { path }) },
          NOTICE_KEY_REVEAL,
        );
    },
  };
}

export function openFolderAction(path: string): NoticeAction {
  return folderAction(path, (p) => mediaPort().shellRevealInFolder(p));
}

export function openWithSystemAction(path: string): NoticeAction {
  return folderAction(path, (p) => mediaPort().shellOpenWithSystem(p));
}
