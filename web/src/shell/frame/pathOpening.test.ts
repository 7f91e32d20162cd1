// Paths handed to a window (the open-file inbox, links to Markdown files),
// through the window's real document session over in-memory files.
import { describe, expect, it } from "vitest";
import { page, world, type World } from "../../documents/testing/sessionTestWorld";

const DIR = "/home/u/notes";
const put = (w: World, ...names: string[]) =>
  names.map((n) => (w.files.put(`${DIR}/${n}.md`, `# ${n}\n`), `${DIR}/${n}.md`));

describe("opening handed paths", () => {
  it("holds them until the document list is read, then opens them in order as permanent tabs", async () => {
    const w = world();
    const [a, b] = put(w, "a", "b");
    const p = page(w);
    const handed = p.session.openPaths([a!]);
    const later = p.session.openPaths([b!]);
    await p.start();
    await Promise.all([handed, later]);
    await p.api.waitForDocumentActions();
    expect(p.tabs().map((id) => p.state().documents.find((d) => d.id === id)?.filePath)).toEqual([a, b]);
    expect(p.state().workset.slots.some((s) => s.preview)).toBe(false);
    expect(p.activeName()).toBe("b");
  });

  it("a newer list stops an older one between two files", async () => {
    const w = world();
    const [one, two, three, x] = put(w, "one", "two", "three", "x");
    const p = page(w);
    await p.start();
    const first = p.session.openPaths([one!, two!, three!]);
    const second = p.session.openPaths([x!]);
    await Promise.all([first, second]);
    await p.api.waitForDocumentActions();
    const opened = p.tabs().map((id) => p.state().documents.find((d) => d.id === id)?.filePath);
    expect(opened).not.toContain(two);
    expect(opened).not.toContain(three);
    expect(p.activeName()).toBe("x");
  });
});
