// Display texts of diagram types, themes, looks and settings.
import { translate } from "../../i18n";
import { DIAGRAM_WORDS, type SettingOption, type TypeSetting } from "./settings";

const LABELLED = new Set<string>(DIAGRAM_WORDS.filter((w) => w !== "graph"));

export function diagramTypeLabel(type: string): string {
  return LABELLED.has(type) ? translate(`editor:mermaid.type.${type}`) : type;
}

export const themeLabel = (theme: string) => translate(`editor:mermaid.theme.${theme}`);
export const lookLabel = (look: string) => translate(`editor:mermaid.look.${look || "default"}`);
export const settingLabel = (setting: TypeSetting) => translate(`editor:mermaid.cfg.${setting.labelKey}`);

export function optionLabel(option: SettingOption): string {
  if (option.labelKey) {
    const text = translate(`editor:mermaid.opt.${option.labelKey}`);
    return /^(TB|LR|BT|RL)$/.test(option.value) ? `${option.value} ${text}` : text;
  }
  return option.label ?? option.value;
}
