#pragma once
// Opening, activating, changing, saving and closing the active workspace.
// Each function is one command's work; announcing the change to the
// windows is the caller's, after a success.
#include <optional>
#include <string>

#include "base/json.h"
#include "workspace/description.h"
#include "workspace/workspace.h"

namespace workspace {

struct ConfigWithLease {
  ResolvedWorkspaceConfig config;
  WorkspaceLease lease;
};
Json to_json(const ConfigWithLease& value);

// 16 hex digits of the time in nanoseconds, then 16 of a process counter.
std::string new_description_id(WorkspaceModel& model);

WsResult<ResolvedWorkspaceConfig> open_folder(Workspace& ws, const std::string& folder);
WsResult<ResolvedWorkspaceConfig> open_config(const std::string& path);
WsResult<WorkspaceLease> activate_config(Workspace& ws, const std::string& path, uint64_t expected_generation,
                                         const ResolvedWorkspaceConfig& prepared);
WsResult<ConfigWithLease> add_folder(Workspace& ws, const WorkspaceLease& lease, const std::string& folder);
WsResult<ConfigWithLease> remove_folder(Workspace& ws, const WorkspaceLease& lease, const std::string& path);
WsResult<ConfigWithLease> save_as(Workspace& ws, const WorkspaceLease& lease, const std::string& path, bool overwrite);
WsStatus close_workspace(Workspace& ws, const WorkspaceLease& lease);
WsResult<std::optional<ConfigWithLease>> current_workspace(Workspace& ws);

}  // namespace workspace
