// The window's layout state as a hook: read from storage at mount, written
// back after every change once the asynchronous read has finished, with the
// zen preferences followed from the preference record.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { pageStorage } from "../../preferences/pageStorage";
import { preferencesPort } from "../../ports/preferences";
import {
  DEFAULT_PANEL_STATE,
  deriveVisibility,
  groupOfTab,
  normalizeZenPreferences,
  PANEL_STATE_KEY,
  parsePanelState,
  rememberedTabOf,
  sameZenPreferences,
  serializePanelState,
  togglePanel as togglePanelRule,
  zenPreferenceUpdate,
  type ActivityGroupId,
  type LayoutVisibility,
  type LeftTab,
  type PanelKey,
  type PanelState,
  type RightTab,
  type ZenPreferences,
} from "./panelState";

export interface LayoutStore {
  getItemSync(key: string): string | null;
  getItem(key: string): Promise<string | null>;
  setItem(key: string, text: string): Promise<void>;
}

/** The controls menus and panels are handed. */
export interface ViewControls {
  visibility: LayoutVisibility;
  togglePanel(key: PanelKey): void;
  toggleZenMode(): void;
  showLeftTab(tab: LeftTab): void;
  showRightTab(tab: RightTab): void;
}

export interface LayoutState extends PanelState, ViewControls {
  visibility: LayoutVisibility;
  zenPreferences: ZenPreferences;
  toggleCollapsed(): void;
  toggleThemeSider(): void;
  toggleToolbar(): void;
  toggleTopBar(): void;
  toggleTabBar(): void;
  setLeftTab(tab: LeftTab): void;
  rememberedLeftTab(group: ActivityGroupId): LeftTab;
  setRightTab(tab: RightTab): void;
  setSiderWidth(width: number): void;
  setTriggerElement(element: HTMLElement | null): void;
}

function readSync(store: LayoutStore): PanelState {
  try {
    return parsePanelState(store.getItemSync(PANEL_STATE_KEY));
  } catch {
    return { ...DEFAULT_PANEL_STATE };
  }
}

function readZen(): ZenPreferences {
  try {
    return normalizeZenPreferences(preferencesPort().getPreference("zenMode"));
  } catch {
    return normalizeZenPreferences(null);
  }
}

/** Puts the focus back where a hidden panel was opened from, in the next frame. */
function returnFocus(trigger: HTMLElement | null, key: PanelKey): void {
  requestAnimationFrame(() => {
    if (trigger && trigger.isConnected) {
      trigger.focus();
      return;
    }
    if (key === "leftSider") document.querySelector<HTMLElement>('[data-panel-toggle="leftSider"]')?.focus();
  });
}

export function useLayoutState(store: LayoutStore = pageStorage): LayoutState {
  const [state, setState] = useState<PanelState>(() => readSync(store));
  const first = useRef(state);
  const loaded = useRef(false);
  const [zen, setZen] = useState<ZenPreferences>(readZen);
  const stateRef = useRef(state);
  stateRef.current = state;
  const zenRef = useRef(zen);
  zenRef.current = zen;
  const trigger = useRef<HTMLElement | null>(null);
  const remembered = useRef(new Map<ActivityGroupId, LeftTab>([[groupOfTab(state.leftTab), state.leftTab]]));

  const write = (next: PanelState) =>
    void store.setItem(PANEL_STATE_KEY, serializePanelState(next)).catch(() => undefined);

  useEffect(() => {
    let cancelled = false;
    store
      .getItem(PANEL_STATE_KEY)
      .catch(() => null)
      .then((text) => {
        if (cancelled) return;
        loaded.current = true;
        const stored = text === null || text === undefined ? null : parsePanelState(text);
        const untouched = stateRef.current === first.current;
        // The stored layout is most often the one the synchronous read gave:
        // then the frame is not rendered again for it.
        if (stored && !(untouched && serializePanelState(stored) === serializePanelState(first.current))) {
          setState(stored);
        } else if (!stored) {
          write(stateRef.current);
        }
      });
    return () => {
      cancelled = true;
    };
  }, [store]);

  useEffect(() => {
    if (loaded.current) write(state);
  }, [state, store]);

  useEffect(() => {
    remembered.current.set(groupOfTab(state.leftTab), state.leftTab);
  }, [state.leftTab]);

  useEffect(
    () =>
      preferencesPort().subscribePreferences((record) => {
        const next = normalizeZenPreferences(record.zenMode);
        if (!sameZenPreferences(next, zenRef.current)) setZen(next);
      }),
    [],
  );

  const patch = useCallback((change: Partial<PanelState>) => setState((s) => ({ ...s, ...change })), []);

  const storeZen = useCallback((next: ZenPreferences) => {
    setZen(next);
    preferencesPort().setPreference("zenMode", next);
  }, []);

  const togglePanel = useCallback(
    (key: PanelKey) => {
      const change = togglePanelRule(stateRef.current, zenRef.current, key);
      patch(change.patch);
      if (change.zen) storeZen(change.zen);
      if (!change.visible) returnFocus(trigger.current, key);
    },
    [patch, storeZen],
  );

  const remember = (tab: LeftTab) => remembered.current.set(groupOfTab(tab), tab);

  const showLeftTab = useCallback(
    (tab: LeftTab) => {
      remember(tab);
      patch({ zenMode: false, collapsed: false, leftTab: tab });
    },
    [patch],
  );

  const setLeftTab = useCallback(
    (tab: LeftTab) => {
      remember(tab);
      patch({ leftTab: tab });
    },
    [patch],
  );

  const showRightTab = useCallback(
    (tab: RightTab) => {
      patch(tab === "resourceInfo" ? { themeSiderVisible: true } : { themeSiderVisible: true, rightTab: tab });
      if (stateRef.current.zenMode) {
        const next = zenPreferenceUpdate(zenRef.current, "rightSider", true);
        if (next) storeZen(next);
      }
    },
    [patch, storeZen],
  );

  const setRightTab = useCallback(
    (tab: RightTab) => {
      if (tab === "resourceInfo" || tab === stateRef.current.rightTab) return;
      patch({ rightTab: tab });
    },
    [patch],
  );

  const visibility = useMemo(() => deriveVisibility(state, zen), [state, zen]);

  return {
    ...state,
    visibility,
    zenPreferences: zen,
    togglePanel,
    toggleCollapsed: useCallback(() => togglePanel("leftSider"), [togglePanel]),
    toggleThemeSider: useCallback(() => togglePanel("rightSider"), [togglePanel]),
    toggleToolbar: useCallback(() => togglePanel("toolbar"), [togglePanel]),
    toggleTopBar: useCallback(() => togglePanel("topBar"), [togglePanel]),
    toggleTabBar: useCallback(() => togglePanel("tabBar"), [togglePanel]),
    toggleZenMode: useCallback(() => setState((s) => ({ ...s, zenMode: !s.zenMode })), []),
    showLeftTab,
    setLeftTab,
    rememberedLeftTab: useCallback((group: ActivityGroupId) => rememberedTabOf(remembered.current, group), []),
    showRightTab,
    setRightTab,
    setSiderWidth: useCallback((width: number) => patch({ siderWidth: width }), [patch]),
    setTriggerElement: useCallback((element: HTMLElement | null) => {
      trigger.current = element;
    }, []),
  };
}
