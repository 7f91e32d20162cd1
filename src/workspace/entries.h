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

// What copy and move work on once their shared checks passed, in order: the
// name, both paths, the lock and the lease, the source (never a root) and
// the destination folder (never inside the source), and a free target.
struct Transfer {
  EntryOperation op;
  ResolvedPath source;
  ResolvedPath folder;
  UniqueFd folder_fd;
  EntryPlace from;
  EntryPlace to;  // `name` in the destination folder
};
// `into_itself` is the refusal of a destination inside the source.
WsResult<Transfer> prepare_transfer(Workspace& ws, const WorkspaceLease& lease, const std::string& from,
                                    const std::string& to_dir, const std::string& name, std::string_view into_itself);

// The commands. create answers the new entry's full path.
WsResult<std::string> create_entry(Workspace& ws, const WorkspaceLease& lease, const std::string& parent,
                                   const std::string& name, bool is_dir);
WsResult<MoveResult> rename_entry(Workspace& ws, const WorkspaceLease& lease, const std::string& path,
                                  const std::string& new_name);
WsStatus delete_entry(Workspace& ws, host::Desktop& desktop, const WorkspaceLease& lease, const std::string& path);

}  // namespace workspace
