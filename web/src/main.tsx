import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

function removeSplash(): void {
  // Two frames after the first render, so the splash never uncovers an empty page.
  requestAnimationFrame(() => requestAnimationFrame(() => document.getElementById("boot-splash")?.remove()));
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <main data-testid="app-root">ravloMD</main>
    </StrictMode>,
  );
  removeSplash();
}
