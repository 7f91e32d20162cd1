// The document-properties panel as a module of its own, loaded on first use.
import { lazy, Suspense, type ComponentType } from "react";
import type { FrontmatterPanelProps } from "./FrontmatterPanel";

const Panel = lazy(() => import("./FrontmatterPanel"));

export const lazyFrontmatterPanel: ComponentType<Record<string, unknown>> = (props) => (
  <Suspense fallback={null}>
    <Panel {...(props as FrontmatterPanelProps)} />
  </Suspense>
);
