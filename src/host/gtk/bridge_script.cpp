/*
 * Builds the JavaScript that gives a page its side of the bridge to the native program. The text
 * is fixed except for the window label. In the page, invoke posts a command with its arguments as
 * JSON and settles its promise from the reply, turning base64 bytes into an ArrayBuffer; listen
 * keeps handlers by event name, and the native side calls the deliver function to run them. The
 * script leaves without defining anything when the page has another origin, sits in a frame,
 * already has the bridge or lacks the message handler.
 */
#include "host/gtk/bridge_script.h"

#include "base/json.h"

namespace host::gtk {

namespace {

// Runs at document start in the top frame. Calls travel as JSON text through
// the "ravloHost" message handler, whose reply is a JSON envelope
// {ok, value | error | bytes}. Events arrive through __ravloHostDeliver in
// the order the native side emitted them. __RAVLO_WEB_MESSAGE__ posts texts
// to the web view's drop-path channel.
constexpr const char* kScript = R"JS((() => {
  if (window.location.protocol !== "ravlomd:" || window.location.host !== "localhost") return;
  if (window.top !== window || window.__RAVLO_HOST__) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ravloHost;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const listeners = new Map();
  const decodeBytes = (b64) => {
    const bin = atob(b64);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out.buffer;
  };
  const invoke = (cmd, args) => {
    let text;
    try {
      text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    return post(text).then((reply) => {
      const r = JSON.parse(reply);
      if (!r.ok) throw r.error;
      return "bytes" in r ? decodeBytes(r.bytes) : r.value;
    });
  };
  const listen = (event, handler) => {
    const name = String(event);
    if (typeof handler !== "function") return Promise.reject("handler must be a function");
    let set = listeners.get(name);
    if (!set) listeners.set(name, (set = new Set()));
    const entry = { handler };
    set.add(entry);
    return Promise.resolve(() => {
      set.delete(entry);
    });
  };
  Object.defineProperty(window, "__ravloHostDeliver", {
    value: (event, payload) => {
      const set = listeners.get(event);
      if (!set) return;
      for (const entry of [...set]) {
        try {
          entry.handler({ event, payload });
        } catch (e) {
          console.error("[host] listener of " + event + " failed", e);
        }
      }
    },
    enumerable: false,
  });
  Object.defineProperty(window, "__RAVLO_HOST__", {
    value: Object.freeze({ invoke, listen, windowLabel: __LABEL__ }),
    enumerable: false,
  });
  // The drop-path channel: texts posted here reach the web view's drop
  // observer together with what the toolkit reported about dropped files.
  const dropPath = window.webkit.messageHandlers.ravloDropPath;
  if (dropPath) {
    const postDropPath = dropPath.postMessage.bind(dropPath);
    Object.defineProperty(window, "__RAVLO_WEB_MESSAGE__", {
      value: Object.freeze({
        postMessage: (text) => {
          postDropPath(String(text)).catch(() => {});
        },
      }),
      enumerable: false,
    });
  }
})();
)JS";

}  // namespace

std::string bridge_script(const std::string& window_label) {
  std::string s = kScript;
  const std::string placeholder = "__LABEL__";
  // The label goes in as a quoted and escaped JSON string: main becomes "main", and a quote inside
  // a label cannot end the literal. The placeholder must stand in the script exactly once: just
  // the first one is replaced, and without one find gives npos, on which replace throws.
  s.replace(s.find(placeholder), placeholder.size(), Json(window_label).dump());
  return s;
}

}  // namespace host::gtk
