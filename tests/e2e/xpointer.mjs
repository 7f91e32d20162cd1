// Real pointer input on the X display and the windows it shows: what a user's
// click does, beyond the events WebDriver synthesises inside the web view.
// Uses the X test extension through Python's ctypes, so nothing is built.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";

const PYTHON = existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";

const CLICK = `
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
d = x11.XOpenDisplay(None)
if not d:
    sys.exit("no X display")
x, y, button = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
xtst.XTestFakeMotionEvent(d, -1, x, y, 0); x11.XFlush(d); time.sleep(0.1)
xtst.XTestFakeButtonEvent(d, button, 1, 0); x11.XFlush(d); time.sleep(0.05)
xtst.XTestFakeButtonEvent(d, button, 0, 0); x11.XFlush(d)
x11.XCloseDisplay(d)
`;

/** Clicks at screen coordinates with a real X button press (1 left, 3 right). */
export function xClick(x, y, button) {
  execFileSync(PYTHON, ["-c", CLICK, String(Math.round(x)), String(Math.round(y)), String(button)], { timeout: 10000 });
}

/** The top-level X windows that are currently shown (a pop-up menu is one). */
export function viewableTopLevels() {
  const tree = execFileSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+)/gm)].map((m) => m[1]);
  return ids.filter((id) => {
    try {
      return /Map State: IsViewable/.test(execFileSync("xwininfo", ["-id", id, "-stats"], { encoding: "utf8" }));
    } catch {
      return false; // gone meanwhile
    }
  });
}
