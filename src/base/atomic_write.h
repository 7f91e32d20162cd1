#pragma once
// Replacing a file so that a failure never leaves it half written: the new
// contents go to a temporary file beside the target, are flushed to disk,
// and the temporary file is then renamed over the target.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace base {

struct AtomicWriteOptions {
  // A missing target may be created.
  bool create = true;
  // The target must not exist yet; an existing file is never replaced, not
  // even one that appears while the contents are written.
  bool create_new = false;
  // Permission bits of a new file (before the umask); an existing file keeps
  // its own.
  std::optional<mode_t> mode;
};

// Writes `path` with the contents `fill` writes to the temporary file's
// descriptor. `path` names the file itself, not a symbolic link to it.
Status<> write_file_atomic(const std::string& path, const std::function<Status<>(int fd)>& fill,
                           const AtomicWriteOptions& options = {});

// Writes all bytes, retrying short writes and interruptions.
Status<> write_all(int fd, const void* data, size_t size);
// Copies everything readable from `from` to `to`.
Status<> copy_fd(int from, int to);

// The whole contents of a file; none when it does not exist (ENOENT or a
// parent that is not a folder). Other failures carry the system's text.
Result<std::optional<std::string>> read_file_if_exists(const std::string& path);

// "<what> <path>: <system error text>".
std::string io_error(const std::string& what, const std::string& path, int error_number);

}  // namespace base
