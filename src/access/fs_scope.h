#pragma once
// The run-time file-access scope: the files and folders the page may reach
// through the file-system commands. Empty at start, it only grows (by the
// user's dialog picks and the two grant commands) and is shared by every
// window. Paths are compared in canonical form, symbolic links resolved, on
// whole components: a link inside an allowed folder that points elsewhere
// leads nowhere, and "/a/b" never admits "/a/bc".
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>

#include "base/descriptors.h"
#include "base/result.h"

// The canonical form of an absolute path: the real path of its longest
// existing part, with the missing rest appended as written. A missing rest
// may hold no "." or "..", and its first name must not be a dangling link
// (writing through one would create its target wherever it points).
Result<std::string> canonical_path(const std::string& path);

// A page path resolved for one file operation: the folder that holds the
// entry, opened through descriptors from the granted folder that admits it,
// and the entry's name in that folder. Operations act on the entry with
// *at() calls from `folder`, following no link at `name` unless the caller
// resolved it already, so nothing swapped in between the check and the use
// leads out of the grant.
struct ScopedEntry {
  base::UniqueFd folder;  // O_PATH descriptor
  std::string name;
  std::string canonical;  // the entry in canonical form
};

// Why a path could not be resolved.
struct ScopeFailure {
  // Not admitted, or leading out of the grant on the way (a symbolic link
  // or a mount point where a folder was checked).
  bool forbidden = false;
  // Otherwise the system's error number (ENOENT: a folder on the way is
  // missing).
  int error = 0;
};

// How the last component of a path is taken.
enum class LastComponent {
  Follow,  // the entry a link there leads to (reading, writing, stat)
  Keep,    // the entry itself, a link included (removing, renaming)
};

class FsScope {
 public:
  // Allows one file.
  Status<> allow_file(const std::string& path);
  // Allows a folder and its direct entries, or with `recursive` the folder
  // and everything below it.
  Status<> allow_directory(const std::string& path, bool recursive);
  // True when the path, in canonical form, is an allowed file, an allowed
  // folder, a direct entry of an allowed folder or lies below a recursively
  // allowed one, and is not in a location the path guard refuses (a grant of
  // the home folder does not reach its secret stores). A path that cannot
  // be put in canonical form is not allowed.
  bool is_allowed(const std::string& path) const;
  // Whether a path already in canonical form is admitted (text only).
  bool admits(const std::string& canonical) const;
  // Whether everything below a canonical folder is admitted: a recursive
  // grant holds it or a folder above it.
  bool admits_tree(const std::string& canonical) const;

  // Resolves a page path for an operation. The path must be admitted as
  // the page sent it; with LastComponent::Keep the entry itself (its folder
  // in canonical form and its own name) must be admitted as well. The
  // folder is opened from the granted folder that admits the entry: that
  // folder following no symbolic link anywhere on its path, the rest below
  // it by openat2 with RESOLVE_BENEATH, RESOLVE_NO_SYMLINKS and
  // RESOLVE_NO_XDEV. With `create_folders`, missing folders below the grant
  // are made on the way with that mode.
  Result<ScopedEntry, ScopeFailure> resolve(const std::string& path, LastComponent last,
                                            std::optional<unsigned> create_folders = std::nullopt) const;

 private:
  bool admits_locked(const std::string& canonical) const;
  // The granted folder the entry's folder is opened from: the nearest
  // recursive grant holding it, else that folder itself.
  std::string anchor_locked(const std::string& folder) const;

  mutable std::shared_mutex mu_;
  std::set<std::string> files_;
  // canonical folder -> recursive; a recursive grant outranks a plain one.
  std::map<std::string, bool> folders_;
};

// The largest file a read through the scope reads.
inline constexpr size_t kScopedReadMaxBytes = 64u << 20;

// The text of the file at `path` through the scope, read as the fs plugin's
// read_text_file reads it (a regular file, no link at the path itself, valid
// UTF-8) and failing with its messages; none when the file, or a folder on
// its way, is missing.
Result<std::optional<std::string>> read_text_in_scope(const FsScope& scope, const std::string& path);

// The grant commands' bodies: the path guard, then the scope widened. The
// file grant also allows the file's folder without its subfolders, so the
// page can write a temporary or backup file beside a document and read the
// images next to it; that folder grant is skipped for a file at the root
// of the file system, whose folder the guard would never grant by itself.
Status<> add_fs_file_scope(FsScope& scope, const std::string& path);
Status<> add_fs_dir_scope(FsScope& scope, const std::string& path, bool recursive);
