#pragma once
// Copying a file or a folder tree inside the workspace, and the verification
// pass of moves across file systems. Every object a copy writes is created
// exclusively and recorded in the operation's creation list; bytes go
// through the created file's own descriptor; a failure rolls back exactly
// what the copy made. Sources are opened without following links and must
// be regular files: links, mount points and special files inside a tree are
// left out, so a link to a file elsewhere never brings that file in.
#include <cstdint>
#include <string>
#include <vector>

#include "workspace/identity.h"

namespace workspace {

// Files and folders one copy may hold, the top entry included.
inline constexpr uint32_t kCopyBudget = 5000;

// Lowers `budget` by one for every file and folder of the tree at `name` of
// `dir_fd`, depth first (links count nothing); tooLarge once it runs out,
// before anything is written.
WsStatus count_copy_budget(int dir_fd, uint64_t dir_mount, const std::string& name, const std::string& path,
                           uint32_t& budget);

// One complete copy of `from` under the new name `to`, rolled back when it
// fails. A link at `from` is not copied (nothing is made).
WsStatus copy_entry(const EntryPlace& from, const EntryPlace& to);

// Copies the entries of the open source folder into the created folder
// `target_dir`, whose path below the creation list's folder is `relative`.
WsStatus copy_dir_entries(int source_dir, const std::string& source_path, int target_dir,
                          const std::string& target_path, const std::string& relative, CreationList& list);

// Writes the bytes of the regular file `name` of `source_dir`, which must
// still be the object `expected`, through the created file's descriptor and
// flushes them to the disk. Only the bytes are copied.
WsStatus copy_file_content(int source_dir, const std::string& name, const std::string& source_path,
                           const EntryStat& expected, int target_fd, const std::string& target_path);

// What the verification saw of one source entry: a move removes from its
// source exactly these entries, and each only while it is still as seen.
struct VerifiedEntry {
  std::string name;
  EntryStat stat;  // taken before the entry was read
  std::vector<VerifiedEntry> children;
};

// Checks that the source is still the object of `snapshot` and every
// created object still the one made, then compares the copy with the
// source, entry by entry and byte by byte.
WsResult<VerifiedEntry> verify_created_copy(const EntryPlace& source, const PathSnapshot& snapshot,
                                            const EntryPlace& copy, const CreationList& list);
// The comparison alone.
WsResult<VerifiedEntry> verify_copy(const EntryPlace& source, const EntryPlace& copy);

// Removes `entry` from the open folder `dir_fd` through descriptors, each
// file and folder only while it is still as verified; true when all of it
// is gone. Whatever else lies in a folder keeps that folder.
bool remove_verified(int dir_fd, const VerifiedEntry& entry);

// The command: copies `from` into the folder `to_dir` under `name`; answers
// the copy's full path.
WsResult<std::string> copy_workspace_entry(Workspace& ws, const WorkspaceLease& lease, const std::string& from,
                                           const std::string& to_dir, const std::string& name);

// The names of an open folder ("." and ".." left out). Fails with the errno
// and whether the listing itself (rather than opening it) failed.
struct ListFailure {
  int error = 0;
  bool while_listing = false;
};
Result<std::vector<std::string>, ListFailure> list_names(int dir_fd);

}  // namespace workspace
