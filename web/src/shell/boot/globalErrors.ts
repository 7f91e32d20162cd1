// Page-wide error handlers, installed before the boot run. They log and
// remove the splash, so a failed start never leaves the user on it, and they
// do not suppress the browser's own reporting.
import { removeBootSplash } from "./splash";
import { scopedLog } from "../../base/logger";
const log = scopedLog("Global");

export function installGlobalErrorHandlers(target: Window = window): void {
  target.addEventListener("unhandledrejection", (event) => {
    log.error("Unhandled Promise rejection:", event.reason);
    removeBootSplash();
  });
  target.addEventListener("error", (event) => {
    log.error("Uncaught error:", event.error ?? event.message);
    removeBootSplash();
  });
}
