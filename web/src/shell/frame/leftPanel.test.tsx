// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it } from "vitest";
import type { DocumentListProps } from "../../ports/documents";
import type { WorkspaceTabActions } from "../../ports/workspace";
import { LeftPanelBody, leftPanelItems } from "./leftPanel";
import { createRevealRequests } from "./revealActions";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const host = document.createElement("div");
document.body.appendChild(host);
const root = createRoot(host);
afterEach(() => act(() => root.render(null)));

const items = [
  { key: "documents", label: "Documents", children: "the list" },
  { key: "outline", label: "Outline", children: "the outline" },
];
const body = (loaded: boolean) => (
  <LeftPanelBody loaded={loaded} waitingLabel="Loading" activeKey="documents" onChange={() => {}} items={items} />
);
const painted = () => act(() => new Promise((r) => setTimeout(r, 50)));
const strip = () => host.querySelector(".sider-tabs");
const waiting = () => host.textContent?.includes("Loading") ?? false;

it("holds the tabs, without their panes and out of sight, under the waiting note once painted, and only shows them at the load", async () => {
  act(() => root.render(body(false)));
  expect(waiting()).toBe(true);
  expect(strip()).toBeNull();
  await painted();
  const held = strip();
  expect(held?.classList.contains("sider-tabs--held")).toBe(true);
  expect(held?.querySelectorAll(".ant-tabs-tab")).toHaveLength(2);
  expect(host.textContent).not.toContain("the list");
  act(() => root.render(body(true)));
  // The same strip, not one mounted anew (which would measure its tabs in the load's commit).
  expect(strip()).toBe(held);
  expect(held?.classList.contains("sider-tabs--held")).toBe(false);
  expect(waiting()).toBe(false);
  expect(host.textContent).toContain("the list");
});

it("shows the tabs at once when the session has loaded before the frame painted", () => {
  act(() => root.render(body(false)));
  act(() => root.render(body(true)));
  expect(strip()?.classList.contains("sider-tabs--held")).toBe(false);
  expect(waiting()).toBe(false);
  expect(host.textContent).toContain("the list");
});

it("the documents panel takes each documents reveal as it is published, and none meant for the workspace", async () => {
  const reveals = createRevealRequests();
  const seen: Array<DocumentListProps["revealRequest"]> = [];
  const DocumentList = (props: DocumentListProps) => {
    seen.push(props.revealRequest);
    return null;
  };
  const items = leftPanelItems((k) => k, "documents", true, {
    DocumentList,
    documentList: { documents: [] } as unknown as DocumentListProps,
    workspace: {} as WorkspaceTabActions,
    reveals,
  });
  const root = createRoot(document.createElement("div"));
  await act(async () => root.render(<>{items.find((item) => item.key === "documents")!.children}</>));
  await act(async () => reveals.publish({ panel: "documents", id: "a" }));
  await act(async () => reveals.publish({ panel: "documents", id: "a" }));
  await act(async () => reveals.publish({ panel: "workspace", path: "/w/a.md" }));
  expect(seen.map((r) => (r ? `${r.id}#${r.nonce}` : null))).toEqual([null, "a#0", "a#1", null]);
  await act(async () => root.unmount());
});
