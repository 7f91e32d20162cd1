// Modules loaded on first use, or earlier when the browser is idle.
import { createElement, lazy, type ComponentType, type LazyExoticComponent } from "react";
import { whenIdle } from "./idle";

export type PreloadableComponent<P extends object> = ComponentType<P> & { preload(): Promise<unknown> };

interface LazyEntry {
  reset(): void;
}

const entries = new Set<LazyEntry>();

/**
 * A lazily loaded component with `preload`. The loader's promise is stored and
 * shared by `preload` and the first render. A load that failed stays failed
 * (the nearest error boundary shows it) until it is retried: an explicit
 * `preload` or `retryFailedLazyLoads` (the error boundary's Retry) loads the
 * module again instead of replaying the old failure for the page's life.
 */
export function lazyWithPreload<P extends object = object>(
  loader: () => Promise<{ default: ComponentType<P> }>,
): PreloadableComponent<P> {
  let pending: Promise<{ default: ComponentType<P> }> | null = null;
  let failed = false;
  const load = () => {
    if (!pending) {
      const attempt = loader();
      pending = attempt;
      attempt.catch(() => {
        if (pending === attempt) failed = true;
      });
    }
    return pending;
  };
  // React keeps a lazy component's rejection for good, so a retry needs a new one.
  let inner: LazyExoticComponent<ComponentType<P>> = lazy(load);
  const entry: LazyEntry = {
    reset() {
      if (!failed) return;
      failed = false;
      pending = null;
      inner = lazy(load);
    },
  };
  entries.add(entry);
  const Wrapper = (props: P) => createElement(inner as ComponentType<P>, props);
  return Object.assign(Wrapper, {
    preload: () => {
      entry.reset();
      return load();
    },
  });
}

/** Lets every lazy component whose module failed to load try again at its next render. */
export function retryFailedLazyLoads(): void {
  for (const entry of entries) entry.reset();
}

/** One idle task that preloads each component in argument order, ignoring each one's failure. */
export function preloadWhenIdle(...components: Array<{ preload(): Promise<unknown> }>): void {
  whenIdle(
    () => {
      for (const c of components) c.preload().catch(() => undefined);
    },
    3000,
    1000,
  );
}
