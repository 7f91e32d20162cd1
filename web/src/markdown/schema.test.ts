import { describe, expect, test, vi } from "vitest";
import { DOMSerializer } from "prosemirror-model";
import { Window } from "happy-dom";
import { EditorContext } from "./context";
import {
  buildDynamicSchema,
  nodeTypeFor,
  markTypeFor,
  registerPlugin,
  sortManifest,
  remarkPluginsSlice,
  schemaSlice,
  type ManifestEntry,
} from "./schema";
import { defaultMarkdownContext } from "./parse";

const schema = defaultMarkdownContext().get(schemaSlice);

function render(node: import("prosemirror-model").Node): HTMLElement {
  const window = new Window();
  const dom = DOMSerializer.fromSchema(node.type.schema).serializeNode(node, { document: window.document as never });
  return dom as unknown as HTMLElement;
}

describe("schema", () => {
  test("node order puts paragraph first and plugin nodes after the tables", () => {
    const names = Object.keys(schema.nodes);
    expect(names.slice(0, 3)).toEqual(["doc", "paragraph", "text"]);
    expect(names.indexOf("table")).toBeLessThan(names.indexOf("emoji"));
    expect(names).toEqual(
      expect.arrayContaining([
        "toc",
        "blockImage",
        "footnoteRef",
        "footnoteMeta",
        "inlineMath",
        "math",
        "mermaid",
        "yaml_frontmatter",
      ]),
    );
    expect(Object.keys(schema.marks)).toEqual([
      "strong",
      "em",
      "code",
      "html_inline",
      "link",
      "strike_through",
      "sup",
      "sub",
      "highlight",
      "underline",
      "kbd",
    ]);
    expect(schema.nodes.blockquote.spec.attrs).toHaveProperty("alertType");
  });

  test("a task item anywhere makes the list a task list; ordered start only when not 1", () => {
    const { bullet_list, list_item, paragraph, ordered_list } = schema.nodes;
    const item = (checked: boolean | null) => list_item.create({ checked }, paragraph.create());
    expect(render(bullet_list.create(null, [item(null), item(false)])).getAttribute("data-editor")).toBe("task-list");
    expect(render(bullet_list.create(null, [item(null)])).getAttribute("data-editor")).toBe("ul");
    expect(render(ordered_list.create({ order: 1 }, [item(null)])).hasAttribute("start")).toBe(false);
    expect(render(ordered_list.create({ order: 3 }, [item(null)])).getAttribute("start")).toBe("3");
  });

  test("HTML source is shown as text, never as live HTML", () => {
    const source = '<img src="x" onerror="alert(1)">';
    const inline = render(
      schema.nodes.paragraph.create(null, schema.text(source, [schema.marks.html_inline.create()])),
    );
    const block = render(schema.nodes.html_block.create(null, schema.text(source)));
    for (const [dom, kind] of [
      [inline, "html-inline"],
      [block, "html-block"],
    ] as const) {
      const shown = dom.matches(`[data-editor=${kind}]`) ? dom : dom.querySelector(`[data-editor=${kind}]`);
      expect(shown?.textContent).toBe(source);
      expect(dom.querySelector("img")).toBeNull();
    }
  });

  test("syntax-tree types map to schema types", () => {
    expect(nodeTypeFor(schema, "list", true)?.name).toBe("ordered_list");
    expect(nodeTypeFor(schema, "thematicBreak")?.name).toBe("hr");
    expect(nodeTypeFor(schema, "footnote")?.name).toBe("footnoteRef");
    expect(markTypeFor(schema, "delete")?.name).toBe("strike_through");
    expect(markTypeFor(schema, "superscript")?.name).toBe("sup");
    expect(nodeTypeFor(schema, "noSuchThing")).toBeNull();
  });
});

describe("plugin registry", () => {
  test("duplicates are skipped, a failing onInit still registers, syntax plugins are appended", () => {
    const context = new EditorContext();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    const syntax = () => undefined;
    expect(
      registerPlugin(context, {
        name: "a",
        remarkPlugins: [syntax],
        onInit: () => {
          throw new Error("x");
        },
      }),
    ).toBe(true);
    expect(registerPlugin(context, { name: "a" })).toBe(false);
    expect(context.get(remarkPluginsSlice)).toEqual([syntax]);
    expect(warn.mock.calls.flat().join(" ")).toContain('插件 "a" 已注册,将跳过');
    expect(error.mock.calls.flat().join(" ")).toContain('插件 "a" 的 onInit 执行失败');
    vi.restoreAllMocks();
  });

  test("the manifest is ordered by its dependencies and a cycle is refused", () => {
    const entry = (id: string, after?: string[]): ManifestEntry => ({ id, after, create: () => ({ name: id }) });
    expect(sortManifest([entry("a", ["c"]), entry("b"), entry("c", ["missing"])]).map((e) => e.id)).toEqual([
      "c",
      "a",
      "b",
    ]);
    expect(() => sortManifest([entry("a", ["b"]), entry("b", ["a"])])).toThrow("[pluginManifest] 检测到循环依赖");
  });

  test("a schema that cannot be built is thrown with the plugin parts named", () => {
    const context = new EditorContext();
    vi.spyOn(console, "info").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    registerPlugin(context, { name: "bad", nodes: [{ name: "broken", schema: { content: "nosuchnode+" } }] });
    expect(() => buildDynamicSchema(context)).toThrow();
    expect(error.mock.calls[0][0]).toContain("插件 nodes: [broken]");
    vi.restoreAllMocks();
  });
});
