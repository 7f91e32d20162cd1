#include "base/atomic_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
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

// Renames within one folder without ever replacing an existing target.
int rename_no_replace_at(int dir_fd, const char* from, const char* to) {
  if (renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // File systems without the flag: a hard link fails when the name exists.
  if (linkat(dir_fd, from, dir_fd, to, 0) != 0) return -1;
  unlinkat(dir_fd, from, 0);
  return 0;
}

// What the entry being replaced is: none when it is missing.
struct Existing {
  bool exists = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

Existing existing_of(bool exists, const struct stat& st) {
  return exists ? Existing{true, st.st_mode, st.st_uid, st.st_gid} : Existing{};
}

// A file whose mode gives its owner no write permission is read-only for
// the user, whoever runs the program (root writes it regardless): it is
// not replaced behind the user's back. Nor is a file this process may not
// write, although the folder would let a rename replace it.
std::optional<std::string> read_only_refusal(int dir_fd, const std::string& name, const std::string& shown,
                                             const Existing& existing) {
  if (!existing.exists) return std::nullopt;
  if ((existing.mode & S_IWUSR) == 0 || (::faccessat(dir_fd, name.c_str(), W_OK, AT_EACCESS) != 0 &&
                                         (errno == EACCES || errno == EPERM || errno == EROFS)))
    return "cannot write " + shown + ": the file is read-only";
  return std::nullopt;
}

// The temporary file, the flush and the rename, all in the folder dir_fd.
Status<> replace_in_folder(int dir_fd, const std::string& name, const std::string& path, const Existing& existing,
                           const std::function<Status<>(int fd)>& fill, const AtomicWriteOptions& options) {
  if (existing.exists && options.create_new) return err(io_error("cannot create", path, EEXIST));
  if (!existing.exists && !options.create) return err(io_error("cannot write", path, ENOENT));
  if (auto refusal = read_only_refusal(dir_fd, name, path, existing)) return err(std::move(*refusal));
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = "." + name + "." + random_tag() + ".tmp";
    // A new file gets its mode through open(), where the umask applies.
    mode_t create_mode = existing.exists ? 0600 : options.mode.value_or(0666);
    fd = openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, create_mode);
    if (fd < 0 && errno != EEXIST) return err(io_error("cannot create a temporary file beside", path, errno));
  }
  if (fd < 0) return err(io_error("cannot create a temporary file beside", path, EEXIST));

  auto fail = [&](std::string message) -> Status<> {
    if (fd >= 0) close(fd);
    unlinkat(dir_fd, temp.c_str(), 0);
    return err(std::move(message));
  };

  if (existing.exists) {
    // The replacement keeps the owner where the process may give it (root,
    // or a group the user is in) and then the mode, which a change of owner
    // would otherwise strip of set-id bits.
    struct stat made {};
    if (fstat(fd, &made) == 0 && (made.st_uid != existing.uid || made.st_gid != existing.gid)) {
      if (fchown(fd, existing.uid, existing.gid) != 0) (void)fchown(fd, static_cast<uid_t>(-1), existing.gid);
    }
    if (fchmod(fd, existing.mode & 07777) != 0)
      return fail(io_error("cannot set the mode of a temporary file beside", path, errno));
  }
  if (auto r = fill(fd); !r) return fail("cannot write " + path + ": " + r.error());
  if (fsync(fd) != 0) return fail(io_error("cannot flush", path, errno));
  int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail(io_error("cannot write", path, errno));

  int renamed = options.create_new ? rename_no_replace_at(dir_fd, temp.c_str(), name.c_str())
                                   : renameat(dir_fd, temp.c_str(), dir_fd, name.c_str());
  if (renamed != 0) return fail(io_error(options.create_new ? "cannot create" : "cannot replace", path, errno));
  if (options.flush_folder) base::flush_folder(dir_fd);
  return ok();
}

// A copy that never replaces an existing file, for file systems without
// hard links.
Status<> copy_to_new(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return err(os_error_text(errno));
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    int e = errno;
    close(in);
    return err(os_error_text(e));
  }
  auto copied = copy_fd(in, out);
  if (copied && fsync(out) != 0) copied = err(os_error_text(errno));
  close(in);
  close(out);
  if (!copied) unlink(to.c_str());
  return copied;
}

}  // namespace

std::string io_error(const std::string& what, const std::string& path, int error_number) {
  return what + " " + path + ": " + os_error_text(error_number);
}

void flush_folder(int dir_fd) {
  // An O_PATH descriptor cannot be flushed; the folder is opened again.
  int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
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
  auto [folder, name] = split_parent(path);
  int dir_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return err(io_error("cannot create a temporary file beside", path, errno));
  auto r = replace_in_folder(dir_fd, name, path, existing_of(exists, st), fill, options);
  close(dir_fd);
  return r;
}

Status<> write_file_atomic_at(int dir_fd, const std::string& name, const std::string& shown,
                              const std::function<Status<>(int fd)>& fill, const AtomicWriteOptions& options) {
  struct stat st {};
  bool exists = fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return err(io_error("cannot write", shown, errno));
  if (exists && S_ISDIR(st.st_mode)) return err(io_error("cannot write", shown, EISDIR));
  if (exists && S_ISLNK(st.st_mode)) return err(io_error("cannot write", shown, ELOOP));
  if (exists && !S_ISREG(st.st_mode)) return err("cannot write " + shown + ": not a regular file");
  return replace_in_folder(dir_fd, name, shown, existing_of(exists, st), fill, options);
}

Result<std::string> read_regular_fd(int fd, size_t max_bytes) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return err(os_error_text(errno));
  if (S_ISDIR(st.st_mode)) return err(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return err(std::string("not a regular file"));
  const std::string too_large = "larger than the limit of " + std::to_string(max_bytes) + " bytes";
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return err(too_large);
  std::string text;
  text.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(os_error_text(errno));
    }
    if (n == 0) return text;
    // A file that grows while it is read is held to the same limit.
    if (text.size() + static_cast<size_t>(n) > max_bytes) return err(too_large);
    text.append(buf, static_cast<size_t>(n));
  }
}

Result<std::optional<std::string>> read_file_if_exists(const std::string& path, size_t max_bytes, bool follow_link) {
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
  int fd = open(path.c_str(), flags);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return err(os_error_text(errno));
  }
  auto text = read_regular_fd(fd, max_bytes);
  close(fd);
  if (!text) return err(text.error());
  return std::optional<std::string>(std::move(*text));
}

Result<std::string> keep_aside(const std::string& path) {
  const long long secs =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string stamp = path + ".corrupt-" + std::to_string(std::max(0LL, secs));
  for (int n = 0; n < 1000; ++n) {
    std::string aside = n == 0 ? stamp : stamp + "-" + std::to_string(n);
    if (link(path.c_str(), aside.c_str()) == 0) return aside;
    if (errno == EEXIST) continue;
    // No hard links here: an exclusive copy keeps it as well.
    if (auto copied = copy_to_new(path, aside); !copied) return err(copied.error());
    return aside;
  }
  return err(os_error_text(EEXIST));
}

}  // namespace base
