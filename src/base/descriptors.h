#pragma once
// File access through descriptors: a folder is opened once and everything
// below it is reached from its descriptor, so nothing swapped in between a
// check and a use (a symbolic link, a mount point) can lead elsewhere. The
// file-access scope, the workspace and the draft mirror share these.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace base {

// An owned file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_ = -1;
};

// Opens rel below dir_fd without leaving it, following no symbolic link and
// crossing no mount point (openat2 with RESOLVE_BENEATH, RESOLVE_NO_SYMLINKS,
// RESOLVE_NO_XDEV). rel "" or "." opens dir_fd's folder again. Fails with
// errno: ELOOP for a link on the way, EXDEV for a mount point or a way out.
Result<UniqueFd, int> open_beneath(int dir_fd, std::string_view rel, int flags);
// Opens an absolute path following no symbolic link in any of its
// components (mount points are crossed). ELOOP when one is a link.
Result<UniqueFd, int> open_no_symlinks(const std::string& absolute, int flags);
// The mount id of an open descriptor (0 when the kernel does not say).
uint64_t mount_id_of(int fd);

}  // namespace base
