// The property schema of the content themes: which style keys exist and how
// each one becomes CSS. CSS generation reads only the routing columns here
// (CSS name, shorthand, unitless, suffix, image value, route, helper, the
// group a child feeds); no editing control of this program reads the rest,
// so labels, ranges and options are not carried.

export type ThemeCategory =
  "text" | "shadow" | "spacing" | "border" | "background" | "interaction" | "layout" | "list" | "table";

export type ThemeControl =
  | "select"
  | "text"
  | "slider"
  | "number"
  | "keyword-number"
  | "color"
  | "group"
  | "enum"
  | "gradient-direction"
  | "gradient-colors"
  | "switch";

export type CssRoute = "declaration" | "composite" | "folded-side";

export interface ThemePropertyDef {
  key: string;
  cssName: string;
  category: ThemeCategory;
  control: ThemeControl;
  children?: ThemePropertyDef[];
  shorthand?: boolean;
  unitless?: boolean;
  suffix?: string;
  imageValue?: boolean;
  /** "declaration" when absent. */
  cssRoute?: CssRoute;
  /** Read by the generation of another key; never emitted itself. */
  helper?: boolean;
  /** On a group: the composite key its children feed. */
  declarationKey?: string;
}

const kebab = (key: string) => key.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase());

type Extra = Partial<Omit<ThemePropertyDef, "key" | "category">>;

function rowsOf(category: ThemeCategory, spec: ReadonlyArray<string | [string, Extra]>): ThemePropertyDef[] {
  return spec.map((entry) => {
    const [key, extra] = typeof entry === "string" ? [entry, {}] : entry;
    return { key, cssName: kebab(key), category, control: "text", ...extra } as ThemePropertyDef;
  });
}

function group(category: ThemeCategory, key: string, children: ThemePropertyDef[], extra: Extra = {}): [string, Extra] {
  return [key, { control: "group", cssName: kebab(key), children, ...extra }];
}

const SHORTHANDS = new Set([
  "font",
  "margin",
  "padding",
  "overflow",
  "marginInline",
  "marginBlock",
  "paddingInline",
  "paddingBlock",
  "border",
  "borderRadius",
  "outline",
  "background",
  "transition",
  "flex",
  "flexFlow",
  "columns",
  "columnRule",
  "inset",
  "listStyle",
]);

const UNITLESS = new Set([
  "fontWeight",
  "lineHeight",
  "tabSize",
  "orphans",
  "widows",
  "opacity",
  "fillOpacity",
  "strokeOpacity",
  "flex",
  "columns",
  "zIndex",
  "flexGrow",
  "flexShrink",
  "order",
  "aspectRatio",
  "columnCount",
  "counterReset",
]);

const COLOR_KEYS = /(?:^c|C)olor$|^fill$|^stroke$/;

/** Children of a group that feeds a composite: described, never emitted. */
const fed = (category: ThemeCategory, spec: ReadonlyArray<[string, string, Extra?]>): ThemePropertyDef[] =>
  spec.map(([key, cssName, extra]) => ({ key, cssName, category, control: "number", ...extra }));

const helpers = (category: ThemeCategory, prefix: "border" | "background"): ThemePropertyDef[] => [
  { key: `${prefix}GradientType`, cssName: "gradient-type", category, control: "enum", helper: true },
  {
    key: `${prefix}GradientDirection`,
    cssName: "gradient-direction",
    category,
    control: "gradient-direction",
    helper: true,
  },
  { key: `${prefix}GradientColors`, cssName: "gradient-colors", category, control: "gradient-colors", helper: true },
];

const side = (s: "Top" | "Right" | "Bottom" | "Left"): ThemePropertyDef[] =>
  rowsOf(
    "border",
    (["Width", "Style", "Color"] as const).map((part): [string, Extra] => [
      `border${s}${part}`,
      { cssRoute: "folded-side" },
    ]),
  );

const RAW_SCHEMA: ThemePropertyDef[] = [
  ...rowsOf("text", [
    "fontFamily",
    "fontSize",
    "fontWeight",
    "fontStyle",
    "color",
    "lineHeight",
    "letterSpacing",
    "wordSpacing",
    "textAlign",
    "textIndent",
    "textTransform",
    "textDecorationLine",
    "textDecorationColor",
    "textDecorationStyle",
    "textDecorationThickness",
    "textUnderlineOffset",
    "textOverflow",
    "verticalAlign",
    "whiteSpace",
    "wordBreak",
    "direction",
    "writingMode",
    "hyphens",
    "fontKerning",
    "tabSize",
    "content",
    "font",
    "fontVariant",
    "fontFeatureSettings",
    "fontOpticalSizing",
    "textRendering",
    "textWrap",
    "overflowWrap",
    ["webkitTextStroke", { cssName: "-webkit-text-stroke" }],
    "quotes",
    "orphans",
    "widows",
  ]),
  ...rowsOf("shadow", [
    ["textShadow", { cssRoute: "composite" }],
    group(
      "shadow",
      "textShadowGroup",
      fed("shadow", [
        ["textShadowX", "offset-x"],
        ["textShadowY", "offset-y"],
        ["textShadowBlur", "blur"],
        ["textShadowColor", "color", { control: "color" }],
      ]),
      { declarationKey: "textShadow" },
    ),
    ["boxShadow", { cssRoute: "composite" }],
    group(
      "shadow",
      "boxShadowGroup",
      fed("shadow", [
        ["shadowX", "offset-x"],
        ["shadowY", "offset-y"],
        ["shadowBlur", "blur"],
        ["shadowSpread", "spread"],
        ["shadowColor", "color", { control: "color" }],
        ["shadowInset", "inset", { control: "switch" }],
      ]),
      { declarationKey: "boxShadow" },
    ),
  ]),
  ...rowsOf("spacing", [
    "margin",
    "marginTop",
    "marginRight",
    "marginBottom",
    "marginLeft",
    "padding",
    "paddingTop",
    "paddingRight",
    "paddingBottom",
    "paddingLeft",
    "width",
    "height",
    "minWidth",
    "maxWidth",
    "minHeight",
    "maxHeight",
    "boxSizing",
    group("spacing", "overflowGroup", rowsOf("spacing", ["overflow", "overflowX", "overflowY"])),
    "marginInline",
    "marginBlock",
    "paddingInline",
    "paddingBlock",
    "inlineSize",
    "blockSize",
  ]),
  ...rowsOf("border", [
    "border",
    group("border", "borderAll", rowsOf("border", ["borderWidth", "borderStyle", "borderColor"])),
    group("border", "borderTop", side("Top")),
    group("border", "borderRight", side("Right")),
    group("border", "borderBottom", side("Bottom")),
    group("border", "borderLeft", side("Left")),
    group(
      "border",
      "borderRadiusGroup",
      rowsOf("border", [
        "borderRadius",
        ["borderRadiusTopLeft", { cssName: "border-top-left-radius" }],
        ["borderRadiusTopRight", { cssName: "border-top-right-radius" }],
        ["borderRadiusBottomLeft", { cssName: "border-bottom-left-radius" }],
        ["borderRadiusBottomRight", { cssName: "border-bottom-right-radius" }],
      ]),
    ),
    group("border", "outlineGroup", rowsOf("border", ["outlineWidth", "outlineStyle", "outlineColor"])),
    "outlineOffset",
    "outline",
    "boxDecorationBreak",
    group("border", "borderGradient", helpers("border", "border")),
  ]),
  ...rowsOf("background", [
    "backgroundColor",
    group("background", "backgroundGradient", helpers("background", "background")),
    "backgroundSize",
    "backgroundPosition",
    "backgroundRepeat",
    "backgroundAttachment",
    ["backgroundImage", { cssRoute: "composite", imageValue: true }],
    "opacity",
    "backgroundBlendMode",
    "background",
    "backgroundClip",
    "backgroundOrigin",
    ["maskImage", { imageValue: true }],
    "clipPath",
    "backdropFilter",
  ]),
  ...rowsOf("interaction", [
    "cursor",
    "userSelect",
    "pointerEvents",
    "visibility",
    "mixBlendMode",
    "transitionDuration",
    "scrollBehavior",
    "scrollbarWidth",
    "scrollbarColor",
    ["filter", { cssRoute: "composite" }],
    group(
      "interaction",
      "filterGroup",
      fed("interaction", [
        ["blur", "blur"],
        ["brightness", "brightness", { suffix: "%" }],
        ["contrast", "contrast", { suffix: "%" }],
        ["grayscale", "grayscale", { suffix: "%" }],
        ["sepia", "sepia", { suffix: "%" }],
        ["hueRotate", "hue-rotate", { suffix: "deg" }],
        ["invert", "invert", { suffix: "%" }],
        ["saturate", "saturate", { suffix: "%" }],
      ]),
      { declarationKey: "filter" },
    ),
    "fill",
    "stroke",
    "strokeWidth",
    "strokeLinecap",
    "strokeLinejoin",
    "fillOpacity",
    "strokeOpacity",
    "vectorEffect",
    "transition",
    "transitionProperty",
    "transitionTimingFunction",
    "transitionDelay",
    "caretColor",
    "accentColor",
    "appearance",
    "isolation",
    "scrollbarGutter",
  ]),
  ...rowsOf("layout", [
    "flex",
    "flexFlow",
    "placeItems",
    "placeContent",
    "placeSelf",
    "justifyItems",
    "insetInline",
    "insetBlock",
    "columns",
    "columnWidth",
    "columnRule",
    "columnSpan",
    "contentVisibility",
    "willChange",
    "display",
    "position",
    "inset",
    "top",
    "right",
    "bottom",
    "left",
    "float",
    "clear",
    "zIndex",
    group("layout", "flexGroup", rowsOf("layout", ["flexGrow", "flexShrink", "flexBasis"])),
    "flexDirection",
    "flexWrap",
    "order",
    "justifyContent",
    "alignItems",
    "alignContent",
    "alignSelf",
    "transformOrigin",
    ["transform", { cssRoute: "composite" }],
    group(
      "layout",
      "transformGroup",
      fed("layout", [
        ["rotate", "rotate", { suffix: "deg" }],
        ["scaleX", "scale-x"],
        ["scaleY", "scale-y"],
        ["skewX", "skew-x", { suffix: "deg" }],
        ["skewY", "skew-y", { suffix: "deg" }],
        ["translateX", "translate-x"],
        ["translateY", "translate-y"],
      ]),
      { declarationKey: "transform" },
    ),
    "touchAction",
    "aspectRatio",
    "objectFit",
    "objectPosition",
    "columnCount",
    "columnGap",
    "rowGap",
    "gap",
  ]),
  ...rowsOf("list", [
    "listStyleType",
    "listStylePosition",
    ["listStyleImage", { imageValue: true }],
    ["markerSize", { cssName: "marker-size", helper: true }],
    "counterReset",
    "counterIncrement",
    "paddingInlineStart",
    "listStyle",
  ]),
  ...rowsOf("table", ["borderCollapse", "borderSpacing", "tableLayout", "captionSide", "emptyCells"]),
];

function finishRow(row: ThemePropertyDef): ThemePropertyDef {
  const out: ThemePropertyDef = { ...row };
  if (SHORTHANDS.has(row.key)) out.shorthand = true;
  if (UNITLESS.has(row.key)) out.unitless = true;
  if (out.control === "text" && COLOR_KEYS.test(row.key)) out.control = "color";
  if (row.children) out.children = row.children.map(finishRow);
  return out;
}

const FOLDED_NAME = /^border-(top|right|bottom|left)-(width|style|color)$/;

/** Stops loading a schema whose folded-side rows do not name a border side's part. */
export function checkSchema(rows: readonly ThemePropertyDef[]): void {
  for (const row of rows) {
    if (row.cssRoute === "folded-side" && !FOLDED_NAME.test(row.cssName)) {
      throw new Error(`folded-side 行的 cssName 必须是 border-<边>-<width|style|color>：${row.key} → ${row.cssName}`);
    }
    if (row.children) checkSchema(row.children);
  }
}

export const THEME_PROPERTY_SCHEMA: readonly ThemePropertyDef[] = RAW_SCHEMA.map(finishRow);
checkSchema(THEME_PROPERTY_SCHEMA);

export interface SchemaRow {
  def: ThemePropertyDef;
  /** The group this row is a child of, if any. */
  parent: ThemePropertyDef | null;
}

/** Every row, group children included, by key. */
export const SCHEMA_BY_KEY: ReadonlyMap<string, SchemaRow> = (() => {
  const map = new Map<string, SchemaRow>();
  const visit = (rows: readonly ThemePropertyDef[], parent: ThemePropertyDef | null) => {
    for (const def of rows) {
      map.set(def.key, { def, parent });
      if (def.children) visit(def.children, def);
    }
  };
  visit(THEME_PROPERTY_SCHEMA, null);
  return map;
})();

/** The shorthand rows in schema order: they are emitted before every other declaration. */
export const SHORTHAND_ROWS: readonly ThemePropertyDef[] = [...SCHEMA_BY_KEY.values()]
  .filter((r) => r.def.shorthand)
  .map((r) => r.def);
