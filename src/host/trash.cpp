#include "host/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/atomic_write.h"
#include "host/owned_fd.h"

namespace host {

namespace {

// Names tried in a trash before giving up: "name", "name.2", "name.3"…
constexpr int kNameAttempts = 1000;
// Longest entry name kept whole in the trash; the record's suffix must fit
// the file system's 255 bytes.
constexpr size_t kLongestTrashName = 200;

Result<OwnedFd, int> open_dir_at(int at, const char* name) {
  int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Err<int>{errno};
  return OwnedFd(fd);
}

// A folder of this user below `at`, made (mode 0700) when missing. A link
// or somebody else's folder is refused.
Result<OwnedFd, int> own_dir_at(int at, const char* name) {
  if (::mkdirat(at, name, 0700) != 0 && errno != EEXIST) return Err<int>{errno};
  auto fd = open_dir_at(at, name);
  if (!fd) return fd;
  struct stat st;
  if (::fstat(fd->get(), &st) != 0) return Err<int>{errno};
  if (st.st_uid != ::getuid()) return Err<int>{EPERM};
  return fd;
}

struct Place {
  uint64_t dev = 0;
  uint64_t mount = 0;
  uint64_t ino = 0;
};

std::optional<Place> place_of(int fd, const char* name, int flags) {
  struct statx sx;
  if (::statx(fd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &sx) != 0) return std::nullopt;
  Place p;
  p.dev = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  p.mount = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
  p.ino = sx.stx_ino;
  return p;
}

// A trash folder: its "files" and "info" folders, and whether records in it
// name paths relative to the mount's top (topdir trashes) or absolute.
struct TrashBin {
  OwnedFd files;
  OwnedFd info;
  bool relative = false;
};

Result<TrashBin, int> bin_in(int trash_fd, bool relative) {
  auto files = own_dir_at(trash_fd, "files");
  if (!files) return Err<int>{files.error()};
  auto info = own_dir_at(trash_fd, "info");
  if (!info) return Err<int>{info.error()};
  return TrashBin{std::move(files.value()), std::move(info.value()), relative};
}

Result<TrashBin, int> home_bin(const std::string& home_trash) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(home_trash).parent_path(), ec);
  if (::mkdir(home_trash.c_str(), 0700) != 0 && errno != EEXIST) return Err<int>{errno};
  int fd = ::open(home_trash.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Err<int>{errno};
  OwnedFd trash(fd);
  return bin_in(trash.get(), false);
}

// The device the home trash lives (or would live) on: that of its nearest
// folder that exists.
std::optional<uint64_t> home_device(const std::string& home_trash) {
  std::filesystem::path p(home_trash);
  for (;;) {
    struct statx sx;
    if (::statx(AT_FDCWD, p.c_str(), 0, STATX_INO, &sx) == 0)
      return (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    if (!p.has_parent_path() || p.parent_path() == p) return std::nullopt;
    p = p.parent_path();
  }
}

// The top folder of the mount that holds `dir_fd`, and how many folders lie
// between the two (0 when `dir_fd` is the top itself).
Result<std::pair<OwnedFd, size_t>, int> mount_top(int dir_fd) {
  auto start = place_of(dir_fd, "", AT_EMPTY_PATH);
  if (!start) return Err<int>{errno};
  int fd = ::openat(dir_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Err<int>{errno};
  OwnedFd current(fd);
  Place here = *start;
  size_t levels = 0;
  for (;;) {
    auto up = place_of(current.get(), "..", 0);
    if (!up) return Err<int>{errno};
    bool same_mount = up->dev == start->dev && (start->mount == 0 || up->mount == start->mount);
    if (!same_mount || up->ino == here.ino) break;  // another mount, or "/" itself
    int next = ::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) return Err<int>{errno};
    current = OwnedFd(next);
    here = *up;
    ++levels;
  }
  // The top must be listable and writable through this descriptor.
  int top = ::openat(current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return Err<int>{errno};
  return std::make_pair(OwnedFd(top), levels);
}

// The trash at the top of the entry's mount: a sticky ".Trash" shared by
// everyone with a folder per user, else this user's own ".Trash-<uid>".
Result<TrashBin, int> top_bin(int top_fd) {
  const std::string uid = std::to_string(::getuid());
  struct stat st;
  if (::fstatat(top_fd, ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    if (auto shared = open_dir_at(top_fd, ".Trash")) {
      if (auto mine = own_dir_at(shared->get(), uid.c_str())) {
        if (auto bin = bin_in(mine->get(), true)) return bin;
      }
    }
  }
  auto own = own_dir_at(top_fd, (".Trash-" + uid).c_str());
  if (!own) return Err<int>{own.error()};
  return bin_in(own->get(), true);
}

// The last `count` components of an absolute path, joined by "/".
std::string last_components(const std::string& path, size_t count) {
  size_t at = path.size();
  for (size_t seen = 0; seen < count && at > 0; ++seen) {
    at = path.rfind('/', at - 1);
    if (at == std::string::npos) return path;
  }
  return path.substr(at + 1);
}

std::string deletion_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The entry's name cut to what a trash can hold, at a UTF-8 boundary.
std::string trash_stem(const std::string& name) {
  if (name.size() <= kLongestTrashName) return name;
  size_t cut = kLongestTrashName;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

// Writes the record, then renames the entry in; answers the errno of the
// rename (EXDEV: try another trash) or of the record.
Status<int> put_in_bin(int dir_fd, const std::string& name, const std::string& recorded_path, const TrashBin& bin) {
  const std::string stem = trash_stem(name);
  const std::string record =
      "[Trash Info]\nPath=" + trash_info_escape(recorded_path) + "\nDeletionDate=" + deletion_date() + "\n";
  for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
    const std::string candidate = attempt == 1 ? stem : stem + "." + std::to_string(attempt);
    const std::string info_name = candidate + ".trashinfo";
    int info = ::openat(bin.info.get(), info_name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (info < 0) {
      if (errno == EEXIST) continue;
      return Err<int>{errno};
    }
    OwnedFd info_fd(info);
    if (!base::write_all(info, record.data(), record.size()) || ::fsync(info) != 0) {
      int e = errno ? errno : EIO;
      ::unlinkat(bin.info.get(), info_name.c_str(), 0);
      return Err<int>{e};
    }
    if (::renameat2(dir_fd, name.c_str(), bin.files.get(), candidate.c_str(), RENAME_NOREPLACE) == 0) {
      ::fsync(bin.files.get());
      return ok();
    }
    int e = errno;
    ::unlinkat(bin.info.get(), info_name.c_str(), 0);
    if (e == EEXIST) continue;
    return Err<int>{e};
  }
  return Err<int>{EEXIST};
}

}  // namespace

std::string trash_info_escape(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

Status<int> move_to_trash(int dir_fd, const std::string& name, const std::string& path, const std::string& home_trash) {
  auto entry = place_of(dir_fd, name.c_str(), 0);
  if (!entry) return Err<int>{errno};
  // What lies on the home trash's file system goes there and nowhere else;
  // a rename there can still cross a bind mount (EXDEV), and then the
  // mount's own trash takes it.
  if (home_device(home_trash) == entry->dev) {
    auto home = home_bin(home_trash);
    if (!home) return Err<int>{home.error()};
    auto put = put_in_bin(dir_fd, name, path, *home);
    if (put || put.error() != EXDEV) return put;
  }
  auto top = mount_top(dir_fd);
  if (!top) return Err<int>{top.error()};
  auto bin = top_bin(top->first.get());
  if (!bin) return Err<int>{bin.error()};
  return put_in_bin(dir_fd, name, last_components(path, top->second + 1), *bin);
}

}  // namespace host
