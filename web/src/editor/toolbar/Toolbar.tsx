// The sticky toolbar above the document: five groups of formatting and
// insert buttons, then the action row. Every button acts through the command
// hooks and selection state the editor manager holds.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import { Divider, Dropdown, Popover, Tooltip } from "antd";
import { useTranslation } from "react-i18next";
import { NodeSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { markLatest } from "../../base/milestones";
import { pageMessage } from "../../base/pageMessage";
import type { ToolbarProps } from "../../ports/editor";
import { IconFont } from "../../ui/chrome/IconFont";
import { withShortcut } from "../../ui/platform/keyLabels";
import { clearFormatting } from "../commands";
import { EmojiPicker } from "../emoji/EmojiPicker";
import { insertEmoji } from "../emoji/emojiStore";
import { EditorManager, type EditorManagerState } from "../editorManager";
import { insertFootnoteReference, linksCarryFootnotes, toggleLinkFootnotes } from "../footnotes/footnoteCommands";
import { insertActionFor, insertActions, type InsertActionId } from "../insertActions";
import { useStore } from "../overlays/useEditorView";
import { viewUpdates } from "../overlays/viewUpdates";
import { shortcutKeys, TOOLBAR_SHORTCUTS } from "../shortcuts/shortcutTable";
import { insertTable } from "../tables/tableCommands";
import { frontmatterBlockOf, toggleFrontmatter } from "../frontMatter/blockState";
import { exportPublishPort } from "../../ports/exportPublish";
import { isFeatureEnabled } from "../../ui/platform/featurePolicy";
import { WechatMenuButton } from "./WechatMenuButton";
import "./toolbar.css";

const WechatMenu = memo(WechatMenuButton);

const UNAVAILABLE_KEY = "editor-toolbar-unavailable";

function useManagerState(): EditorManagerState {
  const last = useRef<EditorManagerState | null>(null);
  const read = () => {
    const next = EditorManager.getState();
    const prev = last.current;
    if (
      prev &&
      prev.view === next.view &&
      prev.commands === next.commands &&
      prev.selectionState === next.selectionState
    )
      return prev;
    last.current = next;
    return next;
  };
  return useSyncExternalStore(EditorManager.subscribe, read, read);
}

function tooltipFor(text: string, shortcutOf?: string): string {
  const name = shortcutOf ? TOOLBAR_SHORTCUTS[shortcutOf] : undefined;
  return withShortcut(text, name ? shortcutKeys(name) : null);
}

type Handler = (...args: never[]) => void;

/**
 * Click handlers of a fixed identity, one per name, each calling the latest
 * function handed for that name: a memoised button given one re-renders only
 * when what it shows changes, not on every render of the toolbar.
 */
function useNamedHandlers(): <H extends Handler>(name: string, run: H) => H {
  const latest = useRef(new Map<string, Handler>());
  const stable = useRef(new Map<string, Handler>());
  return useCallback(<H extends Handler>(name: string, run: H): H => {
    latest.current.set(name, run);
    let handler = stable.current.get(name);
    if (!handler) {
      handler = (...args: never[]) => latest.current.get(name)?.(...args);
      stable.current.set(name, handler);
    }
    return handler as H;
  }, []);
}

// Each button takes its icon by name and a handler of fixed identity, so a
// change of selection re-renders (with its tooltip) only the buttons whose
// state it changed.
export const ToolbarButton = memo(function ToolbarButton({
  icon,
  tooltip,
  onClick,
  isActive,
  testId,
}: {
  icon: string;
  tooltip: string;
  onClick(): void;
  isActive?: boolean;
  testId?: string;
}) {
  return (
    <Tooltip title={tooltip} mouseEnterDelay={0.4}>
      <button
        type="button"
        className={`toolbar__button${isActive ? " toolbar__button--active" : ""}`}
        aria-label={tooltip}
        aria-pressed={isActive ?? undefined}
        data-toolbar-item={testId}
        onMouseDown={(e) => e.preventDefault()}
        onClick={onClick}
      >
        <IconFont type={icon} />
      </button>
    </Tooltip>
  );
});

export const HeadingSelector = memo(function HeadingSelector({
  level,
  onChoose,
  tooltip,
}: {
  level: number | null;
  onChoose(level: number): void;
  tooltip: string;
}) {
  const current = level ? `H${level}` : "P";
  const items = [0, 1, 2, 3, 4, 5, 6].map((n) => ({ key: String(n), label: n === 0 ? "P" : `H${n}` }));
  return (
    <Dropdown
      trigger={["click"]}
      menu={{
        items,
        selectable: true,
        selectedKeys: [String(level ?? 0)],
        onClick: ({ key }) => onChoose(Number(key)),
      }}
    >
      <span>
        <Tooltip title={tooltip} mouseEnterDelay={0.4}>
          <button
            type="button"
            className="toolbar__button toolbar__heading"
            aria-label={tooltip}
            data-toolbar-item="heading-selector"
            onMouseDown={(e) => e.preventDefault()}
          >
            {current}
          </button>
        </Tooltip>
      </span>
    </Dropdown>
  );
});

const LINK_FOOTNOTES_DELAY_MS = 300;

/**
 * Whether links carry footnotes, read again a moment after the document
 * changed (it scans the document); a key renders nothing, only the new
 * answer does.
 */
function useLinkFootnotesState(view: EditorView | null): boolean {
  const [on, setOn] = useState(false);
  useEffect(() => {
    if (!view) {
      setOn(false);
      return;
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    const later = () => {
      clearTimeout(timer);
      timer = setTimeout(() => setOn(linksCarryFootnotes(view.state)), LINK_FOOTNOTES_DELAY_MS);
    };
    later();
    const off = viewUpdates.subscribe(later);
    return () => {
      off();
      clearTimeout(timer);
    };
  }, [view]);
  return on;
}

const LinkFootnotesButton = memo(function LinkFootnotesButton({
  view,
  onUnavailable,
}: {
  view: EditorView | null;
  onUnavailable(): void;
}) {
  const { t } = useTranslation("editor");
  const on = useLinkFootnotesState(view);
  return (
    <ToolbarButton
      testId="link-footnotes"
      icon="mdicon-link-jiaozhu"
      tooltip={t(on ? "toolbar.linkFootnotesRemove" : "toolbar.linkFootnotesAdd")}
      isActive={on}
      onClick={useCallback(() => {
        if (!toggleLinkFootnotes(view)) onUnavailable();
      }, [view, onUnavailable])}
    />
  );
});

/** Shows, hides or adds the front matter; marked while it is shown. */
const FrontmatterButton = memo(function FrontmatterButton({
  view,
  onUnavailable,
  stamp,
}: {
  view: EditorView | null;
  onUnavailable(): void;
  stamp(): { title: string; createdAt: number | null; updatedAt: number | null };
}) {
  const { t } = useTranslation("layout");
  // Only the first block can be the front matter: the button follows it, not every key.
  const first = useSyncExternalStore(viewUpdates.subscribe, () => view?.state.doc.firstChild ?? null);
  const block = view && first ? frontmatterBlockOf(view.state) : null;
  const exists = !!block && block.pos >= 0;
  return (
    <ToolbarButton
      testId="yaml"
      icon="mdicon-yaml"
      tooltip={t(!exists ? "toolbar.yamlAdd" : block.visible ? "toolbar.yamlHide" : "toolbar.yamlShow")}
      isActive={exists && block.visible}
      onClick={useCallback(() => {
        if (!view || !toggleFrontmatter(view, stamp())) return onUnavailable();
        view.focus();
      }, [view, stamp, onUnavailable])}
    />
  );
});

/** The emoji button and its picker, which inserts at the cursor. */
const EmojiButton = memo(function EmojiButton({
  tooltip,
  onPick,
}: {
  tooltip: string;
  onPick(entry: Parameters<typeof insertEmoji>[1]): void;
}) {
  const [open, setOpen] = useState(false);
  const close = useCallback(() => setOpen(false), []);
  return (
    <Popover
      open={open}
      onOpenChange={setOpen}
      trigger="click"
      placement="bottom"
      content={
        <EmojiPicker
          onClose={close}
          onPick={(entry) => {
            setOpen(false);
            onPick(entry);
          }}
        />
      }
    >
      <span>
        <ToolbarButton testId="emoji" icon="mdicon-biaoqing" tooltip={tooltip} isActive={open} onClick={noop} />
      </span>
    </Popover>
  );
});

const noop = () => undefined;
// The same elements at every render: React passes over them without rendering them again.
const groupDivider = <Divider type="vertical" className="toolbar__divider" />;
const rowDivider = <Divider className="toolbar__row-divider" />;
const copyHtml = () => void exportPublishPort().copyInlineHtml();

interface Item {
  key: string;
  icon: string;
  tooltip: string;
  shortcutOf?: string;
  run: () => boolean | void;
  active?: boolean;
}

export function Toolbar({
  visible,
  onCloseDocument,
  documentTitle,
  documentId,
  documentCreatedAt,
  getDocumentUpdatedAt,
}: ToolbarProps) {
  const { t } = useTranslation("editor");
  // Each render of the toolbar, to its commit (the opening benchmark reads the latest).
  markLatest("toolbar.render");
  useLayoutEffect(() => markLatest("toolbar.rendered"));
  const { view, commands, selectionState } = useManagerState();
  useStore(insertActions);
  const handler = useNamedHandlers();
  const root = useRef<HTMLDivElement>(null);
  const sentinel = useRef<HTMLDivElement>(null);
  const [stuck, setStuck] = useState(false);

  // The page's offset below the toolbar: its height + 16, rounded up; 0 when it goes away.
  // The observer's first report comes after the frame's next layout, before
  // its paint: read in the commit, the height would lay the whole frame out
  // inside it (a document's first render under the still copy of the frame).
  useLayoutEffect(() => {
    const el = root.current;
    if (!el || !visible) return;
    const publish = () =>
      document.documentElement.style.setProperty(
        "--app-toolbar-offset",
        `${Math.ceil(el.getBoundingClientRect().height + 16)}px`,
      );
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(publish);
    if (observer) observer.observe(el);
    else publish();
    window.addEventListener("resize", publish);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", publish);
      document.documentElement.style.setProperty("--app-toolbar-offset", "0px");
    };
  }, [visible]);

  useEffect(() => {
    const el = sentinel.current;
    if (!el || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(([entry]) => setStuck(!entry.isIntersecting));
    observer.observe(el);
    return () => observer.disconnect();
  }, [visible]);

  if (!visible) return null;

  const unavailable = handler(
    "unavailable",
    () => void pageMessage.open({ key: UNAVAILABLE_KEY, type: "warning", content: t("toolbar.cmdUnavailable") }),
  );
  const hook = (name: string) => () => {
    const command = commands?.[name];
    if (typeof command !== "function") return unavailable();
    const done = (command as () => boolean)();
    if (!done && name !== "undo" && name !== "redo") unavailable();
  };
  const ready = (): EditorView | null => {
    if (!view || view.state.selection instanceof NodeSelection) {
      unavailable();
      return null;
    }
    return view;
  };
  const insert = (run: (v: EditorView) => boolean) => () => {
    const v = ready();
    if (v && !run(v)) unavailable();
  };
  const marks = new Set(selectionState?.selection.marks ?? []);
  const block = selectionState?.selection.blockContext;
  const history = selectionState?.history;
  const action = (id: InsertActionId) => insertActionFor(id);

  const groups: Array<{ columns: number; items: Array<Item | "heading" | "emoji"> }> = [
    {
      columns: 3,
      items: [
        {
          key: "undo",
          icon: "mdicon-chexiao",
          tooltip: "toolbar.undo",
          shortcutOf: "undo",
          run: hook("undo"),
          active: history?.canUndo,
        },
        {
          key: "redo",
          icon: "mdicon-huifu",
          tooltip: "toolbar.redo",
          shortcutOf: "redo",
          run: hook("redo"),
          active: history?.canRedo,
        },
        {
          key: "clear-format",
          icon: "mdicon-qingchugeshi",
          tooltip: "toolbar.clearFormat",
          run: () => {
            if (!view) return unavailable();
            clearFormatting(view.state, view.dispatch, view);
            view.focus();
          },
        },
      ],
    },
    {
      columns: 2,
      items: [
        "heading",
        {
          key: "insert-paragraph",
          icon: "mdicon-duanluo",
          tooltip: "toolbar.insertParagraph",
          shortcutOf: "insertParagraph",
          run: hook("insertParagraph"),
        },
      ],
    },
    {
      columns: 5,
      items: [
        {
          key: "bold",
          icon: "mdicon-jiacu",
          tooltip: "toolbar.bold",
          shortcutOf: "toggleBold",
          run: hook("toggleBold"),
          active: marks.has("strong"),
        },
        {
          key: "italic",
          icon: "mdicon-xieti",
          tooltip: "toolbar.italic",
          shortcutOf: "toggleItalic",
          run: hook("toggleItalic"),
          active: marks.has("em"),
        },
        {
          key: "strikethrough",
          icon: "mdicon-shanchuxian",
          tooltip: "toolbar.strikethrough",
          shortcutOf: "toggleStrikeThrough",
          run: hook("toggleStrikeThrough"),
          active: marks.has("strike_through"),
        },
        {
          key: "inline-code",
          icon: "mdicon-hangneidaima",
          tooltip: "toolbar.inlineCode",
          shortcutOf: "toggleCode",
          run: hook("toggleCode"),
          active: marks.has("code"),
        },
        {
          key: "highlight",
          icon: "mdicon-gaoliang",
          tooltip: "toolbar.highlight",
          shortcutOf: "toggleHighlight",
          run: hook("toggleHighlight"),
          active: marks.has("highlight"),
        },
        {
          key: "link",
          icon: "mdicon-chaolianjie",
          tooltip: "toolbar.link",
          shortcutOf: "toggleLink",
          run: hook("toggleLink"),
          active: marks.has("link"),
        },
        {
          key: "superscript",
          icon: "mdicon-shangbiao",
          tooltip: "toolbar.superscript",
          shortcutOf: "toggleSup",
          run: hook("toggleSup"),
          active: marks.has("sup"),
        },
        {
          key: "subscript",
          icon: "mdicon-xiabiao",
          tooltip: "toolbar.subscript",
          shortcutOf: "toggleSub",
          run: hook("toggleSub"),
          active: marks.has("sub"),
        },
        {
          key: "underline",
          icon: "mdicon-xiahuaxian",
          tooltip: "toolbar.underline",
          shortcutOf: "toggleUnderline",
          run: hook("toggleUnderline"),
          active: marks.has("underline"),
        },
      ],
    },
    {
      columns: 3,
      items: [
        {
          key: "quote",
          icon: "mdicon-yinyong",
          tooltip: "toolbar.quote",
          shortcutOf: "toggleBlockquote",
          run: hook("toggleBlockquote"),
          active: block?.inBlockquote,
        },
        {
          key: "code-block",
          icon: "mdicon-daimakuai",
          tooltip: "toolbar.codeBlock",
          shortcutOf: "toggleCodeBlock",
          run: hook("toggleCodeBlock"),
          active: block?.inCodeBlock,
        },
        {
          key: "ul",
          icon: "mdicon-wuxuliebiao",
          tooltip: "toolbar.ul",
          shortcutOf: "toggleBulletList",
          run: hook("toggleBulletList"),
          active: block?.inList === "bullet" && !block.isTaskList,
        },
        {
          key: "ol",
          icon: "mdicon-youxuliebiao",
          tooltip: "toolbar.ol",
          shortcutOf: "toggleOrderedList",
          run: hook("toggleOrderedList"),
          active: block?.inList === "ordered",
        },
        {
          key: "divider-line",
          icon: "mdicon-fengexian",
          tooltip: "toolbar.dividerLine",
          shortcutOf: "insertHr",
          run: hook("insertHr"),
        },
        {
          key: "task-list",
          icon: "mdicon-renwuliebiao",
          tooltip: "toolbar.taskList",
          run: hook("toggleTaskList"),
          active: block?.isTaskList,
        },
      ],
    },
    {
      columns: 3,
      items: [
        {
          key: "table",
          icon: "mdicon-biaoge",
          tooltip: "toolbar.table",
          shortcutOf: "table",
          run: insert((v) => insertTable(v)),
        },
        ...(action("image")
          ? [
              {
                key: "image",
                icon: "mdicon-tupian",
                tooltip: "toolbar.image",
                shortcutOf: "image",
                run: insert(action("image")!),
              },
            ]
          : []),
        ...(action("displayMath")
          ? [
              {
                key: "formula",
                icon: "mdicon-shuxuegongshi",
                tooltip: "toolbar.formula",
                shortcutOf: "formula",
                run: insert(action("displayMath")!),
              },
            ]
          : []),
        ...(action("mermaid")
          ? [
              {
                key: "mermaid",
                icon: "mdicon-mermaid",
                tooltip: "toolbar.mermaid",
                shortcutOf: "mermaid",
                run: insert(action("mermaid")!),
              },
            ]
          : []),
        "emoji" as const,
        {
          key: "footnote",
          icon: "mdicon-jiaozhu",
          tooltip: "toolbar.footnote",
          shortcutOf: "footnote",
          run: insert((v) => insertFootnoteReference(v)),
        },
      ],
    },
  ];

  const pickEmoji = handler("pick-emoji", (entry: Parameters<typeof insertEmoji>[1]) => {
    const v = ready();
    if (v) insertEmoji(v, entry, null);
  });
  const chooseHeading = handler("choose-heading", (level: number) => {
    const setLevel = commands?.setHeadingLevel;
    if (typeof setLevel !== "function" || !(setLevel as (n: number) => boolean)(level)) unavailable();
  });
  const renderItem = (item: Item | "heading" | "emoji") => {
    if (item === "emoji") {
      return <EmojiButton key="emoji" tooltip={t("toolbar.emoji")} onPick={pickEmoji} />;
    }
    if (item === "heading") {
      return (
        <HeadingSelector
          key="heading-selector"
          level={block?.headingLevel ?? null}
          tooltip={tooltipFor(t("toolbar.heading"), "heading-selector")}
          onChoose={chooseHeading}
        />
      );
    }
    return (
      <ToolbarButton
        key={item.key}
        testId={item.key}
        icon={item.icon}
        tooltip={tooltipFor(t(item.tooltip), item.shortcutOf)}
        isActive={item.active}
        onClick={handler(item.key, () => void item.run())}
      />
    );
  };

  return (
    <>
      <div ref={sentinel} className="toolbar__sentinel" />
      <div
        ref={root}
        className={`toolbar${stuck ? " toolbar--stuck" : ""}`}
        data-testid="editor-toolbar"
        data-editor-chrome="true"
      >
        <div className="toolbar__groups">
          {groups.map((group, index) => (
            <div key={index} className="toolbar__group-wrap">
              {index > 0 ? groupDivider : null}
              <div className="toolbar__group" style={{ gridTemplateColumns: `repeat(${group.columns}, auto)` }}>
                {group.items.map(renderItem)}
              </div>
            </div>
          ))}
        </div>
        {rowDivider}
        <div className="toolbar__actions">
          <ToolbarButton
            testId="copy-html"
            icon="mdicon-html"
            tooltip={t("layout:toolbar.copyHtml")}
            onClick={copyHtml}
          />
          {isFeatureEnabled("publish.wechat") ? (
            <WechatMenu documentTitle={documentTitle} documentId={documentId} />
          ) : null}
          <FrontmatterButton
            view={view}
            onUnavailable={unavailable}
            stamp={handler("stamp", () => ({
              title: documentTitle ?? "",
              createdAt: documentCreatedAt ?? null,
              updatedAt: getDocumentUpdatedAt?.() ?? null,
            }))}
          />
          <LinkFootnotesButton view={view} onUnavailable={unavailable} />
          <span className="toolbar__spacer" />
          {onCloseDocument ? (
            <ToolbarButton
              testId="close-doc"
              icon="mdicon-close"
              tooltip={t("toolbar.closeDocument")}
              onClick={handler("close-doc", onCloseDocument)}
            />
          ) : null}
        </div>
      </div>
    </>
  );
}
