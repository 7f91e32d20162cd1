// The editor area's stage: tab strip and toolbar over what the stage shows
// (the loading panel, the storage failure, the empty state, a document in
// the editor or as source, or an image), wrapped in the page context menu
// everywhere but on an image.
import { Button, Result } from "antd";
import { memo, Suspense, useEffect, useMemo, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { lazyWithPreload } from "../../base/lazy";
import { documentsPort, type EditorTabBarProps } from "../../ports/documents";
import { editorPort, type MarkdownEditorProps, type ToolbarProps } from "../../ports/editor";
import { mediaPort } from "../../ports/media";
import { preferencesPort } from "../../ports/preferences";
import { ErrorBoundary } from "../../ui/chrome/ErrorBoundary";
import { WaitingBlock, WaitingNote } from "../../ui/chrome/Waiting";
import { reloadPage } from "../../ui/platform/reload";
import { stageFlags, type MainViewStage } from "./mainStage";
import { PageContextMenu, type PageContextMenuProps } from "./PageContextMenu";
import { PopupScope } from "./PopupScope";
import { followStageForLightFrame } from "../boot/lightFrameCapture";

export const MarkdownSourceViewLazy = lazyWithPreload<{ docId: string; onClose(): void }>(async () => ({
  default: (await editorPort().loadMarkdownSourceView()).MarkdownSourceView,
}));

export interface DocumentEditorProps {
  docId: string;
  docContent: string;
  contentRevisions: MarkdownEditorProps["contentRevisions"];
  editorRebuildToken: number;
  onContentChange: MarkdownEditorProps["onContentChange"];
}

export interface EmptyStateProps {
  onCreate(): void;
  onImport(): void;
  onLoadSample(): void;
  hasDocuments: boolean;
}

export interface EditorStageProps {
  stage: MainViewStage;
  tabBarVisible?: boolean;
  tabBar: EditorTabBarProps;
  toolbar: ToolbarProps;
  contextMenu: Omit<PageContextMenuProps, "children">;
  documentEditor: DocumentEditorProps | null;
  emptyState: EmptyStateProps;
  onNavigateImage(step: 1 | -1): void;
  onShowResourceInfo(): void;
  onCloseSourceView(): void;
}

/**
 * Applies the content theme's template, follows its changes and keeps its
 * style elements in the head from the frame's first render on, not from the
 * document page's: the elements get their text in the commit that makes
 * them, where text given later makes the engine match every rule of the
 * page again, and the commit that shows the first document adds no sheets
 * (at start-up, under the stored copy, the new sheets had the engine style
 * the whole page inside that commit, and lay it out twice more for the
 * toolbar's and the side tabs' reads there). Their rules are scoped to the
 * document page; only the palette's custom properties reach the rest of the
 * frame, where nothing reads them.
 */
function ContentTemplateFollow() {
  const prefs = preferencesPort();
  prefs.useContentTemplateBootstrap();
  prefs.useContentTemplateSync();
  const { ContentStyleInjector, ThemeColorVariables, PageBackgroundInjector } = prefs;
  return (
    <>
      <ContentStyleInjector />
      <ThemeColorVariables />
      <PageBackgroundInjector />
    </>
  );
}

/** The document page: the editor (the content theme's style elements are the stage's). */
export const HomePage = memo(function HomePage({
  docId,
  docContent,
  contentRevisions,
  editorRebuildToken,
  onContentChange,
}: DocumentEditorProps) {
  const { MarkdownEditor } = editorPort();
  return (
    <>
      {MarkdownEditor ? (
        <MarkdownEditor
          docId={docId}
          initialContent={docContent}
          contentRevisions={contentRevisions}
          editorRebuildToken={editorRebuildToken}
          onContentChange={onContentChange}
        />
      ) : null}
    </>
  );
});

function StagePanel({ children, centred = false }: { children?: ReactNode; centred?: boolean }) {
  return <div className={centred ? "editor-panel editor-panel--centred" : "editor-panel"}>{children}</div>;
}

function ImageStage({
  stage,
  onNavigate,
  onShowResourceInfo,
}: {
  stage: Extract<MainViewStage, { kind: "image" }>;
  onNavigate(step: 1 | -1): void;
  onShowResourceInfo(): void;
}) {
  const { ImageViewer } = mediaPort();
  if (!ImageViewer) return <WaitingNote />;
  return (
    <ImageViewer
      path={stage.image.path}
      siblings={stage.image.siblings}
      position={stage.image.cursor}
      onNavigate={onNavigate}
      onShowResourceInfo={onShowResourceInfo}
    />
  );
}

function StageContent({
  stage,
  documentEditor,
  emptyState,
  onNavigateImage,
  onShowResourceInfo,
  onCloseSourceView,
}: EditorStageProps) {
  const { t } = useTranslation();
  switch (stage.kind) {
    case "image":
      return <ImageStage stage={stage} onNavigate={onNavigateImage} onShowResourceInfo={onShowResourceInfo} />;
    case "initError":
      return (
        <StagePanel centred>
          <Result
            status="error"
            title={t("documents:storageUnavailable")}
            subTitle={stage.error}
            extra={
              <Button type="primary" onClick={() => reloadPage()}>
                {t("editor:core.reloadPage")}
              </Button>
            }
          />
        </StagePanel>
      );
    case "document":
      return (
        <>
          {documentEditor ? (
            <ErrorBoundary>
              <StagePanel>
                <HomePage {...documentEditor} />
              </StagePanel>
            </ErrorBoundary>
          ) : null}
          {stage.presentation === "source" ? (
            <Suspense fallback={<WaitingNote />}>
              <MarkdownSourceViewLazy docId={stage.docId} onClose={onCloseSourceView} />
            </Suspense>
          ) : null}
        </>
      );
    case "empty": {
      const { DocumentEmptyState } = documentsPort();
      return <StagePanel centred>{DocumentEmptyState ? <DocumentEmptyState {...emptyState} /> : null}</StagePanel>;
    }
    case "loading":
      return (
        <StagePanel centred>
          <WaitingBlock size="large" label={t("documents:loadingList")} style={{ padding: 0 }} />
        </StagePanel>
      );
  }
}

export function EditorStage(props: EditorStageProps) {
  const { stage, tabBarVisible = true, tabBar, toolbar, contextMenu } = props;
  const flags = stageFlags(stage);
  const shownDoc = flags.toolbarAllowed && stage.kind === "document" ? stage.docId : null;
  useEffect(() => followStageForLightFrame(stage.kind === "loading" ? undefined : shownDoc), [stage.kind, shownDoc]);
  const { EditorTabBar } = documentsPort();
  const { Toolbar } = editorPort();
  const ToolbarPart = useMemo(() => (Toolbar ? memo(Toolbar) : null), [Toolbar]);
  const content = <StageContent {...props} />;
  return (
    <>
      <ContentTemplateFollow />
      <PopupScope>
        <div className="editor-stage__header">
          {tabBarVisible && flags.tabBarAllowed && EditorTabBar ? <EditorTabBar {...tabBar} /> : null}
          {flags.toolbarAllowed && ToolbarPart ? <ToolbarPart {...toolbar} visible={toolbar.visible} /> : null}
        </div>
      </PopupScope>
      {flags.contextMenu ? <PageContextMenu {...contextMenu}>{content}</PageContextMenu> : content}
    </>
  );
}
