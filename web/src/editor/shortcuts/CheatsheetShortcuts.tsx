// The shortcut sheet, built from the one shortcut table.
import { Fragment } from "react";
import { useTranslation } from "react-i18next";
import { isMac, keyLabel } from "../../ui/platform/keyLabels";
import { SHORTCUT_GROUPS, SHORTCUTS, shortcutKeys, type ShortcutName } from "./shortcutTable";
import "./cheatsheet.css";

export default function CheatsheetShortcuts() {
  const { t } = useTranslation();
  const names = Object.keys(SHORTCUTS) as ShortcutName[];
  return (
    <div className="cheatsheet" data-testid="cheatsheet-shortcuts">
      <h3 className="cheatsheet__title">{t("editor:cheatsheet.shortcutsTitle")}</h3>
      {SHORTCUT_GROUPS.map((group) => (
        <section key={group.id} className="cheatsheet__group">
          <div className="cheatsheet__group-title">{t(group.titleKey)}</div>
          {names
            .filter((name) => SHORTCUTS[name].cheatsheet.group === group.id)
            .map((name) => (
              <div key={name} className="cheatsheet__row">
                <span className="cheatsheet__keys">
                  {shortcutKeys(name).map((key, i) => (
                    <Fragment key={i}>
                      {i > 0 && !isMac ? "+" : null}
                      <kbd>{keyLabel(key)}</kbd>
                    </Fragment>
                  ))}
                </span>
                <span>{t(SHORTCUTS[name].cheatsheet.descKey)}</span>
              </div>
            ))}
        </section>
      ))}
    </div>
  );
}
