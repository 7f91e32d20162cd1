// The status bar's place at the bottom of the window. Until the status bar
// with its counts and switches lands, it holds the docked media windows and
// the notice list, so that neither is ever out of reach.
import { Button, Tooltip } from "antd";
import { useTranslation } from "react-i18next";
import { NoticeBell } from "../actions/NoticeBell";
import { IconFont } from "../chrome/IconFont";

export interface DockedMedia {
  id: string;
  name: string;
}

export interface StatusBarRegionProps {
  docked: readonly DockedMedia[];
  onRestoreMedia(id: string): void;
  onCloseMedia(id: string): void;
}

export function StatusBarRegion({ docked, onRestoreMedia, onCloseMedia }: StatusBarRegionProps) {
  const { t } = useTranslation();
  return (
    <footer className="app-statusbar" data-testid="status-bar">
      <div className="app-statusbar__start">
        {docked.map((media) => (
          <span key={media.id} className="app-statusbar__media" data-media-id={media.id}>
            <Button type="text" size="small" onClick={() => onRestoreMedia(media.id)}>
              {media.name}
            </Button>
            <Tooltip title={t("common:close")}>
              <Button type="text" size="small" aria-label={t("common:close")} icon={<IconFont type="mdicon-close" />} onClick={() => onCloseMedia(media.id)} />
            </Tooltip>
          </span>
        ))}
      </div>
      <div className="app-statusbar__end">
        <NoticeBell />
      </div>
    </footer>
  );
}
