// The window plugin's commands as this page uses them. Every call names the
// page's own window by its label.
import { currentWindowLabel, invoke, pluginCommand } from "./host";

function ownLabel(): string {
  return currentWindowLabel() ?? "main";
}

function windowCall<T = null>(command: string, extra: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(pluginCommand("window", command), { label: ownLabel(), ...extra });
}

export const nativeWindow = {
  setTitle: (value: string) => windowCall("set_title", { value }),
  /** "dark", "light", or null for the system's choice. */
  setTheme: (value: "dark" | "light" | null) => windowCall("set_theme", { value }),
  setFullscreen: (value: boolean) => windowCall("set_fullscreen", { value }),
  isFullscreen: () => windowCall<boolean>("is_fullscreen"),
  show: () => windowCall("show"),
  unminimize: () => windowCall("unminimize"),
  setFocus: () => windowCall("set_focus"),
  hide: () => windowCall("hide"),
  destroy: () => windowCall("destroy"),
};
