// Holds the content-theme state for the editor route and writes its
// persisted part 250 ms after the last change (and at once when the route
// goes, so the last change is never lost). The style tree and palette are
// never written: the active template supplies them again after a restart.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useReducer,
  useRef,
  type Dispatch,
  type ReactNode,
} from "react";
import { pageStorage } from "../preferences/pageStorage";
import type { PaletteEntry } from "./palette";
import {
  persistedPart,
  readThemeSettings,
  THEME_SETTINGS_KEY,
  themeReducer,
  type ThemeAction,
  type ThemeSettings,
} from "./themeSettings";

export interface ThemeContextValue {
  state: ThemeSettings;
  dispatch: Dispatch<ThemeAction>;
  /** The state with every action dispatched so far, also those not rendered yet. */
  getState(): ThemeSettings;
}

const ThemeContext = createContext<ThemeContextValue | null>(null);
const PaletteContext = createContext<PaletteEntry[]>([]);

const PERSIST_DELAY_MS = 250;

export interface ThemeProviderProps {
  settingsKey?: string;
  /** Accepted for the frame's call; this build keeps no undo history of theme changes. */
  enableHistory?: boolean;
  children?: ReactNode;
}

export function ThemeProvider({ settingsKey = THEME_SETTINGS_KEY, children }: ThemeProviderProps) {
  const [state, reactDispatch] = useReducer(themeReducer, settingsKey, (key: string) =>
    readThemeSettings(pageStorage.getItemSync(key)),
  );
  // Handlers of other windows' changes can run between a dispatch and the
  // render that shows it; they read this instead of the rendered state.
  const latest = useRef(state);
  const dispatch = useCallback((action: ThemeAction) => {
    latest.current = themeReducer(latest.current, action);
    reactDispatch(action);
  }, []);
  const getState = useCallback(() => latest.current, []);
  const value = useMemo(() => ({ state, dispatch, getState }), [state, dispatch, getState]);
  const text = JSON.stringify(persistedPart(state));
  const written = useRef(text);
  const pending = useRef<{ timer: ReturnType<typeof setTimeout>; text: string } | null>(null);

  useEffect(() => {
    if (text === written.current) return;
    const write = () => {
      pending.current = null;
      written.current = text;
      void pageStorage.setItem(settingsKey, text).catch(() => undefined);
    };
    const timer = setTimeout(write, PERSIST_DELAY_MS);
    pending.current = { timer, text };
    return () => clearTimeout(timer);
  }, [text, settingsKey]);

  useEffect(
    () => () => {
      const last = pending.current;
      if (last) void pageStorage.setItem(settingsKey, last.text).catch(() => undefined);
    },
    [settingsKey],
  );

  return (
    <ThemeContext.Provider value={value}>
      <PaletteContext.Provider value={state.palette}>{children}</PaletteContext.Provider>
    </ThemeContext.Provider>
  );
}

export function useTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error("useTheme must be used within a ThemeProvider");
  return value;
}

/** The palette alone, for components that need nothing else. */
export const usePalette = (): PaletteEntry[] => useContext(PaletteContext);
