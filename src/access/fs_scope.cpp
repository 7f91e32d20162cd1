#include "access/fs_scope.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "access/path_guard.h"
#include "base/atomic_write.h"
#include "base/os_error.h"
#include "base/path_flavour.h"
#include "base/utf8.h"

namespace {

constexpr auto kFlavour = path_flavour::runtime_flavour();

// realpath(3), which resolves every link and "." and ".." as the kernel does.
Result<std::string> real_path(const std::string& path, int& error) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) {
    error = errno;
    return err(base::os_error_text(error));
  }
  std::string out(resolved);
  std::free(resolved);
  return out;
}

std::string join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The folder that holds a canonical path ("/" holds itself).
std::string canonical_parent(const std::string& canonical) {
  size_t slash = canonical.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : canonical.substr(0, slash);
}

// The folder above which no grant reaches a canonical path: the system
// location or secret store that holds it (a grant of the home folder does
// not reach ~/.ssh); "" for a path anywhere else. Only what the user picked
// there, or a grant inside it, admits such a path.
std::string grant_floor(const std::string& canonical) {
  auto hit = path_guard::sensitive_location_of(canonical);
  if (!hit) return {};
  size_t end = 0;
  for (size_t n = 0; n < hit->components && end != std::string::npos; ++n) end = canonical.find('/', end + 1);
  return end == std::string::npos ? canonical : canonical.substr(0, end);
}

// Whether a canonical folder lies at or below the floor.
bool within(const std::string& folder, const std::string& floor) {
  if (floor.empty() || folder == floor) return true;
  return folder.size() > floor.size() && folder.compare(0, floor.size(), floor) == 0 && folder[floor.size()] == '/';
}

}  // namespace

Result<std::string> canonical_path(const std::string& path) {
  if (path_flavour::has_control_character(path))
    return err("文件作用域拒绝含控制字符的路径：" + path_flavour::escape_control_characters(path));
  if (!path_flavour::is_absolute(kFlavour, path)) return err("文件作用域只接受绝对路径：" + path);

  // Walk up until an existing part is found; what was cut off is the
  // missing rest, appended afterwards.
  std::string existing = path;
  std::vector<std::string> missing;
  for (;;) {
    int error = 0;
    auto real = real_path(existing, error);
    if (real) {
      if (!missing.empty()) {
        // The first missing name must be truly absent: realpath also fails
        // on a dangling link, and a write through it lands at its target.
        struct stat st;
        std::string first = join(*real, missing.back());
        if (::lstat(first.c_str(), &st) == 0) return err("路径经过无法解析的符号链接：" + path);
      }
      std::string out = *real;
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) out = join(out, *it);
      return out;
    }
    if (error != ENOENT) return err("无法解析路径的真实位置：" + path + "（" + real.error() + "）");
    auto parsed = path_flavour::parse(kFlavour, existing);
    if (parsed.components.empty()) return err("无法解析路径的真实位置：" + path + "（" + real.error() + "）");
    const auto& last = parsed.components.back();
    // Past a missing folder the kernel would stop; ".." there cannot be
    // resolved against anything real, so the path is not put in any form.
    if (last.kind != path_flavour::ComponentKind::Normal) return err("路径含无法解析的 . 或 .. 组件：" + path);
    missing.emplace_back(last.text);
    existing = *path_flavour::parent(kFlavour, existing);
  }
}

Status<> FsScope::allow_file(const std::string& path) {
  auto canonical = canonical_path(path);
  if (!canonical) return err(canonical.error());
  std::unique_lock lock(mu_);
  files_.insert(std::move(*canonical));
  return ok();
}

Status<> FsScope::allow_directory(const std::string& path, bool recursive) {
  auto canonical = canonical_path(path);
  if (!canonical) return err(canonical.error());
  std::unique_lock lock(mu_);
  auto [it, inserted] = folders_.emplace(std::move(*canonical), recursive);
  if (!inserted && recursive) it->second = true;
  return ok();
}

bool FsScope::is_allowed(const std::string& path) const {
  // The file system is consulted outside the lock; the lock only guards the
  // two tables.
  auto canonical = canonical_path(path);
  if (!canonical) return false;
  std::shared_lock lock(mu_);
  return admits_locked(*canonical);
}

bool FsScope::admits(const std::string& canonical) const {
  std::shared_lock lock(mu_);
  return admits_locked(canonical);
}

bool FsScope::admits_tree(const std::string& canonical) const {
  const std::string floor = grant_floor(canonical);
  std::shared_lock lock(mu_);
  for (std::string folder = canonical; within(folder, floor); folder = canonical_parent(folder)) {
    if (auto it = folders_.find(folder); it != folders_.end() && it->second) return true;
    if (folder == "/") return false;
  }
  return false;
}

std::string FsScope::anchor_locked(const std::string& folder) const {
  for (std::string f = folder;; f = canonical_parent(f)) {
    if (auto it = folders_.find(f); it != folders_.end() && it->second) return f;
    if (f == "/") return folder;
  }
}

Result<ScopedEntry, ScopeFailure> FsScope::resolve(const std::string& path, LastComponent last,
                                                   std::optional<unsigned> create_folders) const {
  const ScopeFailure forbidden{true, 0};
  // A NUL would cut the name short on its way to the system; relative
  // names would depend on the working folder.
  if (path.empty() || path[0] != '/' || path_flavour::has_control_character(path)) return Err<ScopeFailure>{forbidden};
  auto followed = canonical_path(path);
  if (!followed) return Err<ScopeFailure>{forbidden};
  std::string entry = *followed;
  if (last == LastComponent::Keep) {
    // The entry itself: its folder's canonical form and its own name, so a
    // link there is the link, not what it points to. A path that ends in
    // "." or ".." names no entry of its own.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string name = trimmed.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return Err<ScopeFailure>{ScopeFailure{false, EINVAL}};
    auto canonical_folder = canonical_path(slash == 0 ? std::string("/") : trimmed.substr(0, slash));
    if (!canonical_folder) return Err<ScopeFailure>{forbidden};
    entry = join(*canonical_folder, name);
  }
  if (entry == "/") return Err<ScopeFailure>{forbidden};
  const std::string folder = canonical_parent(entry);
  std::string anchor;
  {
    std::shared_lock lock(mu_);
    if (!admits_locked(*followed) || !admits_locked(entry)) return Err<ScopeFailure>{forbidden};
    anchor = anchor_locked(folder);
  }

  auto refused = [&](int e) {
    // A link or a mount point where a folder was checked: the path no
    // longer leads where it was admitted.
    if (e == ELOOP || e == EXDEV) return Err<ScopeFailure>{forbidden};
    return Err<ScopeFailure>{ScopeFailure{false, e}};
  };
  auto at = base::open_no_symlinks(anchor, O_PATH | O_DIRECTORY);
  if (!at) return refused(at.error());
  base::UniqueFd current = std::move(at.value());
  std::string rel = folder.size() > anchor.size() ? folder.substr(anchor.size()) : std::string();
  if (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  if (!create_folders) {
    auto below = base::open_beneath(current.get(), rel, O_PATH | O_DIRECTORY);
    if (!below) return refused(below.error());
    current = std::move(below.value());
  } else {
    for (size_t start = 0; start < rel.size();) {
      size_t end = rel.find('/', start);
      if (end == std::string::npos) end = rel.size();
      const std::string name = rel.substr(start, end - start);
      auto next = base::open_beneath(current.get(), name, O_PATH | O_DIRECTORY);
      if (!next && next.error() == ENOENT) {
        if (::mkdirat(current.get(), name.c_str(), static_cast<mode_t>(*create_folders)) != 0 && errno != EEXIST)
          return refused(errno);
        next = base::open_beneath(current.get(), name, O_PATH | O_DIRECTORY);
      }
      if (!next) return refused(next.error());
      current = std::move(next.value());
      start = end + 1;
    }
  }
  std::string name = entry.substr(entry.rfind('/') + 1);
  return ScopedEntry{std::move(current), std::move(name), std::move(entry)};
}

bool FsScope::admits_locked(const std::string& canonical) const {
  if (files_.count(canonical) || folders_.count(canonical)) return true;
  if (canonical == "/") return false;
  // A direct entry of any allowed folder; anything deeper only below a
  // recursive one. Ancestors are whole components, never text prefixes,
  // and none above a sensitive location reaches into it.
  const std::string floor = grant_floor(canonical);
  std::string folder = canonical_parent(canonical);
  if (!within(folder, floor)) return false;
  if (folders_.count(folder)) return true;
  for (;;) {
    if (auto it = folders_.find(folder); it != folders_.end() && it->second) return true;
    if (folder == "/") return false;
    folder = canonical_parent(folder);
    if (!within(folder, floor)) return false;
  }
}

namespace {

// The guard applies to the path as sent and to what it resolves to, so a
// symbolic link cannot carry a grant to a location the guard refuses.
Status<> guard_both_forms(const std::string& path) {
  auto guarded = path_guard::guard_grant_path(path);
  if (!guarded) return err(guarded.error());
  auto resolved = canonical_path(path);
  if (resolved && *resolved != path) {
    auto target = path_guard::guard_grant_path(*resolved);
    if (!target) return err(target.error());
  }
  return ok();
}

}  // namespace

Status<> add_fs_file_scope(FsScope& scope, const std::string& path) {
  if (auto guarded = guard_both_forms(path); !guarded) return guarded;
  if (auto st = scope.allow_file(path); !st) return st;
  auto folder = path_flavour::parent(kFlavour, path);
  if (!folder || path_flavour::is_root(kFlavour, *folder)) return ok();
  return scope.allow_directory(*folder, false);
}

Status<> add_fs_dir_scope(FsScope& scope, const std::string& path, bool recursive) {
  if (auto guarded = guard_both_forms(path); !guarded) return guarded;
  return scope.allow_directory(path, recursive);
}

Result<std::optional<std::string>> read_text_in_scope(const FsScope& scope, const std::string& path) {
  auto entry = scope.resolve(path, LastComponent::Follow);
  if (!entry) {
    const ScopeFailure& f = entry.error();
    if (!f.forbidden && (f.error == ENOENT || f.error == ENOTDIR)) return std::optional<std::string>();
    return err(f.forbidden ? "forbidden path: " + path : base::io_error("cannot open", path, f.error));
  }
  int fd = ::openat(entry->folder.get(), entry->name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return err(errno == ELOOP ? "forbidden path: " + path : base::io_error("cannot open", path, errno));
  }
  base::UniqueFd guard(fd);
  auto text = base::read_regular_fd(fd, kScopedReadMaxBytes);
  if (!text) return err("cannot read " + path + ": " + text.error());
  if (!base::is_valid_utf8(*text)) return err("file is not valid UTF-8: " + path);
  return std::optional<std::string>(std::move(*text));
}
