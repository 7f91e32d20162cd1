import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../preferences/testing/memoryStorage";
import { createPageStorage } from "../preferences/pageStorage";
import { CHECK_INTERVAL_MS, createUpdateRuntime, isNewerVersion, TICK_MS } from "./runtime";
import { createUpdateStore, UPDATE_KEYS } from "./store";
import { createTelemetrySender, scrubErrorCode } from "./telemetry";
import { installFakeHost } from "../bridge/testing/testHost";
import { errorDetail, nativeUpdater, type FoundUpdate, type UpdaterFacility } from "./updater";

const HOUR = 60 * 60 * 1000;
const T0 = Date.UTC(2025, 0, 2, 3, 4, 5);

// One window's update runtime over in-memory storage, a scripted updater and
// a recording stand-in of the native report command.
function world(
  options: {
    reports?: boolean;
    found?: FoundUpdate | null | Error;
    notices?: Partial<UpdaterFacility>;
    openDialog?: () => void;
  } = {},
) {
  const backing = new MemoryStorage();
  const storage = createPageStorage(() => backing);
  const invokes: Array<[string, Record<string, unknown> | undefined]> = [];
  let found: FoundUpdate | null | Error = options.found === undefined ? null : options.found;
  const updater: UpdaterFacility = {
    checkUpdate: vi.fn(async () => {
      if (found instanceof Error) throw found;
      return found;
    }),
    downloadUpdate: vi.fn(async () => undefined),
    installUpdate: vi.fn(async () => undefined),
    closeUpdate: vi.fn(async () => undefined),
    sendUpdateToast: vi.fn(async () => true),
    onToastAction: () => () => undefined,
    bringWindowToForeground: async () => undefined,
    ...options.notices,
  };
  const allowed = () => options.reports !== false;
  const make = () => {
    const store = createUpdateStore(storage, () => undefined);
    return {
      store,
      runtime: createUpdateRuntime({
        store,
        storage,
        updater,
        loadTelemetry: async () =>
          senderOver(
            storage,
            async (cmd, args) => {
              invokes.push([cmd, args]);
              return cmd === "update_telemetry_endpoint" ? "https://u.example.org/api/telemetry/update" : null;
            },
            allowed,
          ),
        telemetryAllowed: allowed,
        onStateChanged: () => () => undefined,
        requestQuit: async (o) => void (await o.exitAction?.()),
        featureEnabled: () => true,
        openDialog: options.openDialog ?? (() => undefined),
        text: (key, vars) => `${key} ${JSON.stringify(vars ?? {})}`,
        now: () => Date.now(),
        appVersion: "1.0.5",
      }),
    };
  };
  const events = () =>
    invokes.filter(([cmd]) => cmd === "report_update_event").map(([, args]) => (args!.body as { event: string }).event);
  return {
    backing,
    updater,
    invokes,
    events,
    make,
    setFound: (next: FoundUpdate | null | Error) => (found = next),
  };
}

function senderOver(
  storage: ReturnType<typeof createPageStorage>,
  invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>,
  allowed: () => boolean,
) {
  return createTelemetrySender({
    storage,
    invoke,
    allowed,
    now: () => Date.now(),
    newId: () => "0f8fad5b-d9cb-469f-a165-70867728950e",
    app: "ravlo-md",
    version: "1.0.5",
    platform: "windows-x86_64",
  });
}

const update = (version: string): FoundUpdate => ({
  handle: 7,
  version,
  currentVersion: "1.0.5",
  date: null,
  notes: "notes",
});

async function settle() {
  // Lets the runtime's chains of awaits run at the faked time.
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => vi.useRealTimers());

describe("the automatic check", () => {
  it("waits until 8 hours have passed and runs at the next tick", async () => {
    const w = world();
    w.backing.setItem(UPDATE_KEYS.lastCheckAt, String(T0 - 7 * HOUR));
    const { runtime } = w.make();
    await runtime.start();
    await settle();
    expect(w.updater.checkUpdate).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(TICK_MS); // 7.5 hours
    expect(w.updater.checkUpdate).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(TICK_MS); // 8 hours
    expect(w.updater.checkUpdate).toHaveBeenCalledTimes(1);
    expect(Number(w.backing.getItem(UPDATE_KEYS.lastCheckAt))).toBe(T0 + 2 * TICK_MS);
    // The next one is 8 hours later again.
    await vi.advanceTimersByTimeAsync(CHECK_INTERVAL_MS - TICK_MS);
    expect(w.updater.checkUpdate).toHaveBeenCalledTimes(1);
    runtime.stop();
  });

  it("notifies a newer version once, but not the version the user put off", async () => {
    const w = world({ found: update("1.0.7") });
    w.backing.setItem(UPDATE_KEYS.dismissedVersion, "1.0.7");
    const { runtime, store } = w.make();
    await runtime.start();
    await settle();
    expect(store.status.get().phase).toBe("available");
    expect(w.updater.sendUpdateToast).not.toHaveBeenCalled();

    w.setFound(update("1.0.8"));
    w.backing.removeItem(UPDATE_KEYS.lastCheckAt);
    await vi.advanceTimersByTimeAsync(TICK_MS);
    expect(w.updater.sendUpdateToast).toHaveBeenCalledTimes(1);
    // A manual check finding the same version again says nothing new.
    expect(await runtime.runManualCheck()).toEqual({ kind: "found", version: "1.0.8" });
    expect(w.updater.sendUpdateToast).toHaveBeenCalledTimes(1);
    runtime.stop();
  });

  it("forgets an update the server withdrew", async () => {
    const w = world({ found: new Error("检查更新失败：HTTP 404") });
    w.backing.setItem(UPDATE_KEYS.available, JSON.stringify({ version: "1.0.7", notes: null, pubDate: null }));
    const { runtime, store } = w.make();
    await runtime.start();
    await settle();
    expect(w.backing.getItem(UPDATE_KEYS.available)).toBeNull();
    expect(store.status.get().phase).toBe("idle");
    expect(w.events()).toContain("check_fail");

    // Other failures keep what was found.
    w.backing.setItem(UPDATE_KEYS.available, JSON.stringify({ version: "1.0.7", notes: null, pubDate: null }));
    w.setFound(new Error("HTTP 4040 bytes"));
    await runtime.runManualCheck();
    expect(w.backing.getItem(UPDATE_KEYS.available)).not.toBeNull();
    runtime.stop();
  });
});

describe("the notification's button", () => {
  it("brings the window forward and opens the update dialog once, for its own notification only", async () => {
    const host = installFakeHost({
      "plugin:notification|is_permission_granted": () => true,
      "plugin:notification|register_action_types": () => null,
      "plugin:notification|notify": () => null,
      "plugin:window|unminimize": () => null,
      "plugin:window|show": () => null,
      "plugin:window|set_focus": () => null,
    });
    const openDialog = vi.fn(() => void host.calls.push(["dialog", {}]));
    const { sendUpdateToast, onToastAction, bringWindowToForeground } = nativeUpdater;
    const w = world({
      found: update("1.0.8"),
      notices: { sendUpdateToast, onToastAction, bringWindowToForeground },
      openDialog,
    });
    const { runtime } = w.make();
    await runtime.start();
    await settle();
    const notify = host.calls.find(([cmd]) => cmd === "plugin:notification|notify");
    expect(notify?.[1]).toMatchObject({ options: { actionTypeId: "ravlo-update" } });
    const press = host.listeners.get("notification-action");
    expect(press).toBeDefined();

    press!({ event: "notification-action", payload: { actionTypeId: "another-type", actionId: "view" } });
    await settle();
    expect(openDialog).not.toHaveBeenCalled();

    host.calls.length = 0;
    press!({ event: "notification-action", payload: { actionTypeId: "ravlo-update", actionId: "view" } });
    await settle();
    expect(host.calls.map(([cmd]) => cmd)).toEqual([
      "plugin:window|unminimize",
      "plugin:window|show",
      "plugin:window|set_focus",
      "dialog",
    ]);
    // The notification was answered; a second press of it does nothing.
    press!({ event: "notification-action", payload: { actionTypeId: "ravlo-update", actionId: "view" } });
    await settle();
    expect(openDialog).toHaveBeenCalledTimes(1);
    runtime.stop();
  });
});

describe("installation", () => {
  it("reports the installed version once, at the next start", async () => {
    const w = world();
    w.backing.setItem(UPDATE_KEYS.pendingInstall, "1.0.5");
    const first = w.make();
    await first.runtime.start();
    await settle();
    first.runtime.stop();
    const second = w.make();
    await second.runtime.start();
    await settle();
    second.runtime.stop();
    expect(w.events().filter((e) => e === "install_ok")).toHaveLength(1);
    expect(w.backing.getItem(UPDATE_KEYS.pendingInstall)).toBe("");
    const body = w.invokes.find(([, a]) => (a?.body as { event?: string })?.event === "install_ok")![1]!.body;
    expect(body).toMatchObject({
      targetVersion: "1.0.5",
      app: "ravlo-md",
      platform: "windows-x86_64",
      seenAt: "2025-01-02T03:04:05Z",
    });

    // A mark naming another version is cleared without a word.
    w.backing.setItem(UPDATE_KEYS.pendingInstall, "1.0.4");
    const third = w.make();
    await third.runtime.start();
    await settle();
    third.runtime.stop();
    expect(w.events().filter((e) => e === "install_ok")).toHaveLength(1);
    expect(w.backing.getItem(UPDATE_KEYS.pendingInstall)).toBe("");
  });

  it("downloads, then installs through the quit flow with the version marked first", async () => {
    const w = world({ found: update("1.0.6") });
    const { runtime, store } = w.make();
    vi.mocked(w.updater.installUpdate).mockImplementation(async () => {
      expect(w.backing.getItem(UPDATE_KEYS.pendingInstall)).toBe("1.0.6");
    });
    await runtime.updateAndRestart();
    expect(w.updater.downloadUpdate).toHaveBeenCalledWith(7, expect.any(Function));
    expect(w.updater.installUpdate).toHaveBeenCalledWith(7);
    expect(store.status.get().phase).toBe("ready");
  });
});

describe("update events", () => {
  it("with reports off, no install id is made and nothing is posted", async () => {
    const w = world({ reports: false, found: new Error("boom") });
    w.backing.setItem(UPDATE_KEYS.pendingInstall, "1.0.5");
    const { runtime } = w.make();
    await runtime.start();
    await settle();
    await runtime.runManualCheck();
    runtime.stop();
    expect(w.invokes).toEqual([]);
    expect(w.backing.getItem(UPDATE_KEYS.installId)).toBeNull();
    expect(w.backing.getItem(UPDATE_KEYS.lastHeartbeatAt)).toBeNull();
  });

  it("sends the daily start once a day and the same event only once a second", async () => {
    const w = world();
    const first = w.make();
    await first.runtime.start();
    await settle();
    first.runtime.stop();
    const again = w.make();
    await again.runtime.start();
    await settle();
    again.runtime.stop();
    expect(w.events()).toEqual(["start"]);
    expect(w.backing.getItem(UPDATE_KEYS.installId)).toBe("0f8fad5b-d9cb-469f-a165-70867728950e");

    const posts: unknown[] = [];
    const sender = senderOver(
      createPageStorage(() => new MemoryStorage()),
      async (cmd, args) => (cmd === "update_telemetry_endpoint" ? "e" : void posts.push(args)),
      () => true,
    );
    await sender.send("check_fail", { errorCode: "x" });
    await sender.send("check_fail", { errorCode: "y" });
    expect(posts).toHaveLength(1);
    vi.advanceTimersByTime(1000);
    await sender.send("check_fail", { errorCode: "y" });
    expect(posts).toHaveLength(2);
  });

  it("takes file paths out of error texts", () => {
    expect(scrubErrorCode("无法写入 C:\\Users\\li\\AppData\\ravlo.exe：拒绝访问")).toBe("无法写入 <path>");
    expect(scrubErrorCode("cannot replace /home/li/bin/ravlomd: Permission denied")).toBe(
      "cannot replace <path>: Permission denied",
    );
    expect(scrubErrorCode("程序所在的文件夹 /opt/ravlo 不可写")).toBe("程序所在的文件夹 <path> 不可写");
    expect(scrubErrorCode("检查更新失败：HTTP 404 from https://u.example.org/x")).toBe(
      "检查更新失败：HTTP 404 from https://u.example.org/x",
    );
    expect(scrubErrorCode("x".repeat(200))).toHaveLength(120);
  });
});

describe("versions", () => {
  it.each([
    ["1.0.6", null, true],
    ["1.0.6", "1.0.5", true],
    ["1.0.5", "1.0.5", false],
    ["1.0.4", "1.0.5", false],
    ["1.10.0", "1.9.0", true],
    ["1.0.6-beta", "1.0.5", true],
  ])("%s after dismissing %s → %s", (version, dismissed, newer) => {
    expect(isNewerVersion(version, dismissed)).toBe(newer);
  });
});

describe("error texts", () => {
  it.each([
    ["检查更新失败：HTTP 404", "HTTP 404"],
    ["检查更新失败：connection refused", "connection refused"],
    ["HTTP 404", "HTTP 404"],
    ["timeout: 30 s", "timeout: 30 s"],
  ])("%j is shown as %j under the view's own title", (message, shown) => {
    expect(errorDetail(message)).toBe(shown);
  });
});
