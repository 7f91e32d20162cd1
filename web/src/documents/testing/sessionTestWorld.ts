// For tests: what outlives a page (local storage, the files, the native
// draft mirror file and lease table), and pages of windows over it, each
// with its own library objects and document session. Only the native side
// and the editor are stand-ins; everything of the page is the real module.
import { MemoryStorage } from "../../preferences/testing/memoryStorage";
import { createPageStorage } from "../../preferences/pageStorage";
import type { LeaseClaim } from "../../leases";
import { DiskBaselines } from "../diskState";
import { createDocumentIndex, type IndexLocks } from "../documentIndex";
import { createDocumentMarks } from "../documentMarks";
import { createDocumentSession } from "../documentSession";
import { createDocumentStore } from "../documentStore";
import { createDraftMap } from "../draftMap";
import { createDraftMirror, type MirrorEntry } from "../draftMirror";
import type { EditorLink } from "../editorLink";
import { createFilePickers, type PickerDeps } from "../filePickers";
import { createFileRepository } from "../fileRepository";
import { MemoryFiles } from "./memoryFiles";
import { createSessionRegistry } from "../sessionRegistry";
import type { OpenGuard } from "../openGuard";
import type { SessionNotice, SessionUi } from "../sessionContext";
import { createWorksetStorage } from "../worksetStorage";

/**
 * A stand-in of the browser's named exclusive locks, shared by every page
 * made with it: requests for one name run one at a time, in order.
 */
export function sharedLocks(): IndexLocks {
  const tails = new Map<string, Promise<unknown>>();
  return {
    request(name, fn) {
      const run = (tails.get(name) ?? Promise.resolve()).then(fn);
      tails.set(
        name,
        run.catch(() => undefined),
      );
      return run;
    },
  };
}

export function world() {
  const locks = sharedLocks();
  let mirrorFile: MirrorEntry[] | null = null;
  const mirrorInvoke = async (cmd: string, args?: Record<string, unknown>) => {
    if (cmd === "read_draft_mirror") return mirrorFile === null ? null : structuredClone(mirrorFile);
    if (cmd === "merge_draft_mirror") {
      const { upserts, deletes } = args as { upserts: MirrorEntry[]; deletes: string[] };
      const byId = new Map((mirrorFile ?? []).map((e) => [e.id, e]));
      for (const id of deletes) byId.delete(id);
      for (const u of upserts) byId.set(u.id, u);
      mirrorFile = [...byId.values()];
      return null;
    }
    throw new Error(`unexpected ${cmd}`);
  };
  // The native lease table: document id -> window label, and the activation
  // requests each window received.
  const leases = new Map<string, string>();
  const activations = new Map<string, Array<(id: string) => void>>();
  return {
    local: new MemoryStorage(),
    files: new MemoryFiles(),
    locks,
    mirrorInvoke,
    mirror: () => mirrorFile,
    leases,
    activations,
  };
}

export type World = ReturnType<typeof world>;

export interface PageOptions {
  label?: string;
  /** What the save dialog answers. */
  savePath?: string | null;
  /** What the open dialog answers. */
  openPath?: string | null;
  /** The start-up guard of the window's opens (none by default). */
  openGuard?: OpenGuard;
  /** Another editor in place of the stand-in (the rich editor over this page's library, say). */
  editor?: (standIn: EditorLink, library: PageLibrary) => EditorLink;
}

/** A stand-in editor: it keeps the shown text as its own and writes it on an explicit save. */
function fakeEditor() {
  const calls: string[] = [];
  let ensureLocation: (() => Promise<boolean>) | null = null;
  const link: EditorLink & { text: string | null; saves: boolean } = {
    text: null,
    saves: true,
    flushBeforeLeave: async (intent) => {
      calls.push(`leave ${intent}`);
      return true;
    },
    waitForPersistence: async () => undefined,
    isEditorDirty: () => false,
    requestSave: async (id) => {
      calls.push(`save ${id}`);
      return link.saves && (ensureLocation ? await ensureLocation() : true);
    },
    getCurrentMarkdown: async () => link.text,
    setEnsureLocationHandler: (handler) => {
      ensureLocation = handler;
    },
    suppressNextUnmountSave: () => calls.push("suppress unmount save"),
    verifyPersistable: async () => ({ corrupt: false, detail: "ok" }),
    revealSourceLine: () => true,
    view: () => null,
  };
  return { link, calls, ensureLocation: () => ensureLocation };
}

export function memoryPickerDeps(
  files: MemoryFiles,
  dialogs: { open(): string | null; save(): string | null },
): PickerDeps {
  const encoder = new TextEncoder();
  return {
    open: async () => dialogs.open(),
    save: async () => dialogs.save(),
    grantFile: (path) => files.grant(path),
    grantDir: async () => true,
    readText: (path) => files.readText(path),
    metaBeforeRead: (path) => files.stat(path),
    readBytes: async (path) => encoder.encode(await files.readText(path)),
    writeText: async (path, text) => {
      await files.writeText(path, text);
    },
    writeBytes: async (path, bytes) => {
      await files.writeText(path, new TextDecoder().decode(bytes));
    },
    writeBytesNew: async (path, bytes) => {
      if (files.files.has(path)) throw new Error(`exists: ${path}`);
      await files.writeText(path, new TextDecoder().decode(bytes));
    },
    copy: (from, to) => files.copy(from, to),
    exists: (path) => files.exists(path),
    isDirectory: async (path) => files.paths().some((p) => p.startsWith(path + "/")),
    readDir: async (path) => {
      const names = new Map<string, boolean>();
      for (const p of files.paths()) {
        if (!p.startsWith(path + "/")) continue;
        const rest = p.slice(path.length + 1);
        const [head, ...more] = rest.split("/");
        names.set(head!, more.length > 0);
      }
      return [...names].map(([name, dir]) => ({ name, isDirectory: dir, isFile: !dir }));
    },
    mkdir: async () => undefined,
    remove: (path) => files.remove(path),
    rename: (from, to) => files.rename(from, to),
  };
}

export interface PageLibrary {
  store: ReturnType<typeof createDocumentStore>;
  repository: ReturnType<typeof createFileRepository>;
  baselines: DiskBaselines;
  drafts: ReturnType<typeof createDraftMap>;
  marks: ReturnType<typeof createDocumentMarks>;
  registry: ReturnType<typeof createSessionRegistry>;
}

export function page(w: World, opts: PageOptions = {}) {
  const label = opts.label ?? "main";
  let n = 0;
  const prefix = Math.random().toString(36).slice(2, 6);
  const baselines = new DiskBaselines();
  const drafts = createDraftMap();
  const registry = createSessionRegistry();
  const marks = createDocumentMarks();
  const storage = createPageStorage(() => w.local);
  const index = createDocumentIndex({ storage, locks: w.locks, now: () => 1000 });
  const repository = createFileRepository({ files: w.files, baselines, keepBackups: () => true });
  const store = createDocumentStore({
    index,
    repository,
    baselines,
    dropDraft: drafts.dropDraft,
    newId: () => `${prefix}-${++n}`,
    now: () => 1000 + n,
    emit: () => undefined,
    untitledName: () => "未命名文档",
  });
  const mirror = createDraftMirror({
    drafts,
    baselines,
    invoke: w.mirrorInvoke,
    windowLabel: () => label,
    indexWasRebuilt: () => false,
  });
  const editor = fakeEditor();
  const dialogs = { open: () => opts.openPath ?? null, save: () => opts.savePath ?? null };
  const pickers = createFilePickers(memoryPickerDeps(w.files, dialogs));
  const messages: string[] = [];
  const notices: SessionNotice[] = [];
  const unreachable: string[] = [];
  const ui: SessionUi = {
    text: (key, vars) => (vars ? `${key} ${JSON.stringify(vars)}` : key),
    loading: () => () => undefined,
    success: (text) => messages.push(`success ${text}`),
    info: (text) => messages.push(`info ${text}`),
    warning: (text) => messages.push(`warning ${text}`),
    error: (text) => messages.push(`error ${text}`),
    mirrorFailed: () => messages.push("mirror failed"),
    mirrorRecovered: () => messages.push("mirror recovered"),
    runExclusive: async (_label, body) => {
      const notice = await body();
      if (notice) notices.push(notice);
    },
    reportUnreachable: (id) => unreachable.push(id),
    revealInFolder: () => undefined,
    welcomeGuide: () => "# 欢迎\n",
  };
  const sessionArea = new MemoryStorage();
  const session = createDocumentSession({
    store,
    repository,
    baselines,
    drafts,
    mirror,
    registry,
    marks,
    leases: {
      claim: async (id): Promise<LeaseClaim> => {
        const holder = w.leases.get(id);
        if (holder && holder !== label) {
          for (const deliver of w.activations.get(holder) ?? []) deliver(id);
          return "held-elsewhere";
        }
        w.leases.set(id, label);
        return "acquired";
      },
      release: async (id) => {
        if (w.leases.get(id) === label) w.leases.delete(id);
      },
    },
    listenActivateRequests: (onRequest) => {
      const list = w.activations.get(label) ?? [];
      list.push(onRequest);
      w.activations.set(label, list);
      return () =>
        w.activations.set(
          label,
          (w.activations.get(label) ?? []).filter((f) => f !== onRequest),
        );
    },
    editor: opts.editor
      ? opts.editor(editor.link, { store, repository, baselines, drafts, marks, registry })
      : editor.link,
    files: pickers,
    worksetStorage: createWorksetStorage(label, (persistent) => (persistent ? w.local : sessionArea)),
    ui,
    openGuard: opts.openGuard,
  });
  const state = () => session.store.get();
  return {
    session,
    api: session.api,
    state,
    store,
    repository,
    drafts,
    baselines,
    mirror,
    marks,
    editor,
    messages,
    notices,
    unreachable,
    /** Starts the session and waits for its restore. */
    async start(bootOpenPaths: string[] = []) {
      const stop = session.start(bootOpenPaths);
      await session.ready();
      return stop;
    },
    tabs: () => state().workset.slots.map((s) => s.key),
    /** The library's display name of the active document, or null. */
    activeName: () => {
      const { activeDocId, documents } = state();
      const entry = documents.find((d) => d.id === activeDocId);
      return entry ? store.displayName(entry) : null;
    },
    idOf: (name: string) => state().documents.find((d) => store.displayName(d) === name)?.id ?? null,
  };
}

export type Page = ReturnType<typeof page>;
