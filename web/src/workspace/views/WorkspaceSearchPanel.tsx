// The search tab: searches the workspace's files (or, with no workspace, the
// open documents) 300 ms after the last change, shows the hits by root and
// file, and replaces across them through the replace-all action.
import { Alert, Button, Checkbox, Input, Spin, Tooltip, Typography } from "antd";
import {
  memo,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
} from "react";
import { useTranslation } from "react-i18next";
import { preferencesPort } from "../../ports/preferences";
import type { WorkspaceSearchPanelProps } from "../../ports/workspace";
import { commands, defaultSearchReplace, searchWorkspace, workspaceErrorText } from "../wiring";
import { groupSearchResult, SEARCH_DEBOUNCE_MS, stepActiveHit, visibleHitKeys, type ResultGroup } from "../searchModel";
import { hasOpenWorkspace } from "../store";
import { fileNameOf } from "../../ui/paths";
import type { SearchOpts, SearchResult } from "../types";
import { usePreference, useWorkspaceStore } from "./hooks";
import { createProgressFeed, ReplaceProgress } from "./ReplaceProgress";
import "./workspace.css";

const HIDDEN = { display: "none" } as const;

interface Shown {
  result: SearchResult;
  openFiles: boolean;
  listTruncated: boolean;
  /** The first hits only, while the search goes on. */
  partial?: boolean;
}

function Snippet({ text, start, length }: { text: string; start: number; length: number }) {
  return (
    <span className="ws-search__snippet">
      {text.slice(0, start)}
      <mark>{text.slice(start, start + length)}</mark>
      {text.slice(start + length)}
    </span>
  );
}

// The hits by root and file. It renders again only when the hits, the folded
// files or the active hit change: the panel's own changes (a replace starting
// or ending, a search under way) leave a long list alone.
const ResultList = memo(function ResultList({
  groups,
  folded,
  activeHit,
  onToggleFile,
  onHit,
}: {
  groups: ResultGroup[];
  folded: ReadonlySet<string>;
  activeHit: string | null;
  onToggleFile(key: string): void;
  onHit(key: string): void;
}) {
  const { t } = useTranslation("shell");
  return (
    <div className="ws-search__results" data-testid="workspace-search-results">
      {groups.map((g) => (
        <div key={g.key} className="ws-search__group">
          <div className="ws-search__group-title">{g.label}</div>
          {g.files.map((f) => (
            <div key={f.key} className="ws-search__file">
              <div className="ws-search__file-row" role="button" tabIndex={-1} onClick={() => onToggleFile(f.key)}>
                <span className="ws-search__file-name">{f.name}</span>
                <span className="ws-search__file-folder">{f.folder}</span>
                <span className="ws-search__count">{f.hits.length}</span>
              </div>
              {f.capped ? <div className="ws-search__note">{t("workspace.searchFileCapped")}</div> : null}
              {folded.has(f.key)
                ? null
                : f.hits.map(({ key, hit }) => (
                    <div
                      key={key}
                      className={key === activeHit ? "ws-search__hit is-active" : "ws-search__hit"}
                      onClick={() => onHit(key)}
                    >
                      <span className="ws-search__line">{hit.line}</span>
                      <Snippet text={hit.snippet} start={hit.matchStart} length={hit.matchLen} />
                    </div>
                  ))}
            </div>
          ))}
        </div>
      ))}
    </div>
  );
});

function Toggle({
  on,
  label,
  title,
  onChange,
}: {
  on: boolean;
  label: string;
  title: string;
  onChange(on: boolean): void;
}) {
  return (
    <Tooltip title={title}>
      <Button
        size="small"
        type={on ? "primary" : "text"}
        aria-pressed={on}
        aria-label={title}
        onClick={() => onChange(!on)}
      >
        {label}
      </Button>
    </Tooltip>
  );
}

export function WorkspaceSearchPanel(props: WorkspaceSearchPanelProps) {
  const { t } = useTranslation("shell");
  const state = useWorkspaceStore();
  const caseSensitive = usePreference("workspaceSearchCaseSensitive") === true;
  const wholeWord = usePreference("workspaceSearchWholeWord") === true;
  const regex = usePreference("workspaceSearchRegex") === true;
  const sort = usePreference("workspaceTreeSort") === "modified" ? "modified" : "name";
  const [query, setQuery] = useState("");
  const [replacement, setReplacement] = useState("");
  const [showReplace, setShowReplace] = useState(false);
  const [preserveCase, setPreserveCase] = useState(false);
  const [shown, setShown] = useState<Shown | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [searching, setSearching] = useState(false);
  const [replacing, setReplacing] = useState(false);
  const progress = useMemo(createProgressFeed, []);
  const [folded, setFolded] = useState<ReadonlySet<string>>(new Set());
  const [activeHit, setActiveHit] = useState<string | null>(null);
  const [ticked, setTicked] = useState<ReadonlySet<string>>(new Set());
  const [rerun, setRerun] = useState(0);
  const searchSeq = useRef(0);
  const inputRef = useRef<{ focus(): void } | null>(null);

  const openFiles = !hasOpenWorkspace(state);
  const rootPaths = state.roots.map((r) => r.path);
  const rootsKey = rootPaths.join("\u0000");
  useEffect(() => setTicked(new Set(rootsKey === "" ? [] : rootsKey.split("\u0000"))), [rootsKey]);

  const folderScope =
    !openFiles && props.request && props.request.generation === state.lease?.generation ? props.request.scope : null;
  const scopes = openFiles
    ? ["open-files"]
    : folderScope !== null
      ? [folderScope]
      : rootPaths.filter((p) => ticked.has(p));
  const scopesKey = scopes.join("\u0000");
  const opts: SearchOpts = useMemo(() => ({ caseSensitive, wholeWord, regex }), [caseSensitive, wholeWord, regex]);
  const trimmed = query.trim();
  const lease = state.lease;

  useEffect(() => {
    if (props.active) inputRef.current?.focus();
  }, [props.active]);

  useEffect(() => {
    setFolded((s) => (s.size === 0 ? s : new Set()));
    setActiveHit(null);
  }, [trimmed, opts, sort, lease?.configId, lease?.generation, openFiles, rerun]);

  useEffect(() => {
    if (!props.active) return;
    searchSeq.current += 1;
    const mine = searchSeq.current;
    if (trimmed === "" || scopes.length === 0) {
      setSearching(false);
      setShown(null);
      setError(null);
      return;
    }
    setSearching(true);
    const timer = setTimeout(async () => {
      try {
        let next: Shown;
        if (openFiles) {
          const list = await (props.listOpenFiles ?? defaultSearchReplace.listOpenFiles)();
          const result = await commands.searchOpenFiles(trimmed, list.files, opts);
          next = {
            result: { ...result, truncated: result.truncated || list.truncated },
            openFiles: true,
            listTruncated: list.truncated,
          };
        } else {
          if (!lease) return;
          const result = await searchWorkspace(trimmed, scopes, sort, opts, lease, (first) => {
            if (mine === searchSeq.current)
              setShown({ result: first, openFiles: false, listTruncated: false, partial: true });
          });
          next = { result, openFiles: false, listTruncated: false };
        }
        if (mine !== searchSeq.current) return;
        setShown(next);
        setError(null);
      } catch (e) {
        if (mine !== searchSeq.current) return;
        setShown(null);
        setError(workspaceErrorText(e));
      } finally {
        if (mine === searchSeq.current) setSearching(false);
      }
    }, SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
    // The scopes are compared by their joined text, not by array identity.
  }, [props.active, trimmed, scopesKey, opts, sort, openFiles, lease?.configId, lease?.generation, rerun]);

  const groups: ResultGroup[] = useMemo(
    () =>
      shown
        ? groupSearchResult(shown.result, shown.openFiles ? null : state.roots, t("workspace.searchOpenFilesGroup"))
        : [],
    [shown, state.roots, t],
  );
  const hitCount = shown?.result.hits.length ?? 0;
  const fileCount = groups.reduce((n, g) => n + g.files.length, 0);
  const keys = useMemo(() => visibleHitKeys(groups, folded), [groups, folded]);
  const hitsByKey = useMemo(
    () => new Map(groups.flatMap((g) => g.files.flatMap((f) => f.hits.map((h) => [h.key, h.hit] as const)))),
    [groups],
  );

  const openHit = (key: string | null) => {
    const hit = key === null ? undefined : hitsByKey.get(key);
    if (hit) props.onOpenFile(hit.path, { preview: true, revealSourceLine: hit.line });
  };

  const openHitNow = useRef(openHit);
  openHitNow.current = openHit;
  const onHit = useCallback((key: string) => {
    setActiveHit(key);
    openHitNow.current(key);
  }, []);
  const onToggleFile = useCallback(
    (key: string) =>
      setFolded((s) => {
        const next = new Set(s);
        if (next.has(key)) next.delete(key);
        else next.add(key);
        return next;
      }),
    [],
  );

  const onQueryKey = (e: ReactKeyboardEvent<HTMLInputElement>) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      setActiveHit((current) => stepActiveHit(keys, current, e.key === "ArrowDown" ? 1 : -1));
    } else if (e.key === "Enter") {
      e.preventDefault();
      openHit(activeHit);
    }
  };

  const setPref = (
    key: "workspaceSearchCaseSensitive" | "workspaceSearchWholeWord" | "workspaceSearchRegex",
    value: boolean,
  ) => preferencesPort().setPreference(key, value);

  const canReplace = trimmed !== "" && hitCount > 0 && !replacing && !shown?.partial;
  const runReplace = async () => {
    if (!shown || !canReplace) return;
    setReplacing(true);
    try {
      const byPath = new Map(shown.result.hits.map((h) => [h.path, { path: h.path, name: h.name }] as const));
      const targets = [...byPath.values()];
      await (props.onReplaceAll ?? defaultSearchReplace.replaceAll)({
        targets,
        query: trimmed,
        replacement,
        options: opts,
        preserveCase,
        lease: shown.openFiles ? null : lease,
        openFiles: shown.openFiles,
        onProgress: (done, total) => progress.set({ done, total }),
      });
    } finally {
      progress.set(null);
      setReplacing(false);
      setRerun((n) => n + 1);
    }
  };

  let notice: string | null = null;
  if (!openFiles && scopes.length === 0) notice = t("workspace.searchNoRoots");
  else if (trimmed === "") notice = openFiles ? null : t("workspace.searchStart");
  else if (shown && hitCount === 0 && !searching) notice = t("workspace.searchNoResults");

  return (
    <div className="ws-search" data-testid="workspace-search">
      <div className="ws-search__query">
        <Button
          size="small"
          type="text"
          aria-label={t("workspace.replaceToggle")}
          aria-expanded={showReplace}
          onClick={() => setShowReplace((v) => !v)}
          data-testid="workspace-replace-toggle"
        >
          {showReplace ? "⌄" : "›"}
        </Button>
        <Input
          ref={(el) => {
            inputRef.current = el;
          }}
          size="small"
          value={query}
          placeholder={t("workspace.searchPlaceholder")}
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={onQueryKey}
          data-testid="workspace-search-input"
        />
        <Toggle
          on={caseSensitive}
          label="Aa"
          title={t("workspace.searchCaseSensitive")}
          onChange={(v) => setPref("workspaceSearchCaseSensitive", v)}
        />
        <Toggle
          on={wholeWord}
          label="ab"
          title={t("workspace.searchWholeWord")}
          onChange={(v) => setPref("workspaceSearchWholeWord", v)}
        />
        <Toggle
          on={regex}
          label=".*"
          title={t("workspace.searchRegex")}
          onChange={(v) => setPref("workspaceSearchRegex", v)}
        />
      </div>
      {showReplace ? (
        <div className="ws-search__replace">
          <Input
            size="small"
            value={replacement}
            placeholder={t("workspace.replacePlaceholder")}
            onChange={(e) => setReplacement(e.target.value)}
            data-testid="workspace-replace-input"
          />
          <Toggle on={preserveCase} label="Aa" title={t("workspace.preserveCase")} onChange={setPreserveCase} />
          <Button
            size="small"
            disabled={!canReplace}
            loading={replacing}
            onClick={() => void runReplace()}
            data-testid="workspace-replace-all"
          >
            {t("workspace.replaceAll")}
          </Button>
        </div>
      ) : null}
      {replacing ? <ReplaceProgress feed={progress} /> : null}
      {folderScope !== null ? (
        <div className="ws-search__scope">
          <span>{t("workspace.scope")}</span>
          <Typography.Text strong>{fileNameOf(folderScope)}</Typography.Text>
          <Button size="small" type="text" aria-label={t("workspace.clearScope")} onClick={props.onClearScope}>
            ×
          </Button>
        </div>
      ) : !openFiles && state.roots.length > 1 ? (
        <div className="ws-search__roots">
          {state.roots.map((r) => (
            <Checkbox
              key={r.path}
              checked={ticked.has(r.path)}
              onChange={(e) => {
                const next = new Set(ticked);
                if (e.target.checked) next.add(r.path);
                else next.delete(r.path);
                setTicked(next);
              }}
            >
              {r.name}
            </Checkbox>
          ))}
        </div>
      ) : null}
      {showReplace && shown?.result.truncated ? (
        <Alert type="warning" showIcon title={t("workspace.searchReplaceTruncated")} />
      ) : null}
      {error ? <Alert type="error" showIcon title={error} /> : null}
      {openFiles && trimmed === "" ? (
        <div className="ws-search__note">
          {t("workspace.searchNoFolder")}{" "}
          {props.onOpenFolder ? (
            <Button type="link" size="small" onClick={props.onOpenFolder}>
              {t("workspace.openFolder")}
            </Button>
          ) : null}
        </div>
      ) : null}
      {notice ? <div className="ws-search__note">{notice}</div> : null}
      {/* Kept mounted and only hidden between searches: mounting it again
          after a replace cost a task of about 100 ms. */}
      <Spin size="small" className="ws-search__spin" spinning={searching} style={searching ? undefined : HIDDEN} />
      {shown && hitCount > 0 && !shown.partial ? (
        <div className="ws-search__summary">{t("workspace.searchSummary", { count: hitCount, files: fileCount })}</div>
      ) : null}
      {shown?.result.truncated ? <div className="ws-search__note">{t("workspace.searchTruncated")}</div> : null}
      {shown && shown.result.goneScopes.length > 0 ? (
        <div className="ws-search__note">
          {t("workspace.searchScopesGone", { count: shown.result.goneScopes.length })}
        </div>
      ) : null}
      {shown && shown.result.unreadable.length > 0 ? (
        <Tooltip title={<div className="ws-pre">{shown.result.unreadable.join("\n")}</div>}>
          <div className="ws-search__note">
            {t("workspace.unreadableResults", { count: shown.result.unreadable.length })}
          </div>
        </Tooltip>
      ) : null}
      <ResultList groups={groups} folded={folded} activeHit={activeHit} onToggleFile={onToggleFile} onHit={onHit} />
    </div>
  );
}
