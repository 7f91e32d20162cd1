// @vitest-environment happy-dom
import { ConfigProvider, Modal, Tabs } from "antd";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it } from "vitest";
import { UiStylePrimer } from "./uiStylePrimer";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const themeSheets = () =>
  [...document.head.querySelectorAll("style[data-token-hash]")].map((s) => s.getAttribute("data-css-hash"));

afterEach(() => {
  document.head.innerHTML = "";
  document.body.innerHTML = "";
});

it("puts in the tabs' and the modal's theme-variable sheets, so that their later mount adds none", () => {
  const host = document.createElement("div");
  document.body.appendChild(host);
  const root = createRoot(host);
  const page = (later: boolean) => (
    <ConfigProvider>
      <UiStylePrimer />
      {later ? (
        <>
          <Tabs
            items={[
              { key: "a", label: "A" },
              { key: "b", label: "B" },
            ]}
          />
          <Modal open title="t" getContainer={false} />
        </>
      ) : null}
    </ConfigProvider>
  );
  act(() => root.render(page(false)));
  const primed = themeSheets();
  const text = [...document.head.querySelectorAll("style[data-token-hash]")].map((s) => s.textContent).join("");
  expect(text).toContain(".ant-tabs-css-var");
  expect(text).toContain(".ant-modal-css-var");
  act(() => root.render(page(true)));
  // The parts' own mount finds their theme-variable sheets in; any sheet it adds is of other parts they hold.
  const added = themeSheets().filter((h) => !primed.includes(h));
  const addedText = [...document.head.querySelectorAll("style[data-token-hash]")]
    .filter((s) => added.includes(s.getAttribute("data-css-hash")))
    .map((s) => s.textContent)
    .join("");
  expect(addedText).not.toContain(".ant-tabs-css-var");
  expect(addedText).not.toContain(".ant-modal-css-var");
  act(() => root.unmount());
});
