// The composition root of an editor window: it lays out the top bar, the
// left column, the editor area, the right column and the status bar; keeps
// the little window-wide state no feature owns; follows the native window
// events; and installs the ports through which lower modules reach files
// and documents. The rules live in the modules beside it.
import { App as AntdApp, FloatButton, Layout } from "antd";
import {
  memo,
  Suspense,
  useCallback,
  useDeferredValue,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type ComponentType,
  type RefObject,
} from "react";
import { useTranslation } from "react-i18next";
import { lazyWithPreload } from "../../base/lazy";
import { isNativeShell } from "../../bridge/host";
import { markLatest } from "../../base/milestones";
import { pageMessage } from "../../base/pageMessage";
import { translate } from "../../i18n";
import { CloseDirtyDialog } from "../../documents/CloseDirtyDialog";
import { DiskAlertDialog } from "../../documents/DiskAlertDialog";
import { portEditorLink } from "../../documents/editorLink";
import { documentsPort, type DocumentEntry, type DocumentSessionApi } from "../../ports/documents";
import { editorPort } from "../../ports/editor";
import { exportPublishPort } from "../../ports/exportPublish";
import { WELCOME_GUIDE } from "../../ports/identity";
import { mediaPort } from "../../ports/media";
import { menuActionsPort } from "../../ports/menuActions";
import { preferencesPort, type ThemeFloatButtonsProps } from "../../ports/preferences";
import { quitPort } from "../../ports/quit";
import { workspacePort, type WorkspaceTabActions } from "../../ports/workspace";
import { NOTICE_KEY_REVEAL, showNotice } from "../../ui/actions";
import { activeLightFrame } from "../boot/lightFrame";
import { setOpenFileInboxSink } from "../boot/openFileInbox";
import { SiderEdgeToggle } from "../../ui/chrome/SiderEdgeToggle";
import { SiderTabs } from "../../ui/chrome/SiderTabs";
import { WaitingBlock, WaitingNote } from "../../ui/chrome/Waiting";
import { DialogHost } from "../../ui/dialogs/DialogHost";
import { DialogPreloader } from "../dialogs/builtins";
import { getSiderPanels, subscribeSiderPanels } from "../../ui/dialogs/registries";
import { openAbout, openSettings } from "../../ui/dialogs/stores";
import { overlayStack, setEscapeFallback } from "../../ui/overlays/overlayStack";
import { isDesktopRealFileMode, isFeatureEnabled } from "../../ui/platform/featurePolicy";
import { fullscreen, useFullscreen, useFullscreenFollow } from "../../ui/platform/fullscreen";
import { reloadPage } from "../../ui/platform/reload";
import { setWindowTheme, setWindowTitle } from "../../ui/platform/windowAppearance";
import { fileNameOf } from "../../ui/paths";
import type { EditorSiderProps } from "./EditorSider";
import { EditorStage } from "./EditorStage";
import { useDocumentViews } from "./documentViews";
import { followContentResize, headerHeightRef } from "./frameSizes";
import { startSharedState, useFramePorts } from "./framePorts";
import { useLayoutState } from "./layoutState";
import { deriveMainViewStage, resourcePathOfKey, stageFlags, toggleSourceView, windowTitle } from "./mainStage";
import { createImageStageStore, createOpenMediaStore } from "./mediaStores";
import { MediaWindows } from "./MediaWindows";
import { listenInOrder } from "./nativeEvents";
import {
  collapsesAtBreakpoint,
  effectiveRightTab,
  groupOfTab,
  groupTabs,
  isRightPanelShown,
  RIGHT_SIDER_WIDTH,
  SIDER_WIDTH,
  type ActivityGroupId,
  type LeftTab,
} from "./panelState";
import { createPageRefresh, flushOrNotify, type DraftMirrorDeps } from "./pageRefresh";
import { PopupScope } from "./PopupScope";
import { useResizableSider } from "./resizableSider";
import { createResourceActions } from "./resourceTabs";
import { StatusBar } from "./StatusBar";
import { ActivityBar } from "./ActivityBar";
import { FrameHeader } from "./SiteHeader";
import { useAppMenu, type MenuServices } from "./appMenu";
import { createMenuActions, replaceEditorText } from "./menuActions";
import {
  createRevealRequests,
  followActivation,
  groupActivationTab,
  revealDocument,
  revealResource,
  type WorkspaceView,
} from "./revealActions";
import { leftPanelItems } from "./leftPanel";
import { RecoveredDrafts } from "./RecoveredDrafts";
import {
  diskAlerts,
  dismissRecoveredDrafts,
  offerRecoveredDrafts,
  recoveredDrafts,
  restoreRecoveredDraft,
  tabClose,
  windowSession,
} from "./windowDocuments";
import {
  escapeRestoresDockedMedia,
  installContextMenuGuard,
  installFileDropGuard,
  installWindowKeys,
  isEditableFocus,
  isModalOpen,
} from "./windowGuards";
import { useStableHandlers } from "./stableHandlers";
import { frameText } from "./texts";
import "./frame.css";

const EditorSiderLazy = lazyWithPreload<EditorSiderProps>(() =>
  import("./EditorSider").then((m) => ({ default: m.EditorSider })),
);

/** The stores live for the life of the page. */
const imageStage = createImageStageStore();
const openMedia = createOpenMediaStore();
const revealRequests = createRevealRequests();

/** The editing commands of the menu, the toolbar and the editor's context menu, over the ports current at each call. */
const menuActions = createMenuActions({
  manager: () => editorPort().editorManager,
  editor: editorPort,
  media: mediaPort,
  exports: exportPublishPort,
  readClipboard: () => navigator.clipboard.readText(),
  text: (key, vars) => frameText(translate, key, vars),
});

const menuServices: MenuServices = {
  actions: menuActions,
  openSettings: () => openSettings(),
  openAbout,
  openThemeDesigner: () => preferencesPort().openThemeDesigner(),
  toggleWritingAidFlag: (flag) => preferencesPort().toggleWritingAidFlag(flag),
};

const workspaceView: WorkspaceView = {
  isOpen() {
    const { lease, roots } = workspacePort().WorkspaceStore.get();
    return lease !== null && roots.length > 0;
  },
  isInTree: (path) => workspacePort().isInWorkspaceTree(path),
  rootOf: (path) => workspacePort().findWorkspaceRoot(path),
};

/** Inserts a workspace entry as a reference at the editor's cursor, or says why it cannot. */
async function insertEntry(path: string): Promise<void> {
  const outcome = await menuActions.insertPathReference(path);
  if (outcome === "inserted") return;
  const title = translate(
    outcome === "frontmatter" ? "shell:workspace.insertFrontmatter" : "shell:workspace.insertNoDoc",
  );
  showNotice({ level: "warning", title }, NOTICE_KEY_REVEAL);
}

const DRAFT_MIRROR_NOTICE = "app:draft-mirror-failed";

function draftMirrorDeps(ids: () => { knownIds: ReadonlySet<string>; ownIds: ReadonlySet<string> }): DraftMirrorDeps {
  return {
    flush: () => documentsPort().flushMirror(),
    recover: () => documentsPort().retryDraftMirror(ids()),
    recovered: () => void pageMessage.success(translate("documents:draftMirrorRecovered")),
    notify(retry) {
      showNotice(
        {
          level: "error",
          title: translate("documents:draftMirrorFailedTitle"),
          description: translate("documents:draftMirrorFailedDesc"),
          actions: retry ? [{ label: translate("documents:draftMirrorRetry"), run: retry }] : undefined,
        },
        DRAFT_MIRROR_NOTICE,
      );
    },
  };
}

function useObservable<T>(store: { get(): T; subscribe(l: () => void): () => void }): T {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}

// The frame's parts, memoised: a change of the session or of the layout
// renders again only the parts whose props it changes. Components behind
// ports come in as props, so that one installed later still shows.
const Header = memo(FrameHeader);
const Activity = memo(ActivityBar);
const Status = memo(StatusBar);
// Follows the recovered drafts itself: their offer, once the session has
// loaded, renders only this notice, not the frame.
const Drafts = memo(function Drafts() {
  const drafts = useObservable(recoveredDrafts);
  return <RecoveredDrafts drafts={drafts} onRestore={restoreDraft} onDismiss={dismissRecoveredDrafts} />;
});
const Dialogs = memo(function Dialogs() {
  return (
    <>
      <DialogPreloader />
      <DialogHost />
    </>
  );
});

const ThemeButtons = memo(function ThemeButtons({
  Buttons,
  ...props
}: ThemeFloatButtonsProps & { Buttons: ComponentType<ThemeFloatButtonsProps> }) {
  return <Buttons {...props} />;
});

const BackTop = memo(function BackTop({ shifted }: { shifted: boolean }) {
  const { t } = useTranslation();
  return (
    <FloatButton.BackTop
      tooltip={{ title: t("layout:backToTop"), placement: "left" }}
      visibilityHeight={300}
      style={{ insetInlineEnd: shifted ? 384 : 24 }}
    />
  );
});

interface OverlayProps {
  DrawerHost: ComponentType | null;
  QuickOpen: ComponentType<{ onOpenFile(path: string): void }> | null;
  QuitDialogs: ComponentType | null;
  onOpenFile(path: string): void;
  pathOf(id: string): string;
}

/** The drawers, dialogs and windows over the frame. */
const Overlays = memo(function Overlays({ DrawerHost, QuickOpen, QuitDialogs, onOpenFile, pathOf }: OverlayProps) {
  return (
    <>
      {DrawerHost ? <DrawerHost /> : null}
      {QuickOpen ? <QuickOpen onOpenFile={onOpenFile} /> : null}
      <MediaWindows store={openMedia} />
      <DiskAlertDialog store={diskAlerts} pathOf={pathOf} />
      <CloseDirtyDialog controller={tabClose} />
      {QuitDialogs ? <QuitDialogs /> : null}
    </>
  );
});

const preloadRightSider = () => void EditorSiderLazy.preload().catch(() => undefined);
const restoreMedia = (id: string) => openMedia.restore(id);
const closeMedia = (id: string) => openMedia.close(id);
const saveShown = () => void menuActions.runSave();
const restoreDraft = (id: string) => void restoreRecoveredDraft(id);

export function AppShell({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  useFramePorts();
  const liveSession = documentsPort().useDocumentSession(bootOpenPaths);
  // Under the stored copy of the frame nothing of the frame is seen yet: a
  // change of the session there (its load, the hand-over of the first
  // document) renders in slices, so that keys typed into the copy are taken
  // and shown between them; the frame's render of a handed document was one
  // task of 120-200 ms. Once the copy has gone, every change renders at once.
  // Only the session under the copy is deferred: a deferred value that
  // follows the session after the copy has gone would render the whole frame
  // once more after each change (a hand-over's among them), at a low
  // priority that the load's tasks keep putting off and restarting.
  const underCopy = activeLightFrame() !== null;
  const deferredSession = useDeferredValue(underCopy ? liveSession : null);
  const session = underCopy ? (deferredSession ?? liveSession) : liveSession;
  // Handlers act on the session as it is, not as last rendered.
  const sessionRef = useRef(liveSession);
  sessionRef.current = liveSession;
  // After the session hook's own effect has started the session.
  useEffect(() => offerRecoveredDrafts(), []);
  // Paths handed to the window open one after another as permanent tabs, held
  // until the session has loaded; a newer list stops an older one.
  useEffect(() => {
    if (!isDesktopRealFileMode()) return;
    setOpenFileInboxSink((paths) => void windowSession.openPaths(paths));
    return () => setOpenFileInboxSink(null);
  }, []);
  // The store's changes render this component at once, whatever their
  // priority; under the copy the frame below renders only when the deferred
  // session moves, not in the same task as each change.
  return <Frame session={session} sessionRef={sessionRef} />;
}

interface FrameProps {
  /** The session as the frame shows it (deferred under the stored copy). */
  session: DocumentSessionApi;
  /** The session as it is now. */
  sessionRef: RefObject<DocumentSessionApi>;
}

const Frame = memo(function Frame({ session, sessionRef }: FrameProps) {
  const { t } = useTranslation();
  const { modal } = AntdApp.useApp();
  const layout = useLayoutState();
  const { visibility } = layout;
  const docs = documentsPort();
  const { isDark, toggleTheme } = preferencesPort().useUiTheme();
  const mainViewStore = preferencesPort().MainViewStore;
  const mainView = useObservable(mainViewStore);
  const { isFullscreen, toggleFullscreen, enterFullscreen, exitFullscreen } = useFullscreen();
  useFullscreenFollow(layout.zenMode && layout.zenPreferences.fullscreen === true, enterFullscreen, exitFullscreen);
  useObservable(imageStage);
  const mediaEntries = useObservable(openMedia);
  useSyncExternalStore(subscribeSiderPanels, getSiderPanels, getSiderPanels);

  const [sourceViewDocId, setSourceViewDocId] = useState<string | null>(null);
  const layoutRef = useRef(layout);
  layoutRef.current = layout;

  useEffect(() => menuActionsPort.install(menuActions), []);

  const activeKey = session.workset.activeKey;
  const activeResourcePath = resourcePathOfKey(activeKey);
  const activeDoc: DocumentEntry | null = session.activeDocId
    ? (session.documents.find((d) => d.id === session.activeDocId) ?? null)
    : null;
  const activeName =
    activeResourcePath !== null ? fileNameOf(activeResourcePath) : activeDoc ? docs.displayNameOf(activeDoc) : "";
  const activeFilePath = isDesktopRealFileMode() && activeResourcePath === null ? (activeDoc?.filePath ?? null) : null;

  const stage = deriveMainViewStage({
    activeKey,
    activeDocId: activeResourcePath === null ? session.activeDocId : null,
    activeContentLoaded: session.isLoaded,
    isLoaded: session.isLoaded,
    initError: session.initError,
    hasDocuments: session.documents.length > 0,
    sourceViewDocId,
    imageEntry: (path) => imageStage.entry(path),
  });
  const flags = stageFlags(stage);
  const rightShown = isRightPanelShown(mainView, visibility);

  const mirrorIds = () => ({
    knownIds: new Set(sessionRef.current.documents.map((d) => d.id)),
    ownIds: new Set(sessionRef.current.workset.slots.map((s) => s.key).filter((k) => resourcePathOfKey(k) === null)),
  });
  const refresh = useMemo(
    () =>
      createPageRefresh(() => ({
        mayLeave: () => quitPort().leaveGuards.consult(),
        runBeforeLeaveHooks: async () => {
          await quitPort().runBeforeLeaveHooks();
          // The shown document's last change goes to its file or its draft.
          await portEditorLink.flushBeforeLeave("aside");
        },
        flushOrNotify: () => flushOrNotify(draftMirrorDeps(mirrorIds), false),
        reload: reloadPage,
      })),
    [],
  );

  const resources = useMemo(
    () =>
      createResourceActions(() => ({
        session: sessionRef.current,
        images: imageStage,
        media: openMedia,
        setWorkset: (next) => sessionRef.current.setWorkset(next),
        openTab: (ws, key, preview) => documentsPort().openTab(ws, key, preview),
        replaceTabKey: (ws, from, to) => documentsPort().replaceTabKey(ws, from, to),
        activation: () => {
          const sequence = sessionRef.current.activationSequence;
          const seq = sequence.next();
          return { isCurrent: () => sequence.isCurrent(seq) };
        },
        roots: () => workspacePort().WorkspaceStore.get().roots,
        kindOf: (path) => editorPort().fileKindOf(path),
        mainView: preferencesPort().MainViewStore,
        rename: (path, name) => workspacePort().renameWorkspaceResource(path, name),
        warnRenameEmpty: () => void pageMessage.warning(translate("shell:workspace.media.resourceRenameEmpty")),
      })),
    [],
  );

  const sider = useResizableSider({
    defaultWidth: layout.siderWidth,
    minWidth: SIDER_WIDTH.min,
    maxWidth: SIDER_WIDTH.max,
    edge: "left",
    onResizeEnd: layout.setSiderWidth,
  });

  // The tab strip's height is known before the frame is painted. Until the
  // session has loaded the root keeps the height it has (none on a first
  // start, the last frame's under the stored copy of it): a new value on the
  // root makes the engine style the whole page again, and writing none then
  // the strip's once the tabs come did so twice under the copy.
  const tabsShown =
    mainView === "editor" && visibility.tabBar && stage.kind !== "initError" && session.workset.slots.length > 0;
  useLayoutEffect(() => {
    if (session.isLoaded) document.documentElement.style.setProperty("--editor-tabs-h", tabsShown ? "36px" : "0px");
  }, [tabsShown, session.isLoaded]);

  const keyActions = useRef({ toggleFullscreen: () => void toggleFullscreen(), refresh: () => void refresh() });
  keyActions.current = { toggleFullscreen: () => void toggleFullscreen(), refresh: () => void refresh() };
  useEffect(
    () =>
      installWindowKeys(window, {
        toggleFullscreen: () => keyActions.current.toggleFullscreen(),
        refresh: () => keyActions.current.refresh(),
      }),
    [],
  );
  useEffect(() => {
    setEscapeFallback(() => {
      if (!fullscreen.isActive()) return false;
      void fullscreen.exit().catch(() => undefined);
      return true;
    });
    return () => setEscapeFallback(null);
  }, []);
  useEffect(() => installFileDropGuard(document), []);
  useEffect(() => installContextMenuGuard(document), []);
  useEffect(() => {
    void startSharedState();
  }, []);

  docs.useExternalChangeWatch(activeResourcePath === null ? session.activeDocId : null, activeFilePath, (id, reason) =>
    diskAlerts.report(id, reason),
  );
  useEffect(() => diskAlerts.listenSaveConflicts(window), []);

  useEffect(() => resources.syncResourceTabs(session.workset), [resources, session.workset]);

  useEffect(() => {
    void setWindowTheme(isDark ? "dark" : "light");
  }, [isDark]);
  useEffect(() => {
    void setWindowTitle(windowTitle(activeName));
  }, [activeName]);

  useEffect(
    () => mediaPort().onDocumentPropertiesRequest(() => layout.showRightTab("frontmatter")),
    [layout.showRightTab],
  );

  // The top bar's ref keeps its height in --app-header-h; a frame that starts without it has none.
  const headerRef = useMemo(() => headerHeightRef(), []);
  useLayoutEffect(() => {
    if (!visibility.topBar) document.documentElement.style.setProperty("--app-header-h", "0px");
  }, [visibility.topBar]);
  useEffect(() => {
    const content = document.getElementById("main-editor-content");
    if (!content || typeof ResizeObserver === "undefined") return;
    return followContentResize(content);
  }, []);

  useEffect(() => {
    if (layout.leftTab === "workspace") void workspacePort().restoreLastWorkspace();
  }, [layout.leftTab]);

  useEffect(() => {
    if (!isDesktopRealFileMode() || !isNativeShell()) return;
    return listenInOrder(
      () => import("../../bridge/host").then((m) => m.listen),
      [["menu-new-document", () => void sessionRef.current.createDocument().catch(() => undefined)]],
    );
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // The context looks through the whole page: only Escape needs it, not every typed key.
      if (e.key !== "Escape") return;
      const restore = escapeRestoresDockedMedia(e.key, {
        defaultPrevented: e.defaultPrevented,
        overlayOpen: overlayStack.getTopId() !== undefined,
        focusInEditable: isEditableFocus(),
        modalOpen: isModalOpen(),
        anyModalMedia: openMedia.get().some((m) => m.presentation === "modal"),
        anyDockedMedia: openMedia.get().some((m) => m.presentation === "docked"),
      });
      if (!restore) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      openMedia.restoreLastDocked();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  // Links followed in the editor use the page's own handlers, and relative
  // links resolve against the active document's folder.
  useEffect(() => {
    editorPort().installReferenceHandlers();
  }, []);
  useEffect(() => {
    editorPort().setReferenceBasePath(activeFilePath);
  });

  const activeDocId = activeResourcePath === null ? session.activeDocId : null;
  // When the frame starts rendering a newly handed document (the opening benchmark times the render to "open.framed").
  const framing = useRef(activeDocId);
  if (framing.current !== activeDocId) {
    framing.current = activeDocId;
    if (activeDocId !== null) markLatest("open.framing");
  }
  // When the frame has rendered the document it was handed (the opening benchmark reads it).
  useLayoutEffect(() => {
    if (activeDocId !== null) markLatest("open.framed");
  }, [activeDocId]);
  const toggleSource = () => setSourceViewDocId((current) => toggleSourceView(current, activeDocId));

  const revealDeps = () => ({
    requests: revealRequests,
    workspace: workspaceView,
    documentOf: (id: string) => sessionRef.current.documents.find((d) => d.id === id),
    showLeftTab: layoutRef.current.showLeftTab,
    warnUnavailable: () => void pageMessage.warning(translate("documents:tabRevealUnavailable")),
  });
  const views = useDocumentViews(session, resources, toggleSource, {
    afterActivation: (id) =>
      followActivation(
        {
          ...revealDeps(),
          leftPanelVisible: () => layoutRef.current.visibility.leftSider,
          // The panel's tab is most often the one already shown: setting it
          // again would render the whole frame for nothing.
          setLeftTab: (tab) => tab !== layoutRef.current.leftTab && layoutRef.current.setLeftTab(tab),
        },
        id,
      ),
    revealInPanel: (key) => {
      const path = resourcePathOfKey(key);
      if (path !== null) revealResource(revealDeps(), path);
      else revealDocument(revealDeps(), key);
    },
    copyReferences: menuActions.copyPathReferences,
  });
  const activateGroup = (group: ActivityGroupId) =>
    layout.showLeftTab(
      groupActivationTab(
        group,
        layout.rememberedLeftTab,
        workspaceView,
        activeResourcePath === null ? activeDoc?.filePath : null,
      ),
    );

  const loadSampleDocument = useCallback(() => {
    modal.confirm({
      title: translate("layout:toolbar.loadDemoConfirmTitle"),
      content: translate("layout:toolbar.loadDemoConfirmContent"),
      okText: translate("layout:toolbar.loadDemoOk"),
      cancelText: translate("common:cancel"),
      // One undo step: Undo right after brings the replaced text back.
      onOk: () => {
        const manager = editorPort().editorManager;
        if (manager.getInstance()) return replaceEditorText(manager, WELCOME_GUIDE.markdown);
      },
    });
  }, [modal]);

  const view = useMemo(
    () => ({
      visibility,
      togglePanel: layout.togglePanel,
      toggleZenMode: layout.toggleZenMode,
      showLeftTab: layout.showLeftTab,
      showRightTab: layout.showRightTab,
    }),
    [visibility, layout.togglePanel, layout.toggleZenMode, layout.showLeftTab, layout.showRightTab],
  );

  const handlers = useStableHandlers({
    createDocument: () => void session.createDocument().catch(() => undefined),
    closeDocument: () => views.closeActive(),
    closeAllDocuments: () => views.closeAll(),
    quit: () => void quitPort().requestQuit(),
    importDocument: () => void session.importDocument().catch(() => undefined),
    exportMarkdown: () => void session.exportDocument(),
    exportHtml: () => void exportPublishPort().exportSingleHtml(),
    exportPdf: () => void (isFeatureEnabled("export.pdf") && exportPublishPort().exportPdf("user")),
    exportPdfPlain: () => void (isFeatureEnabled("export.pdf") && exportPublishPort().exportPdf("blank")),
    toggleMarkdownSource: () => toggleSource(),
    toggleFullscreen: () => void toggleFullscreen(),
    loadSampleDocument: () => loadSampleDocument(),
    activateGroup,
    toggleLeft: (el: HTMLElement) => {
      layout.setTriggerElement(el);
      layout.toggleCollapsed();
    },
    toggleRight: (el: HTMLElement) => {
      layout.setTriggerElement(el);
      layout.toggleThemeSider();
    },
    openFile: (path: string) => void session.openFileByPath(path, { preview: true }),
    pathOf: (id: string) => sessionRef.current.documents.find((d) => d.id === id)?.filePath ?? "",
    refresh: () => void refresh(),
    activeUpdatedAt: () => sessionRef.current.getActiveDocUpdatedAt() ?? undefined,
    contentChange: (markdown: string) => sessionRef.current.onEditorContentChange(markdown),
    showResourceInfo: () => layout.showRightTab("resourceInfo"),
    closeSourceView: () => setSourceViewDocId(null),
  });
  const menuHandlers = useMemo(
    () => ({
      ...handlers,
      view: { toggleZenMode: view.toggleZenMode, showLeftTab: view.showLeftTab, showRightTab: view.showRightTab },
    }),
    [handlers, view.toggleZenMode, view.showLeftTab, view.showRightTab],
  );
  const menu = useAppMenu(menuHandlers, menuServices);

  const contextMenu = useMemo(
    () => ({
      view,
      onRefresh: handlers.refresh,
      onBackToTop: () => window.scrollTo({ top: 0, behavior: "smooth" }),
      onToggleFullscreen: handlers.toggleFullscreen,
      onExportMarkdown: handlers.exportMarkdown,
      onExportHtml: handlers.exportHtml,
      isDark,
      onToggleTheme: toggleTheme,
    }),
    [view, handlers, isDark, toggleTheme],
  );

  const editorStage = (
    <EditorStage
      stage={stage}
      tabBarVisible={visibility.tabBar}
      tabBar={views.tabBar}
      toolbar={{
        visible: visibility.toolbar,
        documentTitle: activeName,
        documentId: activeDocId,
        documentCreatedAt: activeDoc?.createdAt,
        getDocumentUpdatedAt: handlers.activeUpdatedAt,
        onCloseDocument: handlers.closeDocument,
      }}
      contextMenu={contextMenu}
      documentEditor={
        stage.kind === "document"
          ? {
              docId: stage.docId,
              docContent: session.activeDocContent,
              contentRevisions: session.contentRevisions,
              editorRebuildToken: session.editorRebuildToken,
              onContentChange: handlers.contentChange,
            }
          : null
      }
      emptyState={views.emptyState}
      onNavigateImage={resources.navigateImage}
      onShowResourceInfo={handlers.showResourceInfo}
      onCloseSourceView={handlers.closeSourceView}
    />
  );

  const { MainViewHost, DrawerHost, ThemeFloatButtons, openThemeCustomizer } = preferencesPort();
  const { ResourceInfoPanel } = mediaPort();
  const { QuitDialogs } = quitPort();
  const { QuickOpen, DocumentList } = { QuickOpen: workspacePort().QuickOpen, DocumentList: docs.DocumentList };

  const workspaceActions: WorkspaceTabActions = {
    activePath: activeResourcePath ?? activeDoc?.filePath ?? null,
    onOpenImage: (path, siblings, options) => void resources.openImage(path, siblings, options),
    onOpenMedia: (path) => resources.openMedia(path),
    onInsertEntry: (path) => void insertEntry(path),
    onCopyReference: menuActions.copyPathReferences,
    onCloseDocument: views.closeActive,
    onToggleSourceView: toggleSource,
    onExportMarkdown: (path) => void exportPublishPort().exportWorkspaceMarkdown(path),
    onExportHtml: (path) => void exportPublishPort().exportWorkspaceHtml(path),
    onSearchInFolder: () => layout.showLeftTab("search"),
  };
  const leftPanes = leftPanelItems(t, layout.leftTab, visibility.leftSider, {
    DocumentList,
    documentList: views.documentList,
    workspace: workspaceActions,
    reveals: revealRequests,
  });
  const groupKeys = groupTabs(groupOfTab(layout.leftTab)) as readonly string[];

  const rightTab = effectiveRightTab(layout.rightTab, activeResourcePath);
  const docked = useMemo(
    () => mediaEntries.filter((m) => m.presentation === "docked").map((m) => ({ id: m.id, name: fileNameOf(m.path) })),
    [mediaEntries],
  );
  const viewControls = useMemo(
    () => ({ visibility, onTogglePanel: layout.togglePanel, onToggleZen: layout.toggleZenMode }),
    [visibility, layout.togglePanel, layout.toggleZenMode],
  );
  const fullscreenToggle = useMemo(
    () => ({ active: isFullscreen, onToggle: handlers.toggleFullscreen }),
    [isFullscreen, handlers],
  );
  const themeToggle = useMemo(() => ({ isDark, onToggle: toggleTheme }), [isDark, toggleTheme]);

  return (
    <Layout className="app-shell" style={{ minHeight: "100vh" }} data-testid="app-root">
      {visibility.topBar ? (
        <PopupScope>
          <Header
            menu={menu}
            onPreloadRight={preloadRightSider}
            headerRef={headerRef}
            leftVisible={visibility.leftSider}
            onToggleLeft={handlers.toggleLeft}
            themeButton={mainView === "editor" && !flags.image}
            onToggleRight={handlers.toggleRight}
          />
        </PopupScope>
      ) : null}
      <Layout hasSider className="app-shell__body">
        <Dialogs />
        {!visibility.leftSider ? <SiderEdgeToggle collapsed position="left" onToggle={layout.toggleCollapsed} /> : null}
        <PopupScope>
          <div className="app-shell-column app-shell-column--left" style={{ zIndex: 850 }}>
            {visibility.leftSider ? (
              <Activity
                leftTab={layout.leftTab}
                onActivateGroup={handlers.activateGroup}
                onToggleCollapsed={layout.toggleCollapsed}
                onRecordTrigger={layout.setTriggerElement}
              />
            ) : null}
            <div style={{ position: "relative", height: "100%" }}>
              <Layout.Sider
                width={sider.width}
                collapsedWidth={0}
                trigger={null}
                collapsed={!visibility.leftSider}
                className={sider.isDragging ? "app-sider is-dragging" : "app-sider"}
                aria-label={t("layout:sider.documentList")}
                breakpoint="lg"
                onBreakpoint={(broken) => {
                  if (collapsesAtBreakpoint(broken, visibility)) layout.toggleCollapsed();
                }}
                theme="light"
              >
                {!session.isLoaded ? (
                  <WaitingBlock label={t("documents:loadingList")} />
                ) : (
                  <SiderTabs
                    className="app-sider-tabs"
                    activeKey={layout.leftTab}
                    onChange={(key) => layout.setLeftTab(key as LeftTab)}
                    items={leftPanes}
                    tabKeys={[...groupKeys]}
                  />
                )}
              </Layout.Sider>
              {visibility.leftSider ? (
                <div className="sider-resize-handle sider-resize-handle--left" onMouseDown={sider.handleMouseDown} />
              ) : null}
              {visibility.leftSider ? (
                <SiderEdgeToggle collapsed={false} position="left" onToggle={layout.toggleCollapsed} />
              ) : null}
            </div>
          </div>
        </PopupScope>
        <Layout.Content
          id="main-editor-content"
          className={["app-content", flags.source ? "app-content--source" : "", flags.image ? "app-content--image" : ""]
            .filter(Boolean)
            .join(" ")}
        >
          <Drafts />
          {mainView === "editor" || !MainViewHost ? editorStage : <MainViewHost view={mainView} editor={editorStage} />}
        </Layout.Content>
        <PopupScope>
          <div className="app-shell-column" style={{ zIndex: 800 }}>
            {mainView === "editor" && !flags.image && !rightShown ? (
              <SiderEdgeToggle collapsed position="right" onToggle={layout.toggleThemeSider} />
            ) : null}
            <Layout.Sider
              width={RIGHT_SIDER_WIDTH}
              collapsedWidth={0}
              trigger={null}
              collapsed={!rightShown}
              className="editor-sider-container"
              aria-label={t("layout:sider.editorSider")}
              theme="light"
            >
              {rightShown ? (
                <Suspense fallback={<WaitingNote />}>
                  <EditorSiderLazy
                    activeTab={rightTab}
                    onTabChange={layout.setRightTab}
                    documentState={!session.isLoaded ? "loading" : activeDocId ? "active" : "none"}
                    documentTitle={activeName}
                    documentCreatedAt={activeDoc?.createdAt}
                    getDocumentUpdatedAt={() => sessionRef.current.getActiveDocUpdatedAt() ?? undefined}
                    resourceInfoPanel={
                      activeResourcePath !== null && ResourceInfoPanel ? (
                        <ResourceInfoPanel
                          path={activeResourcePath}
                          onRename={(path, name) => resources.renameResource(path, name)}
                        />
                      ) : undefined
                    }
                  />
                </Suspense>
              ) : null}
            </Layout.Sider>
            <ThemeButtons
              Buttons={ThemeFloatButtons}
              visible={rightShown}
              onClose={layout.toggleThemeSider}
              onCustomize={openThemeCustomizer}
              showCustomize={!flags.image}
            />
          </div>
        </PopupScope>
      </Layout>
      <PopupScope>
        <Status
          activeDocId={flags.image ? null : activeDocId}
          hasDocument={stage.kind === "document"}
          sourceView={flags.source}
          onToggleSourceView={mainView === "editor" && !flags.image ? handlers.toggleMarkdownSource : undefined}
          dockedMedia={docked}
          onRestoreMedia={restoreMedia}
          onDestroyMedia={closeMedia}
          viewControls={viewControls}
          fullscreenToggle={fullscreenToggle}
          themeToggle={themeToggle}
          onSave={saveShown}
        />
      </PopupScope>
      <Overlays
        DrawerHost={DrawerHost}
        QuickOpen={QuickOpen}
        QuitDialogs={QuitDialogs}
        onOpenFile={handlers.openFile}
        pathOf={handlers.pathOf}
      />
      <BackTop shifted={rightShown} />
    </Layout>
  );
});
