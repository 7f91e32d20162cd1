// Puts the current content theme onto the document being edited: three style
// elements in the head (the style tree's CSS, the palette variables, the
// paper), the active template applied when the view mounts, and templates
// re-applied or replaced when they change in another page or window.
import { useEffect, useLayoutEffect, useMemo, useRef, type ReactNode } from "react";
import { onStateChanged } from "../state/stateSync";
import { getAllContentTemplatesResult, invalidateContentTemplates, type ContentTemplate } from "./contentTemplates";
import { generateThemeCss } from "./engine";
import { darkPaletteCss, paletteCss } from "./palette";
import { paperBackgroundCss } from "./paper";
import { onTemplateSaved, onTemplatesStorageChange, startTemplateRelay, TEMPLATE_TAB_ID } from "./templateChannel";
import { useTheme } from "./ThemeProvider";
import {
  applyTemplatePayload,
  pickTemplate,
  templateOverrides,
  type TemplateOverrides,
  type ThemeAction,
} from "./themeSettings";

export const CONTENT_STYLE_ID = "content-style-injector";
export const THEME_COLOR_VARS_ID = "theme-color-vars";
/** The editor's dark-mode colours, kept apart so exports never collect them. */
export const THEME_DARK_COLOR_VARS_ID = "theme-color-vars-dark";
export const PAGE_BACKGROUND_ID = "page-background-injector";
export const EDITOR_CONTAINER_SELECTOR = '[data-editor="ravloMDEditor"]';

/**
 * Keeps a style element with this id in the head filled with `text`. An
 * element that exists already is reused and left in place; one this hook
 * created is removed at unmount. A new element goes directly after the
 * content style element when there is one.
 */
function useHeadStyle(id: string, text: string, after?: string): void {
  const element = useRef<HTMLStyleElement | null>(null);
  useLayoutEffect(() => {
    const existing = document.getElementById(id);
    if (existing instanceof HTMLStyleElement) {
      element.current = existing;
      return () => {
        element.current = null;
      };
    }
    const created = document.createElement("style");
    created.id = id;
    const anchor = after ? document.getElementById(after) : null;
    if (anchor?.parentNode) anchor.parentNode.insertBefore(created, anchor.nextSibling);
    else document.head.appendChild(created);
    element.current = created;
    return () => {
      created.remove();
      element.current = null;
    };
  }, [id, after]);
  useLayoutEffect(() => {
    if (element.current && element.current.textContent !== text) element.current.textContent = text;
  }, [text, id, after]);
}

export function ContentStyleInjector({ container = EDITOR_CONTAINER_SELECTOR }: { container?: string }) {
  const { styleTree } = useTheme().state;
  const css = useMemo(() => generateThemeCss(styleTree, { page: container }), [styleTree, container]);
  useHeadStyle(CONTENT_STYLE_ID, css);
  return null;
}

export function ThemeColorVariables() {
  const { primaryColor, palette } = useTheme().state;
  const css = useMemo(() => (primaryColor && palette.length ? paletteCss(palette) : ""), [primaryColor, palette]);
  useHeadStyle(THEME_COLOR_VARS_ID, css, CONTENT_STYLE_ID);
  const dark = useMemo(() => (primaryColor && palette.length ? darkPaletteCss(palette) : ""), [primaryColor, palette]);
  useHeadStyle(THEME_DARK_COLOR_VARS_ID, dark, THEME_COLOR_VARS_ID);
  return null;
}

export function PageBackgroundInjector() {
  const { pageBackground, darkPageBackground, gridBackground, styleTree } = useTheme().state;
  const pageStyle = styleTree.page?.style;
  const fontSize = pageStyle?.fontSize as string | number | undefined;
  const lineHeight = pageStyle?.lineHeight as string | number | undefined;
  const css = useMemo(
    () => paperBackgroundCss(pageBackground, darkPageBackground, gridBackground, { fontSize, lineHeight }),
    [pageBackground, darkPageBackground, gridBackground, fontSize, lineHeight],
  );
  useHeadStyle(PAGE_BACKGROUND_ID, css, CONTENT_STYLE_ID);
  return null;
}

const hasStyleTree = (t: ContentTemplate | null | undefined): t is ContentTemplate =>
  !!t && typeof t.styleTree === "object" && t.styleTree !== null && !Array.isArray(t.styleTree);

function applyTemplate(
  dispatch: (a: ThemeAction) => void,
  template: ContentTemplate,
  overrides: TemplateOverrides,
): void {
  dispatch({ type: "APPLY_TEMPLATE", payload: applyTemplatePayload(template, overrides) });
  dispatch({ type: "SET_ACTIVE_CONTENT_TEMPLATE", payload: template.id });
}

/** Once, at mount, while the style tree is empty: applies the active template (else the built-in) with the user's overrides. */
export function useContentTemplateBootstrap(): void {
  const { dispatch, getState } = useTheme();
  useEffect(() => {
    if (Object.keys(getState().styleTree).length !== 0) return;
    let cancelled = false;
    void getAllContentTemplatesResult().then((result) => {
      const state = getState();
      if (cancelled || result.status !== "ok" || Object.keys(state.styleTree).length !== 0) return;
      const template = pickTemplate(result.templates, state.activeContentTemplateId);
      if (hasStyleTree(template)) applyTemplate(dispatch, template, templateOverrides(state));
    });
    return () => {
      cancelled = true;
    };
  }, [dispatch, getState]);
}

/** Follows template changes elsewhere: a removed active template gives way to the built-in; an edited one is applied again. */
export function useContentTemplateSync(): void {
  const { dispatch, getState } = useTheme();
  const current = () => ({ activeId: getState().activeContentTemplateId, overrides: templateOverrides(getState()) });

  useEffect(() => {
    startTemplateRelay();
    let alive = true;
    const reconcile = async () => {
      invalidateContentTemplates();
      const result = await getAllContentTemplatesResult();
      const { activeId, overrides } = current();
      if (!alive || result.status !== "ok" || !activeId || result.templates.some((t) => t.id === activeId)) return;
      const first = result.templates[0];
      if (hasStyleTree(first)) applyTemplate(dispatch, first, overrides);
    };
    const reload = async () => {
      invalidateContentTemplates();
      if (!current().activeId) return;
      const result = await getAllContentTemplatesResult();
      const { activeId, overrides } = current();
      if (!alive || result.status !== "ok") return;
      const active = result.templates.find((t) => t.id === activeId);
      if (hasStyleTree(active)) dispatch({ type: "APPLY_TEMPLATE", payload: applyTemplatePayload(active, overrides) });
    };
    const offs = [
      onTemplateSaved(
        (message) =>
          void (message.action === "delete" && message.sourceTabId !== TEMPLATE_TAB_ID ? reconcile() : reload()),
      ),
      onStateChanged("custom-theme", reconcile),
      // The stored list can reach this window after the signal did: its
      // arrival settles both a removed and an edited active template.
      onTemplatesStorageChange(() => void reconcile().then(reload)),
    ];
    return () => {
      alive = false;
      for (const off of offs) off();
    };
  }, [dispatch, getState]);
}

/** The document view with its theme: the template hooks and the three style elements beside the editor. */
export function ThemedDocumentView({ children, container }: { children?: ReactNode; container?: string }) {
  useContentTemplateBootstrap();
  useContentTemplateSync();
  return (
    <>
      <ContentStyleInjector container={container} />
      <ThemeColorVariables />
      <PageBackgroundInjector />
      {children}
    </>
  );
}
