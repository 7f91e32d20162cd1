// For page tests in a browser-like environment: a desktop window whose
// announcements come back to every listener, this window's included, and the
// page's state signal listening to it.
import type { HostEvent, RavloHost } from "../../bridge/host";

export async function installStateHost() {
  const listeners: Array<(e: HostEvent) => void> = [];
  const announced: string[] = [];
  const deliver = (kind: string) => listeners.forEach((l) => l({ event: "state-changed", payload: { kind } }));
  const host: RavloHost = {
    windowLabel: "main",
    invoke: async (cmd, args = {}) => {
      if (cmd !== "notify_state_changed") throw `Command ${cmd} not found`;
      announced.push(String(args.kind));
      deliver(String(args.kind));
      return null;
    },
    listen: async (_event, handler) => {
      listeners.push(handler);
      return () => undefined;
    },
  };
  window.__RAVLO_HOST__ = host;
  await (await import("../../state/stateSync")).startStateSync();
  return { announced, deliver };
}
