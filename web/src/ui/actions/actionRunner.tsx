// Long user actions, one at a time per window, with a progress notification
// (or a modal mask), cancel requests and a closing notice kept in the history.
import { Button, Progress } from "antd";
import type { ReactNode } from "react";
import type { NotificationInstance } from "antd/es/notification/interface";
import { createNoticeCenter, isSticky, type Notice, type NoticeCenter } from "./noticeCenter";
import { scopedLog } from "../../base/logger";
import { afterPaint } from "../../base/paint";
const log = scopedLog("action");

export interface ActionProgress {
  done: number;
  total: number;
  label?: string;
}

export interface ActionOptions {
  label: string;
  mask?: boolean;
  cancellable?: boolean;
  writesToDisk?: boolean;
  onThrow(error: unknown): Notice;
}

export interface ActionContext {
  isCancelled(): boolean;
  setProgress(progress: ActionProgress | null): void;
}

export interface ActionResult {
  status: "done" | "failed" | "cancelled";
  notice?: Notice;
}

export interface ActionState {
  running: boolean;
  label: string;
  mask: boolean;
  notifyProgress: boolean;
  cancellable: boolean;
  cancelRequested: boolean;
  writesToDisk: boolean;
  progress: ActionProgress | null;
}

export const IDLE_ACTION_STATE: ActionState = Object.freeze({
  running: false,
  label: "",
  mask: false,
  notifyProgress: false,
  cancellable: false,
  cancelRequested: false,
  writesToDisk: false,
  progress: null,
});

export const NOTICE_KEY_ACTION = "shared:action";
export const NOTICE_KEY_REFUSED = "shared:action:refused";
export const NOTICE_KEY_REVEAL = "shared:action:reveal";
export const NOTICE_KEY_LEAVE_BLOCKED = "shared:action-leave-blocked";

const REVEAL_DELAY_MS = 300;
/** The longest an action waits for the window to paint its progress (no frame comes while it is hidden). */
const PAINT_CAP_MS = 250;

export type Notifications = Pick<NotificationInstance, "open" | "destroy">;
export type Translate = (key: string, values?: Record<string, unknown>) => string;

export interface ActionRunnerDeps {
  notifications: () => Notifications;
  translate: Translate;
  center?: NoticeCenter;
  waitForPaint?: () => Promise<void>;
}

export function progressPercent(progress: ActionProgress): number {
  return Math.round((progress.done / progress.total) * 100);
}

export function ProgressBar({
  progress,
  secondary = false,
}: {
  progress: ActionProgress;
  secondary?: boolean;
}): ReactNode {
  return (
    <div>
      <Progress
        percent={progressPercent(progress)}
        showInfo={false}
        classNames={{ track: "action-progress-stripes" }}
      />
      <div style={{ fontSize: 12, ...(secondary ? { color: "var(--color-text-secondary)" } : null) }}>
        {progress.done} / {progress.total}
      </div>
    </div>
  );
}

export function createActionRunner(deps: ActionRunnerDeps) {
  const center = deps.center ?? createNoticeCenter();
  const paint = deps.waitForPaint ?? (() => afterPaint(PAINT_CAP_MS));
  const t = deps.translate;
  let state: ActionState = IDLE_ACTION_STATE;
  let pendingReveal: (() => void) | null = null;
  const listeners = new Set<() => void>();

  const publish = (next: ActionState) => {
    state = next;
    for (const listener of [...listeners]) listener();
  };

  function showNotice(notice: Notice, key: string = NOTICE_KEY_ACTION): void {
    center.add(notice);
    const sticky = isSticky(notice);
    deps.notifications().open({
      key,
      type: notice.level,
      placement: "bottomRight",
      title: notice.title,
      description: notice.description ?? undefined,
      duration: sticky ? 0 : 3,
      actions: notice.actions?.length ? (
        <span>
          {notice.actions.map((action, i) => (
            <Button key={i} type="link" size="small" onClick={() => void action.run()}>
              {action.label}
            </Button>
          ))}
        </span>
      ) : undefined,
    });
  }

  function drawProgressNotification(): void {
    const s = state;
    const title = s.progress?.label ?? s.label;
    deps.notifications().open({
      key: NOTICE_KEY_ACTION,
      type: "info",
      placement: "bottomRight",
      duration: 0,
      title,
      description: s.progress && s.progress.total > 0 ? <ProgressBar progress={s.progress} /> : undefined,
      actions: s.cancellable ? (
        <Button
          size="small"
          type="link"
          onClick={() => {
            requestCancel();
            if (state.running && state.notifyProgress) drawProgressNotification();
          }}
        >
          {s.cancelRequested ? t("common:action.cancelling") : t("common:cancel")}
        </Button>
      ) : undefined,
    });
  }

  function requestCancel(): boolean {
    if (!state.running || !state.cancellable) return false;
    if (!state.cancelRequested) publish({ ...state, cancelRequested: true });
    return true;
  }

  async function runExclusive(
    options: ActionOptions,
    body: (ctx: ActionContext) => Promise<ActionResult>,
  ): Promise<ActionResult | "refused"> {
    if (state.running) {
      pendingReveal?.();
      showNotice({ level: "info", title: t("common:action.stillRunning", { label: state.label }) }, NOTICE_KEY_REFUSED);
      return "refused";
    }
    const token = {};
    let running: object | null = token;
    const mask = options.mask === true;
    publish({
      running: true,
      label: options.label,
      mask,
      cancellable: options.cancellable === true,
      writesToDisk: options.writesToDisk === true,
      notifyProgress: false,
      cancelRequested: false,
      progress: null,
    });
    const reveal = () => {
      if (running !== token || mask || !state.running) return;
      if (!state.notifyProgress) publish({ ...state, notifyProgress: true });
      drawProgressNotification();
    };
    pendingReveal = reveal;
    const timer = mask ? null : setTimeout(reveal, REVEAL_DELAY_MS);

    let result: ActionResult;
    try {
      if (mask) await paint();
      result = await body({
        isCancelled: () => running === token && state.cancelRequested,
        setProgress: (progress) => {
          if (running !== token) return;
          publish({ ...state, progress });
          if (state.notifyProgress) drawProgressNotification();
        },
      });
    } catch (error) {
      log.error("「" + options.label + "」抛出：", error);
      let notice: Notice;
      try {
        notice = options.onThrow(error);
      } catch (noticeError) {
        // The caller's notice builder failed too; the user still learns which action failed.
        log.error("「" + options.label + "」的 onThrow 抛出：", noticeError);
        notice = { level: "error", title: options.label };
      }
      result = { status: "failed", notice };
    } finally {
      // Whatever happened above, the window must not stay busy.
      if (timer !== null) clearTimeout(timer);
      if (pendingReveal === reveal) pendingReveal = null;
      running = null;
      publish(IDLE_ACTION_STATE);
    }
    try {
      if (result.notice) showNotice(result.notice, NOTICE_KEY_ACTION);
      else deps.notifications().destroy(NOTICE_KEY_ACTION);
    } catch (e) {
      log.error("「" + options.label + "」的结束通知显示失败：", e);
    }
    return result;
  }

  return {
    runExclusive,
    showNotice,
    requestCancel,
    getState: () => state,
    subscribe(listener: () => void) {
      const entry = () => listener();
      listeners.add(entry);
      return () => listeners.delete(entry);
    },
    center,
  };
}

export type ActionRunner = ReturnType<typeof createActionRunner>;
