import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostEvent } from "../bridge/host";
import { createDropPathProbe, DROP_PATH_PROBE_EVENT, DROP_PATH_REQUEST_PREFIX } from "./dropPathProbe";

const files = [new File(["a"], "a.png"), new File(["b"], "b.md")];

function harness(options: { listenFails?: boolean; postThrows?: boolean } = {}) {
  const posted: string[] = [];
  let deliver: ((e: HostEvent) => void) | null = null;
  const listen = vi.fn(async (event: string, handler: (e: HostEvent) => void) => {
    if (options.listenFails) throw new Error("no bus");
    expect(event).toBe(DROP_PATH_PROBE_EVENT);
    deliver = handler;
    return () => undefined;
  });
  const probe = createDropPathProbe({
    channel: () => ({
      postMessage: (m) => {
        if (options.postThrows) throw new Error("gone");
        posted.push(m);
      },
    }),
    listen,
  });
  const answer = (payload: unknown) => deliver!({ event: DROP_PATH_PROBE_EVENT, payload });
  return { probe, posted, listen, answer };
}

describe("the drop-path probe", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("matches answers to pending requests by id and subscribes once", async () => {
    const { probe, posted, listen, answer } = harness();
    const first = probe.probe(files);
    const second = probe.probe(files);
    await vi.advanceTimersByTimeAsync(0);
    expect(posted).toEqual([DROP_PATH_REQUEST_PREFIX + "1", DROP_PATH_REQUEST_PREFIX + "2"]);
    answer({ id: 99, paths: ["/x"] });
    answer({ id: 2, paths: ["/b.png", "", 7] });
    answer({ id: 1, paths: "not a list" });
    expect(await second).toEqual(["/b.png", "", ""]);
    expect(await first).toEqual([]);
    expect(listen).toHaveBeenCalledTimes(1);
  });

  it("gives null after 2,000 ms and ignores the late answer", async () => {
    const { probe, answer } = harness();
    const result = probe.probe(files);
    await vi.advanceTimersByTimeAsync(1999);
    let settled = false;
    void result.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toBeNull();
    expect(() => answer({ id: 1, paths: ["/late"] })).not.toThrow();
  });

  it("gives null at once without files, a channel, a subscription or a posted request", async () => {
    expect(await harness().probe.probe([])).toBeNull();
    expect(await createDropPathProbe({ channel: () => null, listen: vi.fn() }).probe(files)).toBeNull();
    expect(await harness({ listenFails: true }).probe.probe(files)).toBeNull();
    expect(await harness({ postThrows: true }).probe.probe(files)).toBeNull();
  });
});
