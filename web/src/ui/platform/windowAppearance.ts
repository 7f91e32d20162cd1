// The native window's title and theme. Only inside the desktop program; every
// failure is ignored, since the page works the same without them.
import { isNativeShell } from "../../bridge/host";

export async function setWindowTitle(text: string): Promise<void> {
  if (!isNativeShell()) return;
  try {
    const { nativeWindow } = await import("../../bridge/window");
    await nativeWindow.setTitle(text);
  } catch {
    /* the title is cosmetic */
  }
}

export async function setWindowTheme(theme: "dark" | "light"): Promise<void> {
  if (!isNativeShell()) return;
  try {
    const { nativeWindow } = await import("../../bridge/window");
    await nativeWindow.setTheme(theme);
  } catch {
    /* the frame colour is cosmetic */
  }
}
