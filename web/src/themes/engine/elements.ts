// The stylable elements of a document and the selectors their style-tree
// roots are emitted under. The editor marks rendered nodes with `data-editor`
// (and alerts with `data-alert-type`); themes select on those attributes.

export type ElementType = "page" | "block" | "inline" | "list" | "image" | "table";

export interface ThemeElement {
  key: string;
  icon: string;
  label: string;
  elementType: ElementType;
}

const element = (key: string, elementType: ElementType, icon: string): ThemeElement => ({
  key,
  icon,
  label: `custom-theme:elements.${key}`,
  elementType,
});

export const THEME_ELEMENTS: readonly ThemeElement[] = [
  element("page", "page", "mdicon-wendang"),
  element("yaml", "block", "mdicon-yaml"),
  element("toc", "block", "mdicon-caidan"),
  element("heading", "block", "mdicon-biaoti"),
  element("paragraph", "block", "mdicon-duanluo"),
  element("bold", "inline", "mdicon-jiacu"),
  element("italic", "inline", "mdicon-xieti"),
  element("link", "inline", "mdicon-chaolianjie"),
  element("strikethrough", "inline", "mdicon-shanchuxian"),
  element("underline", "inline", "mdicon-xiahuaxian"),
  element("highlight", "inline", "mdicon-gaoliang"),
  element("kbd", "inline", "mdicon-diannao"),
  element("sup", "inline", "mdicon-shangbiao"),
  element("sub", "inline", "mdicon-xiabiao"),
  element("emoji", "inline", "mdicon-biaoqing"),
  element("footnote", "block", "mdicon-jiaozhu"),
  element("divider", "block", "mdicon-fengexian"),
  element("quote", "block", "mdicon-yinyong"),
  element("list", "list", "mdicon-wuxuliebiao"),
  element("code", "block", "mdicon-daimakuai"),
  element("image", "image", "mdicon-tupian"),
  element("table", "table", "mdicon-biaoge"),
  element("math", "block", "mdicon-shuxuegongshi"),
  element("mermaid", "block", "mdicon-mermaid"),
];

/** The placeholder of the page selector; the caller puts the editor root's selector in its place. */
export const CONTAINER_PLACEHOLDER = "{container}";

const onEditor = (key: string) => `[data-editor="${key}"]`;
const alert = (type: string) => `${onEditor("quote")}[data-alert-type="${type}"]`;

const ROOT_KEYS = [
  "page",
  "yaml",
  "toc",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "paragraph",
  "bold",
  "italic",
  "link",
  "strikethrough",
  "underline",
  "highlight",
  "kbd",
  "sup",
  "sub",
  "emoji",
  "footnote-sup",
  "footnote-desc",
  "divider",
  "quote",
  "alert-note",
  "alert-tip",
  "alert-important",
  "alert-warning",
  "alert-caution",
  "ul",
  "ol",
  "task-list",
  "inline-code",
  "code-block",
  "img-block",
  "img-inline",
  "table",
  "math-inline",
  "math-block",
  "mermaid",
  "h6",
] as const;

export type ElementSelectorKey = (typeof ROOT_KEYS)[number];

/** The style-tree root keys that produce CSS, each with its selector. */
export const ELEMENT_SELECTORS: Readonly<Record<ElementSelectorKey, string>> = Object.freeze(
  Object.fromEntries(
    ROOT_KEYS.map((key) => [
      key,
      key === "page"
        ? CONTAINER_PLACEHOLDER
        : key.startsWith("alert-")
          ? alert(key.slice("alert-".length))
          : onEditor(key),
    ]),
  ) as Record<ElementSelectorKey, string>,
);
