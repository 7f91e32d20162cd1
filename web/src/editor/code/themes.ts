// The code highlight theme: each theme's style sheet is part of the page's
// own assets and is put into one style element of the document head. The
// chosen theme is the preference `codeHighlightTheme`, followed from any
// window.
import { useEffect, useState } from "react";
import { logger } from "../../base/logger";
import { preferencesPort } from "../../ports/preferences";
import { CODE_THEMES } from "../../themes/codeThemes";
import { scopedLog } from "../../base/logger";
const log = scopedLog("code-block");

export const THEME_ELEMENT_ID = "hljs-theme-link";
export const DEFAULT_CODE_THEME = "atom-one-dark";

const STYLES: Record<string, () => Promise<{ default: string }>> = {
  github: () => import("highlight.js/styles/github.css?raw"),
  "github-dark": () => import("highlight.js/styles/github-dark.css?raw"),
  monokai: () => import("highlight.js/styles/monokai.css?raw"),
  "atom-one-dark": () => import("highlight.js/styles/atom-one-dark.css?raw"),
  "atom-one-light": () => import("highlight.js/styles/atom-one-light.css?raw"),
  vs: () => import("highlight.js/styles/vs.css?raw"),
  vs2015: () => import("highlight.js/styles/vs2015.css?raw"),
  "stackoverflow-light": () => import("highlight.js/styles/stackoverflow-light.css?raw"),
  "stackoverflow-dark": () => import("highlight.js/styles/stackoverflow-dark.css?raw"),
};

const inFlight = new Map<string, Promise<void>>();

/** Puts the theme's style in place; a theme already shown leaves the head untouched. */
export function applyCodeTheme(id: string): Promise<void> {
  const load = STYLES[id];
  if (!load || !CODE_THEMES.some((t) => t.id === id))
    return Promise.reject(new Error(`No bundled CSS for highlight theme: ${id}`));
  const current = document.getElementById(THEME_ELEMENT_ID);
  if (current?.getAttribute("data-theme") === id) {
    logger.debug("CodeBlock:Theme", `主题已是 "${id}"，跳过加载`);
    return Promise.resolve();
  }
  const running = inFlight.get(id);
  if (running) return running;
  logger.info("CodeBlock:Theme", `正在加载主题: ${id}`);
  const job = load()
    .then(({ default: css }) => {
      document.getElementById(THEME_ELEMENT_ID)?.remove();
      const style = document.createElement("style");
      style.id = THEME_ELEMENT_ID;
      style.setAttribute("data-theme", id);
      style.textContent = css;
      document.head.appendChild(style);
      logger.info("CodeBlock:Theme", `主题 "${id}" 注入完成`);
    })
    .finally(() => inFlight.delete(id));
  inFlight.set(id, job);
  return job;
}

export function preferredCodeTheme(): string {
  const id = preferencesPort().getPreference("codeHighlightTheme");
  return typeof id === "string" && STYLES[id] ? id : DEFAULT_CODE_THEME;
}

let following = false;

/** At page start: the preference's theme, then every later change of it. */
export function followCodeThemePreference(): void {
  if (following || typeof document === "undefined") return;
  following = true;
  const apply = () => applyCodeTheme(preferredCodeTheme()).catch((error) => log.error("启动应用高亮主题失败:", error));
  void apply();
  preferencesPort().subscribePreferences(() => void apply());
}

/** The theme hook of the toolbar and the settings dialog. */
export function useCodeTheme(): { theme: string; isLoading: boolean; changeTheme(id: string): Promise<void> } {
  const [theme, setTheme] = useState(preferredCodeTheme);
  const [isLoading, setLoading] = useState(false);
  useEffect(() => preferencesPort().subscribePreferences(() => setTheme(preferredCodeTheme())), []);
  const changeTheme = async (id: string) => {
    setLoading(true);
    try {
      await applyCodeTheme(id);
      setTheme(id);
      preferencesPort().setPreference("codeHighlightTheme", id);
    } catch (error) {
      log.error("切换高亮主题失败:", error);
    } finally {
      setLoading(false);
    }
  };
  return { theme, isLoading, changeTheme };
}
