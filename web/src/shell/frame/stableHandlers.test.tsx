// @vitest-environment happy-dom
import { act, memo } from "react";
import { createRoot } from "react-dom/client";
import { expect, it } from "vitest";
import { useStableHandlers } from "./stableHandlers";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

it("a memoised part given stable handlers is not rendered again, and its handler reaches the latest render", () => {
  let renders = 0;
  let press: (() => string) | null = null;
  const Part = memo(function Part({ onPress }: { onPress(): string }) {
    renders++;
    press = onPress;
    return null;
  });
  function Frame({ label }: { label: string }) {
    const handlers = useStableHandlers({ press: () => label });
    return <Part onPress={handlers.press} />;
  }
  const root = createRoot(document.createElement("div"));
  act(() => root.render(<Frame label="first" />));
  act(() => root.render(<Frame label="second" />));
  expect(renders).toBe(1);
  expect(press!()).toBe("second");
  act(() => root.unmount());
});
