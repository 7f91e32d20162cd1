// The editor's "ai" plugin and the gate of the assistant's panel. Both stay
// small: the assistant itself (transport, prompts, panel) loads only once
// the user has switched it on, and a switch to off ends a running action.
import { createElement, lazy, Suspense, useSyncExternalStore, type ComponentType } from "react";
import { Plugin, PluginKey } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../base/observable";
import { overShownView } from "../editor/overlays/editorOverlays";
import { registerOverlayComponent } from "../editor/overlays/overlayRegistry";
import { registerEditorSide } from "../editor/pluginSlots";
import type { EditorPlugin } from "../markdown";
import { aiPort, type AiSurfaceItem } from "../ports/ai";
import { getPreference, subscribePreferences } from "../preferences/preferences";
import { listAiActions, type AiAction, type AiSurface } from "./actions";
import { installAiAutomationHooks } from "./automationHooks";
import { installAiSurfaces } from "./surfaces";

type PageAssistant = typeof import("./wiring");

const switchedOn = createObservable<boolean>(false);
let loading: Promise<PageAssistant> | null = null;
let watching = false;

/** The assistant's module, loaded on first use. */
export function loadAssistant(): Promise<PageAssistant> {
  loading ??= import("./wiring").then((m) => {
    m.followAiPreference();
    return m;
  });
  return loading;
}

function adopt(on: boolean): void {
  switchedOn.set(on);
  if (on) void loadAssistant();
}

// The record read at start-up is no change a subscriber hears of: every
// editor that starts reads the switch again.
function watchSwitch(): void {
  if (!watching) {
    watching = true;
    subscribePreferences((prefs) => adopt(prefs.ai?.enabled === true));
  }
  adopt(getPreference("ai")?.enabled === true);
}

export function isAiSwitchedOn(): boolean {
  return getPreference("ai")?.enabled === true;
}

function aiViewPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("ai"),
    view: (view: EditorView) => {
      watchSwitch();
      return {
        destroy() {
          // Closing the editor ends the run that writes into it.
          if (!loading) return;
          void loading.then(({ assistant }) => {
            if (assistant.getAiRunState().view === view) assistant.cancelAiRun();
          });
        },
      };
    },
  });
}

export function aiEditorPlugin(): EditorPlugin {
  return { name: "ai", pmPlugins: [aiViewPlugin()] };
}

const AiPanelLazy = lazy(async () => ({ default: (await import("./AiPanel")).AiPanel }));

/** The "ai-panel" overlay: nothing while the assistant is off. */
export const AiPanelGate: ComponentType<{ view: EditorView }> = ({ view }) => {
  const on = useSyncExternalStore(switchedOn.subscribe, switchedOn.get, switchedOn.get);
  if (!on) return null;
  return createElement(Suspense, { fallback: null }, createElement(AiPanelLazy, { view }));
};

function surfaceItems(surface: AiSurface, keep: (action: AiAction) => boolean = () => true): AiSurfaceItem[] {
  if (!isAiSwitchedOn()) return [];
  return listAiActions(surface)
    .filter(keep)
    .map((action) => ({
      id: `ai-${action.id}`,
      actionId: action.id,
      label: action.labelKey ?? action.label ?? action.id,
      labelIsKey: Boolean(action.labelKey),
      ...(action.descriptionKey ? { descriptionKey: action.descriptionKey } : {}),
    }));
}

/** Puts the assistant behind the AI port, for the editor's surfaces and the frame's menus. */
/** The assistant's port, and its editor plugin and panel overlay put into the editor. */
export function installAiPort(): () => void {
  const removeSide = registerEditorSide("ai", aiEditorPlugin);
  registerOverlayComponent("ai-panel", overShownView(AiPanelGate), { deferred: true });
  watchSwitch();
  installAiAutomationHooks();
  const removeSurfaces = installAiSurfaces();
  const removePort = aiPort.install({
    isEnabled: isAiSwitchedOn,
    subscribeEnabled: (listener) => switchedOn.subscribe(listener),
    toolbarItems: () => surfaceItems("toolbar"),
    slashItems: () => surfaceItems("slash", (action) => !action.requiresSelection),
    contextMenuItems: () => surfaceItems("context-menu"),
    runAiAction: (actionId) => {
      if (isAiSwitchedOn()) void loadAssistant().then(({ assistant }) => assistant.runAiAction(actionId));
    },
    openAiActionPicker: () => {
      if (isAiSwitchedOn()) void loadAssistant().then(({ assistant }) => assistant.openAiActionPicker());
    },
    cancelAiRun: () => {
      if (loading) void loading.then(({ assistant }) => assistant.cancelAiRun());
    },
  });
  return () => {
    removeSide();
    removePort();
    removeSurfaces();
  };
}
