// How far a replace across files has come, shown while it runs. The counts
// come from a feed of their own, so each settled file re-renders this line
// only, not the panel with its list of hits.
import { useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { createObservable, type Observable } from "../../base/observable";

export type ProgressFeed = Observable<{ done: number; total: number } | null>;

export const createProgressFeed = (): ProgressFeed => createObservable<{ done: number; total: number } | null>(null);

export function ReplaceProgress({ feed }: { feed: ProgressFeed }) {
  const { t } = useTranslation("shell");
  const counts = useSyncExternalStore(feed.subscribe, feed.get);
  if (!counts) return null;
  return (
    <div className="ws-search__progress" role="status" data-testid="workspace-replace-progress">
      {t("workspace.replaceProgress", counts)}
    </div>
  );
}
