// A thin fake of the injected host for page tests: answers by command name
// and records every call.
import { vi } from "vitest";
import type { HostEvent, RavloHost } from "../host";

type Answer = (args: Record<string, unknown>) => unknown;

export function installFakeHost(answers: Record<string, Answer> = {}, windowLabel = "w-2") {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const listeners = new Map<string, (e: HostEvent) => void>();
  const host: RavloHost = {
    windowLabel,
    invoke: async (cmd, args = {}) => {
      calls.push([cmd, args]);
      const answer = answers[cmd];
      if (!answer) throw `Command ${cmd} not found`;
      return answer(args);
    },
    listen: async (event, handler) => {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    },
  };
  (globalThis as { window?: unknown }).window = { __RAVLO_HOST__: host, location: { reload: vi.fn() } };
  return { calls, listeners };
}
