// The web theme designer: the maker's page for building advanced themes,
// opened in the system browser in the interface language.
import { siteUrl } from "../i18n";
import { openExternal } from "../ui/platform/linkOpener";
import { scopedLog } from "../base/logger";
const log = scopedLog("theme");

export const THEME_DESIGNER_PATH = "/ravlo-md-theme/";

export function openThemeDesigner(): Promise<void> {
  return openExternal(siteUrl(THEME_DESIGNER_PATH)).catch((e) => log.warn("无法打开主题设计页:", e));
}
