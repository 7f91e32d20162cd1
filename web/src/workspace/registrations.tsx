// The workspace's quick-open host as the shell's dialog registry takes it
// (the frame builds the workspace's two left-panel tabs itself). Its code
// loads on first showing, and with it the workspace port.
import { lazy, Suspense } from "react";
import type { DialogRegistration } from "../ui/dialogs/registries";

const page = () => import("./page");
const QuickOpenLazy = lazy(async () => ({ default: (await page()).QuickOpenHost }));

export const workspaceDialogs: DialogRegistration[] = [
  {
    key: "workspace-quick-open",
    order: 60,
    Component: () => (
      <Suspense fallback={null}>
        <QuickOpenLazy />
      </Suspense>
    ),
  },
];
