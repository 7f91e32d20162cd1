// @vitest-environment jsdom
import { TextSelection } from "prosemirror-state";
import { afterEach, describe, expect, it } from "vitest";
import type { EditorSession } from "../editorSession";
import { sessionWith } from "../testing/testSession";
import { EditorState } from "prosemirror-state";
import { parseMarkdownSync } from "../../markdown/parse";
import { autolinkDecorationPlugin, bareAddressesIn } from "./autolink";
import { linkTooltipOf } from "./linkTooltip";
import { followLink, headingPosOf, type OpenLinkDeps } from "./openLink";

function deps(existing: string[] = []) {
  const log: string[] = [];
  const d: OpenLinkDeps = {
    handlers: () => ({
      openDocumentFile: (path) => {
        log.push(`document ${path}`);
        return true;
      },
      jumpToAnchor: (anchor) => anchor === "known",
    }),
    baseDir: () => "/home/me/notes",
    exists: async (path) => existing.includes(path),
    openWithSystem: async (path) => {
      log.push(`system ${path}`);
      return path !== "/home/me/notes/broken.pdf" && !path.startsWith("\\\\");
    },
    openExternal: async (url) => void log.push(`browser ${url}`),
    notify: (level, key, vars) => void log.push(`${level} ${key}${vars?.path ? ` ${vars.path}` : ""}`),
  };
  return { d, log };
}

describe("following a link", () => {
  const table: Array<[string, string[], string[]]> = [
    ["https://example.com", [], ["browser https://example.com"]],
    ["#known", [], []],
    ["#unknown", [], ["info editor:reference.anchorNotFound"]],
    ["b.md", ["/home/me/notes/b.md"], ["document /home/me/notes/b.md"]],
    ["gone.md", [], ["warning editor:reference.targetMissing /home/me/notes/gone.md"]],
    ["img/a%20b.png", ["/home/me/notes/img/a b.png"], ["system /home/me/notes/img/a b.png"]],
    [
      "broken.pdf",
      ["/home/me/notes/broken.pdf"],
      ["system /home/me/notes/broken.pdf", "warning editor:reference.openFailed /home/me/notes/broken.pdf"],
    ],
    // Executables are refused before their existence is even asked.
    ["tools/run.sh", [], ["warning editor:reference.executableBlocked /home/me/notes/tools/run.sh"]],
    ["C:\\x\\report.appref-ms", [], ["warning editor:reference.executableBlocked C:\\x\\report.appref-ms"]],
    [
      "setup.EXE",
      ["/home/me/notes/setup.EXE"],
      ["warning editor:reference.executableBlocked /home/me/notes/setup.EXE"],
    ],
    ["java\nscript:alert(1)", [], ["warning editor:reference.blocked"]],
    [
      "file://server/share/a.md",
      [],
      ["system \\\\server\\share\\a.md", "warning editor:reference.openFailed \\\\server\\share\\a.md"],
    ],
  ];
  for (const [reference, existing, expected] of table) {
    it(JSON.stringify(reference), async () => {
      const { d, log } = deps(existing);
      expect(await followLink(reference, d)).toBe(true);
      expect(log).toEqual(expected);
    });
  }

  it("leaves internal and empty targets to others, and tells that relative links need a folder", async () => {
    const { d, log } = deps();
    expect(await followLink("blob:x", d)).toBe(false);
    expect(await followLink("", d)).toBe(false);
    d.baseDir = () => null;
    expect(await followLink("b.md", d)).toBe(true);
    expect(log).toEqual(["info editor:reference.desktopOnly"]);
  });
});

describe("bare addresses", () => {
  it("are found without trailing punctuation and stop at CJK text", () => {
    expect(
      bareAddressesIn("see www.example.com/a, 或 https://x.io/路径 and me@mail.example.org.").map((a) => [
        a.text,
        a.href,
      ]),
    ).toEqual([
      ["www.example.com/a", "http://www.example.com/a"],
      ["https://x.io/", "https://x.io/"],
      ["me@mail.example.org", "mailto:me@mail.example.org"],
    ]);
  });
});

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
});

describe("bare addresses of a whole document", () => {
  it("are decorated where they stand, in nested blocks too, and not in code", () => {
    const addresses = ["www.one.example", "a@b.example", "https://two.example/x", "www.three.example"];
    const { doc } = parseMarkdownSync(
      [
        `# Head www.one.example`,
        `- item a@b.example\n  - nested https://two.example/x`,
        `> quote\n>\n> > deep www.three.example`,
        "```\nwww.one.example in code\n```",
        `| a | b |\n|---|---|\n| www.three.example | x |`,
        `tail a@b.example and www.one.example`,
      ].join("\n\n"),
    );
    const expected: [number, number][] = [];
    doc.descendants((node, pos) => {
      if (node.type.spec.code) return false;
      if (!node.isText) return true;
      for (const address of addresses)
        for (let at = node.text!.indexOf(address); at >= 0; at = node.text!.indexOf(address, at + 1))
          expected.push([pos + at, pos + at + address.length]);
      return false;
    });
    const plugin = autolinkDecorationPlugin();
    const state = EditorState.create({ doc, plugins: [plugin] });
    const found = plugin
      .getState(state)!
      .find()
      .map((d) => [d.from, d.to]);
    expect(found).toEqual(expected.sort((a, b) => a[0] - b[0]));
    expect(found.length).toBe(7);
  });
});

describe("links in the editor", () => {
  it("render an href only for followable targets and decorate bare addresses", async () => {
    session = await sessionWith(
      "[a](vbscript:x) [b](JAVASCRIPT:x) [c](data:text/html,x) [d](notes/d.md) [e](#top) [f](a%zz%E4.md) visit www.example.com\n",
    );
    const anchors = [...session.view.dom.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href")]);
    expect(anchors).toEqual([
      ["a", null],
      ["b", null],
      ["c", null],
      ["d", "notes/d.md"],
      ["e", "#top"],
      ["f", "a%zz%E4.md"],
    ]);
    const bare = session.view.dom.querySelector(".md-autolink");
    expect(bare?.getAttribute("data-href")).toBe("http://www.example.com");
  });

  it("edits a link over its whole run and removes it with the footnote after it", async () => {
    session = await sessionWith("see [the **site**](https://old.example) now\n");
    const view = session.view;
    const tooltip = linkTooltipOf(view)!;
    const at = view.state.doc.textContent.indexOf("site") + 2;
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, at)));
    const run = { from: 5, to: 5 + "the site".length };
    tooltip.open(run.from, run.to, "https://old.example");
    tooltip.apply("www.new.example");
    expect(session.getMarkdown()).toBe("see [the **site**](https://www.new.example) now\n");
    tooltip.open(run.from, run.to, "https://www.new.example");
    tooltip.remove();
    expect(session.getMarkdown()).toBe("see the **site** now\n");
  });

  it("finds the heading an anchor names by slug, repeat or text", async () => {
    session = await sessionWith("# Intro\n\ntext\n\n# Intro\n\n## Next Part\n");
    const doc = session.view.state.doc;
    expect(headingPosOf(doc, "intro")).toBe(0);
    expect(headingPosOf(doc, "intro-1")).toBeGreaterThan(0);
    expect(headingPosOf(doc, "Next Part")).toBe(headingPosOf(doc, "next-part"));
    expect(headingPosOf(doc, "missing")).toBeNull();
  });
});
