/*
 * Decides which folders may be workspace roots and whether a path lies inside one of them. Paths
 * are compared through keys, with trailing slashes removed and, for Windows, case and separators
 * evened out. Resolving a path first checks its text and its links, then finds the real location
 * of the part that exists, appends the names that do not exist yet and checks the result again.
 * Last, the existing part is opened from its root's descriptor. Roots passed to the resolver are
 * expected to be in canonical form, as root validation returns them.
 */
#include "workspace/roots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "access/path_guard.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "workspace/names.h"

namespace workspace {

std::string symlink_refusal(std::string_view p) { return fill("路径经过符号链接，已拒绝：{}", p); }

char path_separator(PathFlavour flavour) { return flavour == PathFlavour::Windows ? '\\' : '/'; }

// For comparing only, not for opening files. For Windows both "C:\Work\" and "\\?\C:\Work" become
// "c:/work"; otherwise case and backslashes stay as they are.
std::string path_compare_key(std::string_view path, PathFlavour flavour) {
  std::string s(path);
  if (flavour == PathFlavour::Windows) {
    for (auto& c : s)
      if (c == '\\') c = '/';
  }
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  if (flavour == PathFlavour::Windows) {
    // The separators are already turned here, so the prefix "\\?\" is looked for as "//?/".
    if (s.size() >= 4 && s.compare(0, 4, "//?/") == 0) s.erase(0, 4);
    s = base::unicode_lower(s);
  }
  return s;
}

// Both arguments must be compare keys. The character after the prefix decides: "/a/bc" starts with
// "/a/b" but is not inside it, because "c" follows instead of a slash.
bool path_starts_with(std::string_view key, std::string_view folder_key) {
  if (key.size() < folder_key.size() || key.substr(0, folder_key.size()) != folder_key) return false;
  if (key.size() == folder_key.size()) return true;
  // A folder key of "/" (the file-system root) is followed directly by names.
  if (!folder_key.empty() && folder_key.back() == '/') return true;
  return key[folder_key.size()] == '/';
}

WsResult<std::string> normalize_path(std::string_view path) {
  auto guarded = path_guard::guard_grant_path(path);
  if (!guarded) return ws_err("invalidPath", guarded.error());
  return std::move(guarded.value());
}

// Works on the text alone and follows no links. "/a/./b/../c" gives "/a/c", ".." at the top is
// dropped, and a relative "a/b" comes out as "/a/b".
std::string lexical_normalize(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    auto piece = path.substr(i, j - i);
    if (piece.empty() || piece == ".") {
    } else if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(piece);
    }
    i = j + 1;
  }
  std::string out;
  for (auto part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

std::string path_join(std::string_view base, std::string_view name, PathFlavour flavour) {
  std::string out(base);
  char sep = path_separator(flavour);
  // A base of "/" gets no second separator, while an empty base gets one, so joining "" and "a"
  // gives "/a".
  if (out.empty() || (out.back() != sep && out.back() != '/')) out += sep;
  out += name;
  return out;
}

// "/a/b/" gives "/a" and "/a" gives "/". For "/" or a name without a slash there is no parent,
// which is what ends the loops that climb with this.
std::optional<std::string> parent_path(std::string_view path) {
  std::string s(path);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  auto at = s.rfind('/');
  if (at == std::string::npos || s == "/") return std::nullopt;
  if (at == 0) return std::string("/");
  return s.substr(0, at);
}

std::string last_component(std::string_view path) {
  std::string s(path);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  if (s == "/") return {};
  auto at = s.rfind('/');
  return at == std::string::npos ? s : s.substr(at + 1);
}

WsResult<std::string> real_path(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) {
    // Saved first, because building the message may change errno.
    int e = errno;
    return ws_err("invalidPath", "路径不存在或不可访问：" + path + "（" + base::os_error_text(e) + "）");
  }
  return std::string(buf);
}

WsResult<std::string> check_root_folder(const std::string& path) {
  auto canonical = real_path(path);
  if (!canonical) return canonical;
  struct stat st;
  if (::stat(canonical->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return ws_err("invalidPath", "工作区根不是目录：" + path);
  // The real path differs as soon as any component is a link, not just the last one, so a root
  // below a linked folder is refused too.
  if (path_compare_key(*canonical) != path_compare_key(path))
    return ws_err("invalidPath", "工作区根是符号链接，已拒绝：" + path);
  return canonical;
}

WsResult<std::vector<std::string>> validate_roots(const std::vector<std::string>& folders) {
  constexpr size_t kRootLimit = 8;
  if (folders.size() > kRootLimit) return ws_err("rootLimit", "工作区最多支持 8 个根文件夹");
  std::vector<std::string> roots;
  std::vector<std::string> keys;
  for (const auto& folder : folders) {
    auto guarded = normalize_path(folder);
    if (!guarded) return err(guarded.error());
    auto root = check_root_folder(folder);
    if (!root) return err(root.error());
    // keys[i] belongs to roots[i]; the nesting check below relies on both growing together.
    auto key = path_compare_key(*root);
    for (const auto& k : keys)
      if (k == key) return ws_err("rootDuplicate", "根文件夹重复：" + folder);
    keys.push_back(key);
    roots.push_back(std::move(root.value()));
  }
  // Runs once all roots are known and compares each pair both ways, so the order of the folders
  // does not matter. Equal keys were refused above, so a prefix match here is real nesting.
  for (size_t r = 0; r < roots.size(); ++r)
    for (size_t s = 0; s < roots.size(); ++s)
      if (r != s && path_starts_with(keys[r], keys[s]))
        return ws_err("rootNested", "根文件夹不能互相嵌套：" + roots[r] + " 位于 " + roots[s] + " 内");
  return roots;
}

// Climbs from the path to "/" and refuses the first link found. Names that cannot be examined are
// passed over, since a target may not exist yet. With skip_self the climb starts at the parent and
// the last name may be a link.
WsStatus reject_symlink_chain(const std::string& path, bool skip_self) {
  std::optional<std::string> current = path;
  if (skip_self) current = parent_path(path);
  while (current && !current->empty()) {
    struct stat st;
    if (::lstat(current->c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return ws_err("invalidPath", symlink_refusal(*current));
    current = parent_path(*current);
  }
  return ok();
}

WsResult<ResolvedPath> resolve_workspace_path(const std::string& path, const std::vector<std::string>& roots,
                                              bool root_allowed, bool last_may_be_link) {
  const std::string key = path_compare_key(path);
  std::vector<std::string> root_keys;
  for (const auto& r : roots) root_keys.push_back(path_compare_key(r));
  bool inside = false;
  for (const auto& rk : root_keys) inside = inside || path_starts_with(key, rk);
  if (!inside) return ws_err("outsideWorkspace", "路径不在当前工作区内：" + path);
  if (!root_allowed)
    for (const auto& rk : root_keys)
      if (rk == key) return ws_err("outsideWorkspace", "不能对工作区根本身做此操作：" + path);
  auto chain = reject_symlink_chain(path, last_may_be_link);
  if (!chain) return err(chain.error());

  // Splits the path at its deepest existing ancestor, because realpath fails on missing names.
  // With only "/w" present, "/w/new/a.txt" ends as existing "/w" and tail "new", "a.txt".
  std::string existing = path;
  std::deque<std::string> tail;
  for (;;) {
    struct stat st;
    // A permitted link as the last name is treated like a missing one: it goes to the tail and
    // only its parent is resolved, so the result names the link and not its target.
    if (::lstat(existing.c_str(), &st) == 0 && !(last_may_be_link && tail.empty() && S_ISLNK(st.st_mode))) break;
    std::string name = last_component(existing);
    auto parent = parent_path(existing);
    if (name.empty() || !parent) return ws_err("invalidPath", "无法解析路径：" + path);
    tail.push_front(std::move(name));
    existing = *parent;
  }
  auto real = real_path(existing);
  if (!real) return err(real.error());
  std::string resolved = *real;
  for (const auto& name : tail) resolved = path_join(resolved, name);

  const std::string rkey = path_compare_key(resolved);
  const std::string* holder = nullptr;
  // When several roots hold the path, the longest is taken.
  for (size_t i = 0; i < roots.size(); ++i)
    if (path_starts_with(rkey, root_keys[i]) && (!holder || root_keys[i].size() > holder->size())) holder = &roots[i];
  if (!holder) return ws_err("outsideWorkspace", "路径经真实路径解析后不在工作区内：" + path);
  // Repeated on the real path because the text can hide the root: "/w/sub/.." differs from "/w"
  // above but resolves to it.
  if (!root_allowed && rkey == path_compare_key(*holder))
    return ws_err("outsideWorkspace", "不能对工作区根本身做此操作：" + path);

  // The lexical checks above read the tree at one moment; walking it again
  // from the root's descriptor refuses what realpath cannot see: a mount
  // point (a bind mount included) below the root, or a link swapped in.
  auto root_fd = open_root_dir(*holder);
  if (!root_fd) {
    if (root_fd.error() == ELOOP) return ws_err("invalidPath", symlink_refusal(*holder));
    return ws_err("invalidPath", "路径不存在或不可访问：" + path + "（" + base::os_error_text(root_fd.error()) + "）");
  }
  // Taken from the existing part, as the tail cannot be opened. Real "/w/docs" under "/w" leaves
  // "/docs", then "docs"; the root itself leaves an empty string.
  std::string rel = real->size() > holder->size() ? real->substr(holder->size()) : std::string();
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  // A link kept as the last name is opened as the link itself.
  auto below = open_beneath(root_fd->get(), rel, last_may_be_link ? O_PATH | O_NOFOLLOW : O_PATH);
  if (!below) {
    int e = below.error();
    // EXDEV, a crossed mount point, is reported with the same message as a link.
    if (e == ELOOP || e == EXDEV) return ws_err("invalidPath", symlink_refusal(path));
    return ws_err("invalidPath", "路径不存在或不可访问：" + path + "（" + base::os_error_text(e) + "）");
  }
  return ResolvedPath{resolved, *holder};
}

// O_PATH gives a descriptor that serves as a starting point for opening entries below it without
// needing read permission on the folder.
Result<UniqueFd, int> open_root_dir(const std::string& root) {
  return base::open_no_symlinks(root, O_PATH | O_DIRECTORY);
}

}  // namespace workspace
