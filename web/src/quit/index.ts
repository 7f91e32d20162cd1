// Quit coordination in the page, wired once per page at boot, before the
// frame mounts: the quit port's services, the quit flow as the last leave
// guard, and the native quit events with their window share. The frame lends
// its document session while it is mounted (`attachWindowSession`) and
// mounts `QuitDialogs`; without either the window still answers quit rounds
// and never lets the program end over unsaved work.
import { createElement, Fragment } from "react";
import { pageMessage } from "../base/pageMessage";
import { ackQuitExecute, ackQuitSettle, hasOtherEditorWindows } from "../bridge/commands";
import { invoke, isNativeShell, listen } from "../bridge/host";
import { nativeWindow } from "../bridge/window";
import { draftMap } from "../documents/draftMap";
import { portEditorLink } from "../documents/editorLink";
import {
  adoptDrafts,
  diskBaselines,
  diskGate,
  documentStore,
  draftMirror,
  flushMirror,
  readMirrorEntries,
  sealSession,
  suspendWrites,
} from "../documents/wiring";
import { translate } from "../i18n";
import { documentsPort } from "../ports/documents";
import { editorPort } from "../ports/editor";
import { preferencesPort } from "../ports/preferences";
import { quitPort, type WindowQuitSession } from "../ports/quit";
import { showNotice } from "../ui/actions";
import { createCloseAskController, createDirtyAskController } from "./controllers";
import { runQuitFlow, type MirrorRecord, type QuitReply } from "./flow";
import { isTextList, registerQuitListeners } from "./listeners";
import { createParticipation } from "./participation";
import { CloseAskDialog, QuitDirtyDialog } from "./QuitDialogs";
import { createQuitServices } from "./services";
import { scopedLog } from "../base/logger";
const log = scopedLog("quit");

export { runQuitFlow, assignOwners } from "./flow";
export type { QuitReply, SettleResult, ExecuteResult, QuitFlowPorts } from "./flow";

const NOTICE = {
  mirror: "app:draft-mirror-failed",
  discard: "app:discard-index-failed",
  save: "app:quit-save-result",
} as const;

const state = () => documentsPort().sessionStore.get();
const manager = () => editorPort().editorManager;
let attached: WindowQuitSession | null = null;

function mirrorIds() {
  const { documents, workset } = state();
  return {
    knownIds: new Set(documents.map((d) => d.id)),
    ownIds: new Set(workset.slots.map((s) => s.key).filter((k) => !k.startsWith("resource:"))),
  };
}

function showMirrorFailed(): void {
  showNotice(
    {
      level: "error",
      title: translate("documents:draftMirrorFailedTitle"),
      description: translate("documents:draftMirrorFailedDesc"),
      actions: [
        {
          label: translate("documents:draftMirrorRetry"),
          async run() {
            if (await draftMirror.retryDraftMirror(mirrorIds()))
              void pageMessage.success(translate("documents:draftMirrorRecovered"));
            else showMirrorFailed();
          },
        },
      ],
    },
    NOTICE.mirror,
  );
}

function nameOf(id: string): string {
  const entry = state().documents.find((d) => d.id === id);
  return entry ? documentStore.displayName(entry) : id;
}

const services = createQuitServices({
  guards: quitPort().leaveGuards,
  quitApp: async () => void (await invoke("quit_app")),
  hasOtherEditorWindows,
  hideWindow: async () => void (await nativeWindow.hide()),
  destroyWindow: async () => void (await nativeWindow.destroy()),
});

const participation = createParticipation({
  session: () => attached,
  state,
  drafts: draftMap,
  editor: {
    renderedDocId: () => manager().getRenderedDocId(),
    hasEditor: () => manager().getInstance() !== null,
    waitReady: (id) => manager().waitForDocumentReady(id),
    markdown: (id) => manager().getCurrentMarkdown(id),
    isDirty: () => manager().isEditorDirty(),
    runPersistence: (id, job) => manager().runPersistence(id, job),
    requestSave: async (id) => (await manager().requestSave(id)) === true,
  },
  flushMirror,
  suspendWrites,
  sealSession,
  baselineHash: (id) => diskBaselines.getBaselineHash(id),
  diskGate,
  store: documentStore,
  runBeforeLeaveHooks: services.runBeforeLeaveHooks,
  afterQuitCleanup: (run, options) => void services.registerAfterQuitCleanup(run, options),
  nameOf,
  notices: {
    mirrorFailed: showMirrorFailed,
    discardIndexFailed: () =>
      showNotice(
        {
          level: "error",
          title: translate("documents:discardIndexFailedTitle"),
          description: translate("documents:discardIndexFailedDesc"),
        },
        NOTICE.discard,
      ),
    saveFailed: (names) =>
      showNotice(
        {
          level: "error",
          title: translate("documents:quitDirtySaveFailedTitle"),
          description: translate("documents:quitDirtySaveFailed", { names }),
        },
        NOTICE.save,
      ),
    keptUntitled: (count) => void pageMessage.info(translate("documents:quitKeptUntitled", { count }), 8),
  },
});

export const closeAsk = createCloseAskController({
  setPreference: (action) => preferencesPort().setPreference("closeAction", action),
});
export const dirtyAsk = createDirtyAskController();

/** A native round's answer, read defensively: anything malformed counts as a window that did not succeed. */
export function readReplies(answer: unknown): QuitReply[] {
  if (answer === null || answer === undefined) return [];
  if (!Array.isArray(answer)) throw new Error("[quit] 退出协调的答复不是列表");
  return answer.map((raw) => {
    const r = (raw ?? {}) as Record<string, unknown>;
    const list = (v: unknown) => (isTextList(v) ? v : []);
    const wellFormed =
      typeof r.label === "string" && typeof r.ok === "boolean" && isTextList(r.draftIds) && isTextList(r.openIds);
    return {
      label: typeof r.label === "string" ? r.label : "",
      gone: r.gone === true,
      ok: wellFormed && r.ok === true,
      draftIds: list(r.draftIds),
      openIds: list(r.openIds),
      failedIds: list(r.failedIds),
      keptIds: list(r.keptIds),
      changed: r.changed === true,
    };
  });
}

const flowPorts = {
  settleLocal: participation.settleLocal,
  prepareRound: async () => readReplies(await invoke("app_quit_prepare")),
  readMirror: () => readMirrorEntries().catch(() => null),
  adoptDrafts(entries: MirrorRecord[]) {
    try {
      adoptDrafts(entries);
      participation.adopted(entries);
      return true;
    } catch (e) {
      log.warn("接管草稿失败:", e);
      return false;
    }
  },
  // A document of another window is not in this window's list: it is looked
  // up in the library all windows share, so it is named by its file.
  ask: async (ids: string[], heldElsewhere: ReadonlyMap<string, string>) => {
    const items = await Promise.all(
      ids.map(async (id) => {
        const entry =
          state().documents.find((d) => d.id === id) ?? (await documentStore.getDocumentMeta(id).catch(() => null));
        return {
          id,
          name: entry ? documentStore.displayName(entry) : id,
          unmaterialized: entry ? !entry.filePath : false,
          window: heldElsewhere.get(id) ?? null,
        };
      }),
    );
    return dirtyAsk.ask(items);
  },
  executeLocal: participation.executeLocal,
  executeRound: async (choice: "save" | "discard", assigns: Record<string, string[]>) =>
    readReplies(await invoke("app_quit_execute", { choice, assigns })),
  abortRound: (resolved: string[]) => void invoke("app_quit_abort", { resolved }).catch(() => undefined),
  reportOthers(failedIds: string[], silentWindows: string[]) {
    void Promise.all(
      failedIds.map(async (id) => {
        const entry =
          state().documents.find((d) => d.id === id) ?? (await documentStore.getDocumentMeta(id).catch(() => null));
        return entry ? documentStore.displayName(entry) : id;
      }),
    ).then((names) => {
      const lines = [
        ...(names.length ? [translate("documents:quitOthersSaveFailed", { names: names.join(", ") })] : []),
        ...(silentWindows.length ? [translate("documents:quitOthersSilent", { count: silentWindows.length })] : []),
      ];
      showNotice(
        { level: "error", title: translate("documents:quitDirtySaveFailedTitle"), description: lines.join("\n") },
        NOTICE.save,
      );
    });
  },
};

function QuitDialogs() {
  return createElement(Fragment, null, [
    createElement(CloseAskDialog, { key: "close", controller: closeAsk }),
    createElement(QuitDirtyDialog, { key: "dirty", controller: dirtyAsk }),
  ]);
}

function attachWindowSession(session: WindowQuitSession): () => void {
  attached = session;
  const removeHooks = [
    services.addBeforeLeaveHook(() => session.waitForDocumentActions()),
    services.addBeforeLeaveHook(async () => void (await portEditorLink.flushBeforeLeave("aside"))),
  ];
  return () => {
    for (const remove of removeHooks) remove();
    if (attached === session) attached = null;
  };
}

let started = false;

/** Installs the quit port and, inside the program, listens for the native quit events. Once per page. */
export function startQuitCoordination(): Promise<void> {
  if (started) return Promise.resolve();
  started = true;
  quitPort.install({
    ...quitPort(),
    requestQuit: services.requestQuit,
    addBeforeLeaveHook: services.addBeforeLeaveHook,
    runBeforeLeaveHooks: services.runBeforeLeaveHooks,
    registerAfterQuitCleanup: services.registerAfterQuitCleanup,
    setCloseChoiceProvider: services.setCloseChoiceProvider,
    setOtherWindowsCloseHandler: services.setOtherWindowsCloseHandler,
    attachWindowSession,
    QuitDialogs,
  });
  services.setCloseChoiceProvider(() => closeAsk.request(preferencesPort().getPreference("closeAction")));
  services.setOtherWindowsCloseHandler(async () => {
    const ok = await flushMirror();
    if (!ok) showMirrorFailed();
    return ok;
  });
  // The quit flow decides only for a quit or a close: a page refresh consults
  // the same guards, but it keeps the drafts through the mirror and must not
  // ask about them.
  quitPort().leaveGuards.addGuard(async () => (await runQuitFlow(flowPorts)) === "proceed", {
    last: true,
    active: services.isBusy,
  });
  if (!isNativeShell()) return Promise.resolve();
  return registerQuitListeners({
    listen,
    requestQuit: () => services.requestQuit(),
    handleCloseRequest: services.handleCloseRequest,
    settleLocal: participation.settleLocal,
    executeLocal: participation.executeLocal,
    abort: (resolved) => {
      participation.abort(resolved);
      void services.roundEnded();
    },
    ackSettle: ackQuitSettle,
    ackExecute: ackQuitExecute,
  }).catch((e) => log.warn("退出协调监听未能登记:", e));
}
