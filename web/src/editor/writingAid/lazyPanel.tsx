// The writing aid's side panel as a module of its own (its colour picker and
// sliders are not part of the first frame), loaded the first time the panel
// shows or when the browser is idle after start-up.
import { Suspense } from "react";
import { lazyWithPreload, preloadWhenIdle } from "../../base/lazy";
import { WaitingNote } from "../../ui/chrome/Waiting";

const Panel = lazyWithPreload(async () => ({ default: (await import("./WritingAidPanel")).WritingAidPanel }));

export function LazyWritingAidPanel() {
  return (
    <Suspense fallback={<WaitingNote />}>
      <Panel />
    </Suspense>
  );
}

export const preloadWritingAidPanel = () => preloadWhenIdle(Panel);
