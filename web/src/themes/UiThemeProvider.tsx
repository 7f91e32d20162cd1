// The interface theme of the whole page. The chosen template's id lives in
// page storage; a change is announced so every window follows at once, and
// the html element carries data-ui-theme for the style sheets and the paper.
import { ConfigProvider, type ThemeConfig } from "antd";
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import { preferencesPort, type UiThemeValue } from "../ports/preferences";
import { pageStorage } from "../preferences/pageStorage";
import { announceStateChange, onStateChanged } from "../state/stateSync";
import { Z_INDEX_POPUP_BASE } from "../ui/overlays/zIndex";
import {
  CURRENT_UI_TEMPLATE_KEY,
  DARK_UI_TEMPLATE_ID,
  findUiTemplate,
  isDarkTemplate,
  LIGHT_UI_TEMPLATE_ID,
  readCurrentUiTemplateId,
  uiThemeConfig,
} from "./uiThemes";

const UiThemeContext = createContext<UiThemeValue | null>(null);

const TRANSITION_CLASS = "theme-transitioning";
const TRANSITION_MS = 300;

const THEMED_PROPERTIES = new Set([
  "color",
  "background-color",
  "border-top-color",
  "border-right-color",
  "border-bottom-color",
  "border-left-color",
  "box-shadow",
  "fill",
  "stroke",
]);

/**
 * Ends the colour transitions the theme change started. The engine can leave
 * one standing half-way once its element's transition rule is gone (seen on
 * a code block given a light highlight theme just after the switch to the
 * dark interface: it kept a grey half-way background), so every one left
 * when the transition time is over is set to its end.
 */
function finishThemeTransitions(): void {
  if (typeof document.getAnimations !== "function" || typeof CSSTransition === "undefined") return;
  for (const animation of document.getAnimations())
    if (animation instanceof CSSTransition && THEMED_PROPERTIES.has(animation.transitionProperty)) animation.finish();
}

export function UiThemeProvider({ children }: { children?: ReactNode }) {
  const [currentTemplateId, setCurrentId] = useState(readCurrentUiTemplateId);
  const template = useMemo(() => findUiTemplate(currentTemplateId), [currentTemplateId]);
  const themeConfig = useMemo(() => uiThemeConfig(template), [template]);
  const isDark = isDarkTemplate(template);

  useLayoutEffect(() => {
    document.documentElement.setAttribute("data-ui-theme", isDark ? "dark" : "light");
  }, [isDark]);

  useEffect(() => {
    preferencesPort().uiThemeConfigStore.set(themeConfig);
  }, [themeConfig]);

  // Another window chose a theme (or this one did): follow it without a
  // transition. The signal can overtake the stored value on its way to this
  // window, so the storage event of the key is followed as well.
  useEffect(() => {
    const follow = () => setCurrentId(readCurrentUiTemplateId());
    const offs = [onStateChanged("theme", follow), pageStorage.subscribe(CURRENT_UI_TEMPLATE_KEY, follow)];
    return () => offs.forEach((off) => off());
  }, []);

  const transitionEnd = useRef<ReturnType<typeof setTimeout> | null>(null);
  const setTemplate = useCallback((id: string) => {
    const root = document.documentElement;
    root.classList.add(TRANSITION_CLASS);
    if (transitionEnd.current !== null) clearTimeout(transitionEnd.current);
    requestAnimationFrame(() => {
      setCurrentId(id);
      void pageStorage
        .setItem(CURRENT_UI_TEMPLATE_KEY, id)
        .catch(() => undefined)
        .then(() => announceStateChange("theme"));
    });
    transitionEnd.current = setTimeout(() => {
      transitionEnd.current = null;
      root.classList.remove(TRANSITION_CLASS);
      finishThemeTransitions();
    }, TRANSITION_MS);
  }, []);

  const toggleTheme = useCallback(
    () => setTemplate(isDark ? LIGHT_UI_TEMPLATE_ID : DARK_UI_TEMPLATE_ID),
    [isDark, setTemplate],
  );

  const value = useMemo<UiThemeValue>(
    () => ({ currentTemplateId, setTemplate, themeConfig, isDark, toggleTheme }),
    [currentTemplateId, setTemplate, themeConfig, isDark, toggleTheme],
  );
  return <UiThemeContext.Provider value={value}>{children}</UiThemeContext.Provider>;
}

export function useUiTheme(): UiThemeValue {
  const value = useContext(UiThemeContext);
  if (!value) throw new Error("useUiTheme must be used within a UiThemeProvider");
  return value;
}

/** The current interface configuration for roots rendered apart from the page's tree (node views). */
export function PortalThemeProvider({ children }: { children?: ReactNode }) {
  const store = preferencesPort().uiThemeConfigStore;
  const config = useSyncExternalStore(store.subscribe, store.get, store.get);
  const theme = useMemo<ThemeConfig>(
    () => ({ ...config, token: { ...config.token, zIndexPopupBase: Z_INDEX_POPUP_BASE } }),
    [config],
  );
  return <ConfigProvider theme={theme}>{children}</ConfigProvider>;
}
