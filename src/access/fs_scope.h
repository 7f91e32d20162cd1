#pragma once
// The run-time file-access scope: the files and folders the page may reach
// through the file-system commands. Empty at start, it only grows (by the
// user's dialog picks and the two grant commands) and is shared by every
// window. Paths are compared in canonical form, symbolic links resolved, on
// whole components: a link inside an allowed folder that points elsewhere
// leads nowhere, and "/a/b" never admits "/a/bc".
#include <map>
#include <set>
#include <shared_mutex>
#include <string>

#include "base/result.h"

// The canonical form of an absolute path: the real path of its longest
// existing part, with the missing rest appended as written. A missing rest
// may hold no "." or "..", and its first name must not be a dangling link
// (writing through one would create its target wherever it points).
Result<std::string> canonical_path(const std::string& path);

class FsScope {
 public:
  // Allows one file.
  Status<> allow_file(const std::string& path);
  // Allows a folder and its direct entries, or with `recursive` the folder
  // and everything below it.
  Status<> allow_directory(const std::string& path, bool recursive);
  // True when the path, in canonical form, is an allowed file, an allowed
  // folder, a direct entry of an allowed folder or lies below a recursively
  // allowed one. A path that cannot be put in canonical form is not allowed.
  bool is_allowed(const std::string& path) const;

 private:
  bool admits(const std::string& canonical) const;

  mutable std::shared_mutex mu_;
  std::set<std::string> files_;
  // canonical folder -> recursive; a recursive grant outranks a plain one.
  std::map<std::string, bool> folders_;
};

// The grant commands' bodies: the path guard, then the scope widened. The
// file grant also allows the file's folder without its subfolders, so the
// page can write a temporary or backup file beside a document and read the
// images next to it; that folder grant is skipped for a file at the root
// of the file system, whose folder the guard would never grant by itself.
Status<> add_fs_file_scope(FsScope& scope, const std::string& path);
Status<> add_fs_dir_scope(FsScope& scope, const std::string& path, bool recursive);
