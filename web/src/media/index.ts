// Rich content and media: handing files to the system and the asset grant.
import { openLocalPath, revealInFolder as revealWrapper } from "../bridge/commands";
import { invoke } from "../bridge/host";
import { translate } from "../i18n";
import { NOTICE_KEY_REVEAL, showNotice } from "../ui/actions";
import { createSystemHandover } from "./systemHandover";

export { canOpenWithSystem, createSystemHandover, EXECUTABLE_SUFFIXES } from "./systemHandover";
export type { SystemHandover, SystemHandoverDeps } from "./systemHandover";
export { convertFileSrc } from "../bridge/assetUrl";

const handover = createSystemHandover({
  reveal: revealWrapper,
  open: openLocalPath,
  invoke,
  notice: (notice) => showNotice(notice, NOTICE_KEY_REVEAL),
  translate: (key, values) => translate(key, values),
});

/** Shows the file selected in the file manager; a failure posts a warning notice. */
export const revealInFolder = handover.revealInFolder;
/** Opens the file with its system program; a failure posts a warning notice. */
export const openWithSystem = handover.openWithSystem;
/** Grants one workspace file to the asset scheme; false (and a console warning) when refused. */
export const grantAssetFileScope = handover.grantAssetFileScope;
