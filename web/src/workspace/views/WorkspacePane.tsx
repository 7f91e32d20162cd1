// The workspace tab: toolbar, the error line and the tree.
import { Alert } from "antd";
import type { WorkspacePaneProps } from "../../ports/workspace";
import { store } from "../wiring";
import { expandedFolders, workspaceKeyOf } from "../treeModel";
import { useWorkspaceStore } from "./hooks";
import { WorkspaceToolbar } from "./WorkspaceToolbar";
import { WorkspaceTree } from "./WorkspaceTree";
import "./workspace.css";

export function WorkspacePane(props: WorkspacePaneProps) {
  const state = useWorkspaceStore();
  const errorLine = [state.error, state.watchError].filter((e): e is string => !!e).join("；");
  const collapseAll = () =>
    expandedFolders.set(
      workspaceKeyOf(state.configId),
      state.roots.map((r) => r.path),
    );
  return (
    <div className="ws-pane" data-testid="workspace-pane">
      <WorkspaceToolbar onCollapseAll={collapseAll} />
      {errorLine ? (
        <Alert
          className="ws-pane__error"
          type="error"
          showIcon
          closable
          title={errorLine}
          onClose={() => store.clearErrors()}
        />
      ) : null}
      <WorkspaceTree {...props} />
    </div>
  );
}
