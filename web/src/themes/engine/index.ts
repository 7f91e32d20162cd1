// The custom theme engine: pure, stateless, table-driven.

/** The property schema: how every style key becomes CSS. */
export { THEME_PROPERTY_SCHEMA, SCHEMA_BY_KEY, checkSchema } from "./schema";
export type { ThemePropertyDef, ThemeCategory, ThemeControl, CssRoute } from "./schema";
/** The stylable elements and the selectors their roots are emitted under. */
export { THEME_ELEMENTS, ELEMENT_SELECTORS, CONTAINER_PLACEHOLDER } from "./elements";
export type { ThemeElement, ElementSelectorKey } from "./elements";
/** CSS text from a style tree, a node's declarations, and the value formatters behind them. */
export {
  generateThemeCss,
  styleDeclarations,
  formatPropertyValue,
  toCssImageValue,
  encodeSvgDataUrl,
  buildGradient,
  combineSelector,
} from "./generate";
export type { CustomThemeNode, StyleTree, StyleRecord, StyleValue } from "./generate";
/** Whether a theme's value or selector stays inside the declaration or rule it is written into. */
export { isSafeCssValue, isSafeSelector } from "./cssSafety";
/** Selector helpers for inlining a theme's styles. */
export {
  splitSelectorList,
  selectorSpecificity,
  compareSpecificity,
  lastCompounds,
  pseudoElementHosts,
  elementMatches,
  forEachStyleRule,
} from "./selectors";
export type { Specificity, PseudoElementHost } from "./selectors";
