#pragma once
// Creating, renaming and deleting workspace entries, and the target check
// that copy, move and import share with them. A rename answers a move
// receipt, so it can be settled or undone like a move; a deletion moves the
// entry to the trash, except a link, which is removed itself.
#include <optional>
#include <string>
#include <vector>

#include "host/desktop.h"
#include "workspace/identity.h"
#include "workspace/move.h"

namespace workspace {

// The target must be free (a dangling link counts as taken) unless it is
// the source under another letter case, and must resolve inside the
// workspace; answers its resolution.
WsResult<ResolvedPath> ensure_target_absent(const std::string& target, const EntryPlace* source,
                                            const std::vector<std::string>& roots);
// The resolved destination folder, opened: "目标不是目录：{}" (with the
// folder as given) when it is no folder.
WsResult<UniqueFd> open_target_folder(const ResolvedPath& folder, const std::string& as_given);

// The commands. create answers the new entry's full path.
WsResult<std::string> create_entry(Workspace& ws, const WorkspaceLease& lease, const std::string& parent,
                                   const std::string& name, bool is_dir);
WsResult<MoveResult> rename_entry(Workspace& ws, const WorkspaceLease& lease, const std::string& path,
                                  const std::string& new_name);
WsStatus delete_entry(Workspace& ws, host::Desktop& desktop, const WorkspaceLease& lease, const std::string& path);

}  // namespace workspace
