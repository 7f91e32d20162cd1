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
  // its own, and its owner and group where the process may give them.
  std::optional<mode_t> mode;
  // The folder is flushed after the rename, so that the new name survives a
  // power loss. A caller replacing several files of one folder may leave
  // this off and flush the folder once itself (flush_folder).
  bool flush_folder = true;
};
// An existing file that is read-only (its mode gives its owner no write
// permission, or this process may not write it) is never replaced: the write
// fails with "cannot write <path>: the file is read-only".

// Writes `path` with the contents `fill` writes to the temporary file's
// descriptor. `path` names the file itself, not a symbolic link to it.
Status<> write_file_atomic(const std::string& path, const std::function<Status<>(int fd)>& fill,
                           const AtomicWriteOptions& options = {});
// The same for the entry `name` of the folder open as `dir_fd` (which may
// be an O_PATH descriptor): the temporary file is made in that folder and
// renamed there, so the file lands where the folder was resolved, whatever
// is swapped in on the way. A symbolic link or anything but a regular file
// under the name is refused. `shown` names the target in messages.
Status<> write_file_atomic_at(int dir_fd, const std::string& name, const std::string& shown,
                              const std::function<Status<>(int fd)>& fill, const AtomicWriteOptions& options = {});

// Flushes the folder open as `dir_fd` (which may be an O_PATH descriptor):
// the renames made in it reach the disk. A folder that cannot be flushed
// only weakens durability after a power loss, so nothing is answered.
void flush_folder(int dir_fd);

// Writes all bytes, retrying short writes and interruptions.
Status<> write_all(int fd, const void* data, size_t size);
// Copies everything readable from `from` to `to`.
Status<> copy_fd(int from, int to);

// The whole contents of an open file, which must be a regular file of at
// most `max_bytes`: a FIFO, a device, a socket or a folder is refused at
// once, before any read could wait or run without end.
Result<std::string> read_regular_fd(int fd, size_t max_bytes);
// Opens `path` for reading without waiting (O_NONBLOCK: a FIFO cannot hold
// the caller) and reads it with read_regular_fd. None when it does not exist
// (ENOENT or a parent that is not a folder). With `follow_link` false a
// symbolic link at the path itself is refused. Other failures carry the
// system's text.
Result<std::optional<std::string>> read_file_if_exists(const std::string& path, size_t max_bytes,
                                                       bool follow_link = true);

// Gives the file at `path` a second name "<path>.corrupt-<unix seconds>"
// ("-1", "-2", ... appended while that is taken) before anything replaces
// it: a hard link, or an exclusive copy on a file system without them. An
// existing file is never replaced. Answers the name it got.
Result<std::string> keep_aside(const std::string& path);

// "<what> <path>: <system error text>".
std::string io_error(const std::string& what, const std::string& path, int error_number);

}  // namespace base
