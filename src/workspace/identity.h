#pragma once
// What every entry operation (create, rename, delete, copy, move and its
// compensation, import) stands on. Objects are known by their identity, not
// by their path, and are reached through the open folder that holds them.
// An operation creates its own objects exclusively, checks before each
// destructive step that an object is still the one it saw or made, and when
// it fails removes only what it created and what is still as it made it,
// newest first. One process-wide lock runs entry operations one at a time.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/model.h"
#include "workspace/roots.h"

namespace workspace {

class Workspace;

// The identity of one file-system object: its device and inode, and its
// birth time where the file system records one (else 0), so that an inode
// number reused after a deletion does not pass for the old object.
struct FileIdentity {
  uint64_t volumeSerialNumber = 0;
  uint64_t fileId = 0;
  int64_t birth_sec = 0;
  uint32_t birth_nsec = 0;
  bool operator==(const FileIdentity&) const = default;
};

// 0 a file (anything that is neither a folder nor a link), 1 a folder, 2 a
// link: a symbolic link or a mount point, neither of which is ever entered.
enum class EntryKind : uint8_t { File = 0, Directory = 1, Link = 2 };

// An entry's metadata, read without following a link.
struct EntryStat {
  EntryKind kind = EntryKind::File;
  bool regular = false;  // a plain file (FIFOs, sockets and devices are not)
  FileIdentity identity;
  uint64_t size = 0;
  uint64_t mount_id = 0;
  mode_t mode = 0;
  // The change time: any write, truncation or change of links moves it.
  int64_t ctime_sec = 0;
  uint32_t ctime_nsec = 0;
  bool operator==(const EntryStat&) const = default;
};
// `name` in the open folder `dir_fd`. A folder on another mount than
// `dir_mount` (when non-zero) counts as a link.
Result<EntryStat, int> stat_entry(int dir_fd, const std::string& name, uint64_t dir_mount);
// The object an open descriptor refers to.
Result<EntryStat, int> stat_open(int fd);

// An entry addressed by the open folder that holds it and its name: every
// check and change goes through `dir`, so a folder swapped for a link on the
// way cannot redirect it.
struct EntryPlace {
  UniqueFd dir;
  uint64_t dir_mount = 0;
  std::string name;
  std::string path;  // the entry's full path, for messages and receipts
};

// The workspace error for a failure to open a resolved path: a link or a
// mount point on the way is refused like a link, anything else is missing.
WorkspaceError resolution_error(const std::string& path, int error_number);
// The folder `resolved` itself, opened beneath its root.
Result<UniqueFd, int> open_resolved_dir(const ResolvedPath& resolved);
// The place of `resolved`, which is not a root: its parent opened beneath
// the root.
WsResult<EntryPlace> place_of(const ResolvedPath& resolved);
// The place of `name` in a folder already open (the descriptor is shared).
Result<EntryPlace, int> place_in(int dir_fd, const std::string& dir_path, const std::string& name);

// What an operation recorded about an entry when it first looked at it.
struct PathSnapshot {
  std::string path;
  EntryKind kind = EntryKind::File;
  std::optional<FileIdentity> identity;         // none for a link
  std::optional<FileIdentity> parent_identity;  // of the folder that holds it
  // The name the kernel reports for the open object, so in the spelling the
  // file system keeps; none for a link or when it cannot be told.
  std::optional<std::string> final_name;
};
// Fails with "打开文件失败：{path}：{error}" when the entry cannot be opened.
WsResult<PathSnapshot> snapshot_entry(const EntryPlace& place);
// True only while the place holds the very object recorded: same identity,
// same kind, same final name. A link never counts as unchanged.
bool identity_unchanged(const EntryPlace& place, const PathSnapshot& recorded);
// The case-only rename test: two different names in one folder (equal when
// letter case is ignored) that lead to the same object under one name.
bool is_same_file(const EntryPlace& a, const EntryPlace& b);
// True when a rename between the two folders stays on one file system and
// one mount.
bool same_volume(int a_dir, int b_dir);
// A rename that never replaces an existing entry: 0, or the errno.
int rename_no_replace(int from_dir, const std::string& from, int to_dir, const std::string& to);

// An object the current operation made, held open while it is filled.
struct CreatedObject {
  UniqueFd fd;  // files: read and write; folders: listable
  FileIdentity identity;
  EntryKind kind = EntryKind::File;
};
// Creates `name` in `dir_fd` exclusively (nothing under that name may exist,
// not even a dangling link). Failures: "创建目录失败：{}", "创建文件失败：…".
WsResult<CreatedObject> create_exclusive(int dir_fd, const std::string& name, const std::string& path, bool is_dir);

// The objects one operation made, oldest first (each folder before what it
// holds), all lying below one folder that the list holds open and reached
// from it by their relative paths.
class CreationList {
 public:
  CreationList(int base_dir, std::string base_path);
  void add(std::string relative, const std::string& path, const CreatedObject& object);
  bool empty() const { return records_.empty(); }
  // The path of the first record (oldest first) that is no longer the
  // object made, if any.
  std::optional<std::string> first_changed() const;
  // Removes, newest first, every object that is still as made. Answers the
  // cause, followed by the objects that had to stay when there are any.
  WorkspaceError rollback(const WorkspaceError& cause);

 private:
  struct Record {
    std::string relative;
    std::string path;
    FileIdentity identity;
    EntryKind kind;
  };
  bool unchanged(const Record& r, UniqueFd* parent) const;

  UniqueFd base_;
  std::string base_path_;
  std::vector<Record> records_;
};

// The file-operation lock, held for a whole entry operation.
WsResult<WorkspaceMutex::Guard> lock_file_operations(Workspace& ws);

// What an entry operation holds while it runs: the file-operation lock and
// the active workspace as its lease showed it.
struct EntryOperation {
  WorkspaceMutex::Guard guard;
  WorkspaceSnapshot workspace;
};
// Takes the file-operation lock, then checks the lease.
WsResult<EntryOperation> begin_entry_operation(Workspace& ws, const WorkspaceLease& lease);

// An operationFailed error from a message pattern ("读取项信息失败：{}").
Err<WorkspaceError> op_failed(std::string_view pattern, std::string_view value);
Err<WorkspaceError> op_failed(std::string_view pattern, std::string_view first, std::string_view second);
// The system's text for an errno.
std::string os_text(int error_number);

// Named steps of the entry operations: "create", "write", "sync", "verify",
// "place", "remove" and "rollback". A test's hook answers an errno to make a
// step fail there, or ends the process at it; the program sets none.
using StepHook = std::function<int(std::string_view step)>;
void set_step_hook(StepHook hook);
// 0 when the step may go on.
int step_fault(std::string_view step);

}  // namespace workspace
