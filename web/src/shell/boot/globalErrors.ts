// Page-wide error handlers, installed before the boot run. They log and
// remove the splash and the light frame, so a failed start never leaves the
// user on them, and they do not suppress the browser's own reporting.
import { removeBootSplash } from "./splash";
import { activeLightFrame } from "./lightFrame";
import { scopedLog } from "../../base/logger";
const log = scopedLog("Global");
const RESIZE_LOOP = /^ResizeObserver loop/;

export function installGlobalErrorHandlers(target: Window = window): void {
  target.addEventListener("unhandledrejection", (event) => {
    log.error("Unhandled Promise rejection:", event.reason);
    removeBootSplash();
    activeLightFrame()?.end();
  });
  target.addEventListener("error", (event) => {
    // The engine's note that resize observers were left for the next frame
    // (a layout that changed while they were delivered) is no failure: the
    // start goes on, and the copy stays until the frame takes over.
    if (event.error == null && RESIZE_LOOP.test(event.message)) return;
    log.error("Uncaught error:", event.error ?? event.message);
    removeBootSplash();
    activeLightFrame()?.end();
  });
}
