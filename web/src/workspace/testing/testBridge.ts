// A fake of the native bridge for workspace tests: commands answer from
// handlers (which may hold their answer back), failures are thrown as the
// native side's own texts, and events are delivered by hand.
import { createWorkspaceCommands } from "../commands";
import { createRecentWorkspaces, type RecordCollection } from "../recents";
import type { TreeNode } from "../types";

type Handler = (args: Record<string, unknown>) => unknown;

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

export function fakeBridge(handlers: Record<string, Handler> = {}) {
  const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const invoke = async (cmd: string, args: Record<string, unknown> = {}) => {
    calls.push({ cmd, args });
    const handler = handlers[cmd];
    if (!handler) throw `Command ${cmd} not found`;
    return handler(args);
  };
  return {
    calls,
    handlers,
    commands: createWorkspaceCommands(invoke),
    callsOf: (cmd: string) => calls.filter((c) => c.cmd === cmd).map((c) => c.args),
    listen: async (event: string, handler: (payload: unknown) => void) => {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return () => set.delete(handler);
    },
    emit(event: string, payload: unknown) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
  };
}

/** A data collection in memory. */
export function memoryCollection(
  items: Array<Record<string, unknown>> = [],
): RecordCollection & { items: Map<string, Record<string, unknown>> } {
  const map = new Map(items.map((i) => [String(i.id), i]));
  return {
    items: map,
    list: async () => [...map.values()],
    put: async (id, item) => {
      map.set(id, item);
    },
    remove: async (id) => {
      map.delete(id);
    },
  };
}

export function memoryRecents(now = () => 1000) {
  return createRecentWorkspaces({ recents: memoryCollection(), active: memoryCollection(), now });
}

export function file(path: string, extra: Partial<TreeNode> = {}): TreeNode {
  const name = path.slice(path.lastIndexOf("/") + 1);
  return {
    path,
    name,
    isDir: false,
    size: 1,
    mtime: 0,
    isMarkdown: /\.(md|markdown)$/i.test(name),
    children: [],
    ...extra,
  };
}

export function folder(path: string, children: TreeNode[] = []): TreeNode {
  const name = path.slice(path.lastIndexOf("/") + 1);
  return { path, name, isDir: true, size: 0, mtime: 0, isMarkdown: false, children };
}

/** The answer of a scan of one root. */
export const scanOf = (root: TreeNode, truncated = false, unreadable: string[] = []) => ({
  roots: [root],
  truncated,
  unreadable,
});
