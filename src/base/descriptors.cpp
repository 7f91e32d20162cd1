/*
 * Opens files with openat2, so that the kernel enforces the link and mount rules during the lookup
 * itself, and hands each descriptor to an owner that closes it. Both open functions end in
 * open_how and differ in the starting folder and the resolve flags.
 */
#include "base/descriptors.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace base {

namespace {

Result<UniqueFd, int> open_how(int dir_fd, const std::string& path, int flags, uint64_t resolve) {
  struct open_how how;
  // The kernel refuses a request whose unused fields are not zero.
  std::memset(&how, 0, sizeof how);
  // Close-on-exec is set by the open itself, leaving no moment when a concurrently started program
  // could inherit the descriptor.
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.resolve = resolve;
  for (;;) {
    long fd = ::syscall(SYS_openat2, dir_fd, path.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    // With RESOLVE_BENEATH, EAGAIN means that a concurrent rename or mount kept the kernel from
    // proving that ".." stayed inside; the lookup starts again.
    if (errno == EINTR || errno == EAGAIN) continue;
    return Err<int>{errno};
  }
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  // Without this test a self-move would close the descriptor it goes on holding.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

Result<UniqueFd, int> open_beneath(int dir_fd, std::string_view rel, int flags) {
  std::string r(rel.empty() ? std::string_view(".") : rel);
  return open_how(dir_fd, r, flags, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS);
}

Result<UniqueFd, int> open_no_symlinks(const std::string& absolute, int flags) {
  if (absolute.empty() || absolute[0] != '/') return Err<int>{EINVAL};
  return open_how(AT_FDCWD, absolute, flags, RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
}

uint64_t mount_id_of(int fd) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID)) return 0;
  return sx.stx_mnt_id;
}

}  // namespace base
