// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { expect, it } from "vitest";
import type { DocumentListProps } from "../../ports/documents";
import type { WorkspaceTabActions } from "../../ports/workspace";
import { leftPanelItems } from "./leftPanel";
import { createRevealRequests } from "./revealActions";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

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
