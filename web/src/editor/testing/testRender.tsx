// Test helper: renders a component into the test DOM inside act, and
// unmounts it again.
import { act, type ReactElement } from "react";
import { createRoot, type Root } from "react-dom/client";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;

/** Renders the element into a fresh container; answers the container. */
export async function render(element: ReactElement): Promise<HTMLElement> {
  const host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () => root!.render(element));
  return host;
}

export function unmount(): void {
  const mounted = root;
  root = null;
  if (mounted) act(() => mounted.unmount());
}
