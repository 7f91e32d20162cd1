// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

const reads = vi.hoisted(() => ({ refs: [] as string[] }));
vi.mock("./coverView", () => ({
  // Reading never ends here: the cells stay as they are while the image is read.
  displayableUrl: (ref: string) => {
    reads.refs.push(ref);
    return new Promise(() => undefined);
  },
}));

import { BodyImagePicker } from "./BodyImagePicker";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("the body image picker", () => {
  it("reads its images once while the dialog behind hands the same images anew, and again for other images", async () => {
    const host = document.createElement("div");
    document.body.appendChild(host);
    const root = createRoot(host);
    const images = (...srcs: string[]) => srcs.map((src) => ({ src, alt: "" }) as never);
    const show = (list: never[]) =>
      act(async () =>
        root.render(<BodyImagePicker images={list} onPick={() => undefined} onCancel={() => undefined} />),
      );
    await show(images("a.png", "b.png"));
    await show(images("a.png", "b.png"));
    await show(images("a.png", "b.png"));
    expect(reads.refs).toEqual(["a.png", "b.png"]);
    await show(images("a.png", "c.png"));
    expect(reads.refs).toEqual(["a.png", "b.png", "a.png", "c.png"]);
    await act(async () => root.unmount());
    host.remove();
  });
});
