#include "base/atomic_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "base/os_error.h"

namespace base {

namespace {

std::string random_tag() {
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // O_EXCL keeps a guessable name safe; it only has to differ between tries.
    static std::atomic<unsigned> counter{0};
    unsigned v = counter.fetch_add(1) ^ static_cast<unsigned>(getpid() << 8);
    for (auto& b : bytes) {
      b = static_cast<unsigned char>(v);
      v = v * 2654435761u + 1;
    }
  }
  static const char digits[] = "0123456789abcdef";
  std::string tag;
  for (unsigned char b : bytes) {
    tag += digits[b >> 4];
    tag += digits[b & 15];
  }
  return tag;
}

std::pair<std::string, std::string> split_parent(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Renames without ever replacing an existing target.
int rename_no_replace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // File systems without the flag: a hard link fails when the name exists.
  if (link(from, to) != 0) return -1;
  unlink(from);
  return 0;
}

void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename is already done; a folder that cannot be flushed only
  // weakens durability after a power loss.
  (void)fsync(fd);
  close(fd);
}

}  // namespace

std::string io_error(const std::string& what, const std::string& path, int error_number) {
  return what + " " + path + ": " + os_error_text(error_number);
}

Status<> write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(os_error_text(errno));
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return ok();
}

Status<> copy_fd(int from, int to) {
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = read(from, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(os_error_text(errno));
    }
    if (n == 0) return ok();
    if (auto r = write_all(to, buf, static_cast<size_t>(n)); !r) return r;
  }
}

Status<> write_file_atomic(const std::string& path, const std::function<Status<>(int fd)>& fill,
                           const AtomicWriteOptions& options) {
  struct stat st {};
  bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return err(io_error("cannot write", path, errno));
  if (exists && S_ISDIR(st.st_mode)) return err(io_error("cannot write", path, EISDIR));
  if (exists && options.create_new) return err(io_error("cannot create", path, EEXIST));
  if (!exists && !options.create) return err(io_error("cannot write", path, ENOENT));

  auto [folder, name] = split_parent(path);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = folder + "/." + name + "." + random_tag() + ".tmp";
    // A new file gets its mode through open(), where the umask applies.
    mode_t create_mode = exists ? 0600 : options.mode.value_or(0666);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, create_mode);
    if (fd < 0 && errno != EEXIST) return err(io_error("cannot create a temporary file beside", path, errno));
  }
  if (fd < 0) return err(io_error("cannot create a temporary file beside", path, EEXIST));

  auto fail = [&](std::string message) -> Status<> {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return err(std::move(message));
  };

  if (exists && fchmod(fd, st.st_mode & 07777) != 0) return fail(io_error("cannot set the mode of", temp, errno));
  if (auto r = fill(fd); !r) return fail("cannot write " + path + ": " + r.error());
  if (fsync(fd) != 0) return fail(io_error("cannot flush", path, errno));
  int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail(io_error("cannot write", path, errno));

  int renamed = options.create_new ? rename_no_replace(temp.c_str(), path.c_str()) : rename(temp.c_str(), path.c_str());
  if (renamed != 0) return fail(io_error(options.create_new ? "cannot create" : "cannot replace", path, errno));
  sync_folder(folder);
  return ok();
}

Result<std::optional<std::string>> read_file_if_exists(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return err(os_error_text(errno));
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return err(os_error_text(e));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

}  // namespace base
