// The slash menu beside the "/": without a filter the commands stand under
// their category titles, with one in a single grid; the footer names the keys.
import { useEffect, useRef } from "react";
import { Tooltip } from "antd";
import { useTranslation } from "react-i18next";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { Z_INDEX_PANEL } from "../../ui/overlays/zIndex";
import { placeAtPos } from "../overlays/caretPlacement";
import { useEditorView, useStore } from "../overlays/useEditorView";
import { CATEGORY_ORDER, slashText, type SlashCommand } from "./slashCommands";
import { closeSlashMenu, runSlashCommand, slashMenu } from "./slashPlugin";
import "../completion/completion.css";

const WIDTH = 280;
const MAX_HEIGHT = 380;

export function SlashCommandMenu() {
  const { t } = useTranslation("editor");
  const view = useEditorView();
  const menu = useStore(slashMenu);
  const box = useRef<HTMLDivElement>(null);
  useOverlay("slash-command", closeSlashMenu, { enabled: !!menu, group: OverlayGroup.INPUT_ASSIST });
  useEffect(() => {
    box.current?.querySelector(".slash-menu__cell--selected")?.scrollIntoView({ block: "nearest" });
  }, [menu?.selected, menu?.filter]);
  if (!view || !menu) return null;
  const at = placeAtPos(view, menu.triggerPos, { width: WIDTH, maxHeight: MAX_HEIGHT });
  if (!at) return null;

  let index = 0;
  const cells = (commands: SlashCommand[]) => (
    <div className="slash-menu__grid">
      {commands.map((c) => {
        const i = index++;
        return (
          <Cell
            key={c.id}
            command={c}
            selected={i === menu.selected}
            onRun={() => runSlashCommand(view, menu, c)}
            onHover={() => slashMenu.set({ ...menu, selected: i })}
          />
        );
      })}
    </div>
  );
  const groups = menu.filter
    ? null
    : CATEGORY_ORDER.map((c) => ({ c, commands: menu.shown.filter((s) => s.category === c) })).filter(
        (g) => g.commands.length,
      );

  return (
    <div
      ref={box}
      className="slash-menu editor-floating"
      data-editor-chrome="true"
      data-testid="slash-menu"
      style={{ ...at, width: WIDTH, maxHeight: MAX_HEIGHT }}
      onMouseDown={(e) => e.preventDefault()}
    >
      {menu.shown.length === 0 ? <div className="slash-menu__empty">{t("slash.empty")}</div> : null}
      {groups
        ? groups.map((g) => (
            <section key={g.c}>
              <div className="slash-menu__title">{t(`slash.category.${g.c}`)}</div>
              {cells(g.commands)}
            </section>
          ))
        : cells(menu.shown)}
      <Footer />
    </div>
  );
}

function Cell({
  command,
  selected,
  onRun,
  onHover,
}: {
  command: SlashCommand;
  selected: boolean;
  onRun(): void;
  onHover(): void;
}) {
  const { t } = useTranslation();
  return (
    <Tooltip
      title={[slashText(command, command.label, t), slashText(command, command.description, t)]
        .filter(Boolean)
        .join(" — ")}
      zIndex={Z_INDEX_PANEL}
      mouseEnterDelay={0.4}
    >
      <button
        type="button"
        className={`slash-menu__cell${selected ? " slash-menu__cell--selected" : ""}`}
        data-command={command.id}
        onClick={onRun}
        onMouseEnter={onHover}
      >
        <span className="slash-menu__preview">{command.preview}</span>
        <span className="slash-menu__label">{slashText(command, command.label, t)}</span>
      </button>
    </Tooltip>
  );
}

function Footer() {
  const { t } = useTranslation("editor");
  return (
    <div className="slash-menu__footer">
      <span>↑↓ {t("slash.footer.navigate")}</span>
      <span>←→ {t("slash.footer.move")}</span>
      <span>↵ {t("slash.footer.select")}</span>
      <span>Esc {t("slash.footer.close")}</span>
    </div>
  );
}
