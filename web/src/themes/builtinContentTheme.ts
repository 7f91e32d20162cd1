// The style tree of the built-in content theme: one root for every element
// selector, its colours taken from the palette variables.
import type { CustomThemeNode, StyleRecord, StyleTree } from "./engine";

/** "key value; key value" with bare numbers stored as numbers (they become px where the property has a unit). */
function style(text: string): StyleRecord {
  const out: StyleRecord = {};
  for (const part of text.split(/;\s*(?![^(]*\))/)) {
    const trimmed = part.trim();
    if (!trimmed) continue;
    const space = trimmed.indexOf(" ");
    const key = trimmed.slice(0, space);
    const value = trimmed.slice(space + 1).trim();
    out[key] = /^-?\d+(?:\.\d+)?$/.test(value) ? Number(value) : value;
  }
  return out;
}

const node = (
  type: CustomThemeNode["type"],
  selector: string,
  label: string,
  css: string,
  nested?: Partial<CustomThemeNode>,
): CustomThemeNode => ({
  type,
  selector,
  label,
  style: style(css),
  ...nested,
});

const child = (selector: string, label: string, css: string) => node("child", selector, label, css);
const pseudo = (selector: string, label: string, css: string) => node("pseudo", selector, label, css);
const kids = (...nodes: CustomThemeNode[]) => Object.fromEntries(nodes.map((n) => [n.selector, n]));

const MONO_STACK = "ui-monospace,SFMono-Regular,Menlo,Monaco,Consolas,Liberation Mono,Courier New,monospace";

const alert = (type: string, label: string, order: "width-first" | "style-first" = "width-first"): CustomThemeNode =>
  node(
    "root",
    `[data-editor="quote"][data-alert-type="${type}"]`,
    label,
    order === "width-first"
      ? `borderLeftColor var(--c-${type}-500); backgroundColor var(--c-${type}-50); borderLeftWidth 3px; borderLeftStyle solid`
      : `borderLeftColor var(--c-${type}-500); backgroundColor var(--c-${type}-50); borderLeftStyle solid; borderLeftWidth 3px`,
    { children: kids(child(".ravlomd-alert-title", "提示标题", `color var(--c-${type}-600); fontWeight 600`)) },
  );

const heading = (level: number, extra: string, nested?: Partial<CustomThemeNode>) =>
  node(
    "root",
    `[data-editor="h${level}"]`,
    `${level} 级标题`,
    `fontSize 24px; color var(--c-primary-500); fontWeight 700; ${extra}`,
    nested,
  );

const listKids = () =>
  kids(
    child("p", "列表段落", "marginTop 4px; marginBottom 4px"),
    child("li::marker", "列表符号", "color var(--c-primary-500)"),
  );

const headingAfter = (width: string) =>
  kids(
    pseudo(
      "::after",
      "标题装饰线",
      `content ""; display block; width ${width}; height 2px; marginTop 4px; borderRadius 1px; backgroundColor var(--c-alpha-7)`,
    ),
  );

export const DEFAULT_STYLE_TREE: StyleTree = {
  page: node(
    "root",
    "{container}",
    "页面",
    "lineHeight 1.75; letterSpacing 1px; color var(--c-text-2); fontSize 16px; textAlign justify; display flex; flexDirection column",
    {
      children: kids(child("> *", "页面直接子元素", "marginTop 0px; marginBottom 32px")),
    },
  ),
  yaml: node(
    "root",
    '[data-editor="yaml"]',
    "文档属性",
    "fontSize 13px; lineHeight 1.7; color var(--c-text-3); borderWidth 1px; borderStyle solid; borderColor var(--c-alpha-5); borderRadius 18px; padding 13px 0; border 1px solid var(--c-alpha-5); backgroundGradientType linear; backgroundGradientDirection to bottom; backgroundGradientColors var(--c-alpha-5), var(--c-alpha-1)",
    {
      children: kids(
        child('[data-yaml-key="title"]', "标题属性", "fontSize 18px; fontWeight 700; color var(--c-text-1)"),
        child('[data-yaml-key="tags"]', "标签属性", "color var(--c-primary-500)"),
        child(
          '[data-yaml-key="tags"] .yaml-value',
          "标签值",
          "backgroundColor var(--c-alpha-3); borderRadius 4px; padding 0 6px",
        ),
        child('[data-yaml-key="description"]', "描述属性", "fontStyle italic; color var(--c-text-3)"),
      ),
    },
  ),
  toc: node(
    "root",
    '[data-editor="toc"]',
    "目录",
    "border 1px solid var(--c-alpha-7); borderRadius 8px; paddingTop 10px; paddingRight 12px; paddingBottom 10px; paddingLeft 12px; backgroundColor var(--c-alpha-3); boxShadow 0 1px 3px color-mix(in srgb, currentColor 8%, transparent)",
  ),
  h1: heading(
    1,
    "borderBottomWidth 1px; borderBottomStyle dashed; borderBottomColor var(--c-alpha-7); paddingBottom 0.1em; textAlign left; marginBottom 20px",
  ),
  h2: heading(
    2,
    "lineHeight 1; backgroundGradientType linear; backgroundGradientDirection to right; backgroundGradientColors var(--c-alpha-4), transparent; padding 8px 8px 8px 12px",
  ),
  h3: heading(3, "lineHeight 1"),
  h4: heading(4, "width fit-content; alignSelf flex-start", { pseudo: headingAfter("100%") }),
  h5: heading(5, "width fit-content; alignSelf flex-start", { pseudo: headingAfter("50%") }),
  paragraph: node("root", '[data-editor="paragraph"]', "段落", "color var(--c-text-2)"),
  bold: node("root", '[data-editor="bold"]', "粗体", "fontWeight 700; color var(--c-primary-500)", {
    children: kids(child('[data-editor="italic"]', "粗体中的斜体", "color var(--c-primary-600)")),
  }),
  italic: node("root", '[data-editor="italic"]', "斜体", "fontStyle italic; color var(--c-primary-400)"),
  link: node(
    "root",
    '[data-editor="link"]',
    "链接",
    "color var(--c-primary-500); textDecorationLine underline; textDecorationColor var(--c-primary-500); textUnderlineOffset 0.1em",
  ),
  strikethrough: node(
    "root",
    '[data-editor="strikethrough"]',
    "删除线",
    "textDecorationLine line-through; color var(--c-text-4)",
  ),
  underline: node(
    "root",
    '[data-editor="underline"]',
    "下划线",
    "textDecorationLine underline; textUnderlineOffset 0.1em; textDecorationColor var(--c-alpha-8)",
  ),
  highlight: node(
    "root",
    '[data-editor="highlight"]',
    "高亮",
    "backgroundColor var(--c-accent-100); paddingLeft 5px; paddingRight 5px; paddingTop 2px; paddingBottom 2px; color var(--c-primary-900)",
  ),
  kbd: node(
    "root",
    '[data-editor="kbd"]',
    "键盘输入",
    "fontSize 90%; fontFamily 'SFMono-Regular', Consolas, 'Liberation Mono', Menlo, Courier, monospace; backgroundColor var(--c-fill-5); border 1px solid var(--c-neutral-100); borderBottomWidth 2px; borderBottomStyle solid; borderBottomColor var(--c-neutral-200); borderRadius 3px; margin 0 0.28em; padding 0.15em 0.3em",
  ),
  sup: node("root", '[data-editor="sup"]', "上标", "fontSize 0.75em; verticalAlign super"),
  sub: node("root", '[data-editor="sub"]', "下标", "fontSize 0.75em; verticalAlign sub"),
  emoji: node("root", '[data-editor="emoji"]', "表情", "fontSize 20"),
  "footnote-sup": node(
    "root",
    '[data-editor="footnote-sup"]',
    "脚注引用",
    "color var(--c-primary-500); fontSize 0.75em; fontWeight 600; verticalAlign super; marginLeft 0.1em; marginRight 0.1em",
  ),
  "footnote-desc": node(
    "root",
    '[data-editor="footnote-desc"]',
    "脚注说明",
    "fontSize 14; lineHeight 1.7; paddingTop 1em; paddingBottom 0; borderTopWidth 1; borderTopStyle dashed; borderTopColor var(--c-alpha-8)",
    {
      children: kids(
        child(".footnote-header", "脚注标题", "fontWeight 600; color var(--c-text-3); marginBottom 0.5em"),
        child(".footnote-def", "脚注条目", "margin 0; paddingLeft 1.8em"),
        child(".footnote-content", "脚注内容", "color var(--c-text-3)"),
      ),
      pseudo: kids(pseudo("::before", "脚注分隔", 'content ""; display block; marginBottom 0.5em')),
    },
  ),
  divider: node(
    "root",
    '[data-editor="divider"]',
    "分隔线",
    "border none; height 1px; backgroundGradientType radial; backgroundGradientDirection to right; backgroundGradientColors var(--c-alpha-8), var(--c-alpha-1); width 100%",
  ),
  quote: node(
    "root",
    '[data-editor="quote"]',
    "引用",
    "borderLeftWidth 3px; borderLeftStyle solid; borderLeftColor var(--c-primary-300); paddingTop 3px; paddingRight 13px; paddingBottom 3px; paddingLeft 13px; borderRadius 6px; backgroundColor var(--c-alpha-3); marginLeft 15px; marginRight 15px",
    {
      children: kids(
        child(".ravlomd-alert-icon", "提示图标", "marginRight 6px"),
        child(".ravlomd-quote-content p", "引用段落", "color var(--c-text-3); marginTop 4px; marginBottom 4px"),
        child('[data-editor="quote"]', "嵌套引用", "backgroundColor var(--c-alpha-2)"),
      ),
    },
  ),
  "alert-note": alert("note", "提示：注意"),
  "alert-tip": alert("tip", "提示：技巧"),
  "alert-important": alert("important", "提示：重要", "style-first"),
  "alert-warning": alert("warning", "提示：警告"),
  "alert-caution": alert("caution", "提示：小心"),
  ul: node("root", '[data-editor="ul"]', "无序列表", "paddingLeft 1.5em", { children: listKids() }),
  ol: node("root", '[data-editor="ol"]', "有序列表", "paddingLeft 1.5em", { children: listKids() }),
  "task-list": node("root", '[data-editor="task-list"]', "任务列表", "listStyleType none; paddingLeft 0.2em", {
    children: kids(
      child("> li", "任务项", "display flex; alignItems flex-start; gap 6px"),
      child(".task-list-icon", "任务勾选框", "color var(--c-primary-500); marginTop 0.3em"),
      child(".task-list-icon svg", "勾选框图形", "width 1em; height 1em"),
      child("p", "任务段落", "margin 0"),
      child(
        '> li[data-checked="true"] > .children > p',
        "已完成任务",
        "textDecorationLine line-through; color var(--c-text-4)",
      ),
    ),
  }),
  "inline-code": node(
    "root",
    '[data-editor="inline-code"]',
    "行内代码",
    `fontFamily ${MONO_STACK}; fontSize 0.85em; backgroundColor var(--c-primary-50); color var(--c-primary-700); padding 0.2em 0.36em`,
  ),
  "code-block": node(
    "root",
    '[data-editor="code-block"]',
    "代码块",
    `borderRadius 4px; fontFamily ${MONO_STACK}; overflow hidden`,
    {
      children: kids(
        child(".code-block-header", "代码块标题栏", "backgroundColor var(--c-fill-4); padding 6px 10px"),
        child(".code-block-macstyle", "窗口按钮", "display flex; gap 6px"),
        child(".code-block-lang", "语言标签", "fontSize 12px; color var(--c-text-3)"),
        child("pre", "代码区", "margin 0; padding 12px 16px"),
      ),
    },
  ),
  "img-block": node("root", '[data-editor="img-block"]', "块级图片", "", {
    children: kids(child("img", "图片", "maxWidth 100%; borderRadius 6px")),
    pseudo: kids(pseudo("::before", "图片前缀", "content none")),
  }),
  "img-inline": node("root", '[data-editor="img-inline"]', "行内图片", "display inline-block; verticalAlign middle"),
  table: node(
    "root",
    '[data-editor="table"]',
    "表格",
    "borderCollapse collapse; width 100%; tableLayout auto; overflow visible; fontSize 15px",
    {
      children: kids(
        child("td, th", "单元格", "border 1px solid var(--c-alpha-5); padding 6px 12px"),
        child("td p, th p", "单元格段落", "margin 0"),
        child("tr:nth-child(odd) td", "奇数行", "backgroundColor var(--c-alpha-1)"),
        child("tr:first-child", "表头行", "backgroundColor var(--c-alpha-3)"),
        child("tr:first-child p", "表头文字", "fontWeight 600; color var(--c-text-1)"),
      ),
    },
  ),
  "math-inline": node(
    "root",
    '[data-editor="math-inline"]',
    "行内公式",
    "fontSize 15; display inline; paddingLeft 2px; paddingRight 2px; borderRadius 2",
  ),
  "math-block": node(
    "root",
    '[data-editor="math-block"]',
    "块级公式",
    "fontSize 16; display block; textAlign center; paddingTop 12px; paddingRight 8px; paddingBottom 12px; paddingLeft 8px; borderRadius 4",
  ),
  mermaid: node(
    "root",
    '[data-editor="mermaid"]',
    "Mermaid 图表",
    "paddingTop 8px; paddingRight 8px; paddingBottom 8px; paddingLeft 8px",
  ),
  h6: heading(6, "textShadowX 3px; textShadowY 3px; textShadowBlur 2px; textShadowColor var(--c-neutral-200)"),
};
