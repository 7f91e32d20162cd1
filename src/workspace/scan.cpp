/*
 * Turns one workspace root into a tree of folders and openable files, and supplies the folder
 * listing and name ordering that the search also uses. A scan matches the requested root against
 * the snapshot, opens it without following links, then descends folder by folder: each folder is
 * listed and sorted from its open descriptor, and each subfolder is opened relative to its parent.
 * One state object goes through the whole recursion, carrying the node count, the truncation flag
 * and the unreadable paths. An entry that cannot be read is recorded there while the rest of the
 * scan goes on.
 */
#include "workspace/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/utf8.h"
#include "workspace/names.h"
#include "workspace/roots.h"
#include "workspace/walk_exclusion.h"

namespace workspace {

namespace {

// Folds A–Z only; bytes from 0x80 up must match exactly, so the result does not depend on locale
// or Unicode rules.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The extension of a name: after its last ".", none for a name whose only
// "." is its first character.
std::optional<std::string_view> extension_of(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// Times before 1970 become 0, because a negative value cast to unsigned would sort as the newest.
uint64_t seconds(const struct statx_timestamp& t) { return t.tv_sec < 0 ? 0 : static_cast<uint64_t>(t.tv_sec); }

// Reads the names of an open folder. Calls `item` for each one with its
// type as the folder records it (DT_UNKNOWN when it does not); an item the
// listing cannot deliver is reported through `failed`.
template <class Item, class Failed>
bool for_each_name(int dir_fd, Item item, Failed failed) {
  // Opening "." again gives the reader its own position and a descriptor that closedir may close.
  // A dup would share the position with dir_fd, which the caller still needs for statx and openat.
  int copy = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return false;
  DIR* d = ::fdopendir(copy);
  if (!d) {
    ::close(copy);
    return false;
  }
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (!e) {
      // A failure midway keeps the names already delivered and still returns true; false means the
      // folder could not be opened at all.
      if (errno != 0) failed();
      break;
    }
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    if (!item(std::string_view(n), e->d_type)) break;
  }
  ::closedir(d);
  return true;
}

struct EntryInfo {
  bool ok = false;
  bool link_like = false;  // a symbolic link or a mount point
  bool is_dir = false;
  bool is_regular = false;
  uint64_t size = 0;
  uint64_t mtime = 0;
};

// Describes the entry itself, not a link's target. When statx fails, ok stays false and the other
// fields hold only their defaults.
EntryInfo inspect(int dir_fd, std::string_view name, uint64_t mount_id) {
  std::string n(name);
  struct statx sx;
  EntryInfo info;
  if (::statx(dir_fd, n.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_MNT_ID, &sx) != 0)
    return info;
  info.ok = true;
  mode_t mode = sx.stx_mode;
  // The mount test is skipped when the folder's id is 0 or the kernel did not fill in the entry's
  // id, so a missing id does not hide entries.
  info.link_like = S_ISLNK(mode) || (mount_id != 0 && (sx.stx_mask & STATX_MNT_ID) && sx.stx_mnt_id != mount_id);
  info.is_dir = S_ISDIR(mode);
  info.is_regular = S_ISREG(mode);
  info.size = info.is_regular ? sx.stx_size : 0;
  info.mtime = seconds(sx.stx_mtime);
  return info;
}

// Shared by one scan's recursion. The counter covers the whole tree, not a single folder, and
// leaves out the root node. The extension set is borrowed and must outlive the scan.
struct ScanState {
  SortKey sort;
  const ExtensionSet* set;
  uint32_t counter = 0;
  bool truncated = false;
  std::vector<std::string> unreadable;
  uint64_t mount_id = 0;
};

// Decides whether stopping here hides something, without building nodes. It ends at the first hit,
// and a subfolder counts without being opened, so even an empty one marks the tree as truncated.
bool dir_has_relevant_entries(int dir_fd, const std::string& path, ScanState& st) {
  bool found = false;
  bool listed = for_each_name(
      dir_fd,
      [&](std::string_view name, unsigned char) {
        if (!base::is_valid_utf8(name)) {
          st.unreadable.push_back(path);
          return true;
        }
        if (left_out_of_walks(path_join(path, name))) return true;
        EntryInfo info = inspect(dir_fd, name, st.mount_id);
        if (!info.ok) {
          st.unreadable.push_back(path_join(path, name));
          return true;
        }
        if (info.link_like || is_program_temp_name(name)) return true;
        if (info.is_dir) {
          if (is_skipped_dir_name(name)) return true;
          found = true;
          return false;
        }
        if (info.is_regular && has_supported_extension(name, *st.set)) {
          found = true;
          return false;
        }
        return true;
      },
      [&] { st.unreadable.push_back(path); });
  if (!listed) st.unreadable.push_back(path);
  return found;
}

// Builds the children of one open folder, depth first. A folder is counted before its contents, so
// early folders can use up the node limit before later siblings are reached.
std::vector<TreeNode> scan_tree(int dir_fd, const std::string& path, int level, ScanState& st) {
  std::vector<TreeNode> nodes;
  // The root is listed at level 0 and the deepest listing is at level 23; a folder reached at
  // level 24 is only probed. The same happens to a folder that itself became node 2,000: it stays
  // in the tree with no children, and truncated is set if it holds something relevant.
  if (level >= kScanLevels || st.counter >= kScanNodeLimit) {
    if (dir_has_relevant_entries(dir_fd, path, st)) st.truncated = true;
    return nodes;
  }
  auto listing = list_dir_entries(dir_fd, path, st.sort, st.mount_id);
  if (!listing) {
    st.unreadable.push_back(path);
    return nodes;
  }
  for (auto& u : listing->unreadable) st.unreadable.push_back(std::move(u));
  for (auto& rec : listing->records) {
    if (rec.is_dir && is_skipped_dir_name(rec.name)) continue;
    // The extension test precedes the file type test, so a FIFO with an unsupported extension is
    // passed over silently instead of being reported.
    if (!rec.is_dir && !has_supported_extension(rec.name, *st.set)) continue;
    std::string child = path_join(path, rec.name);
    if (!rec.is_dir && !rec.is_regular) {
      // A FIFO or device under a document's name: shown as unreadable and
      // never opened, since opening one can block.
      st.unreadable.push_back(std::move(child));
      continue;
    }
    // Checked after the filters, so truncated is set only when an entry that would be shown is
    // left out. A tree of exactly 2,000 nodes is complete.
    if (st.counter >= kScanNodeLimit) {
      st.truncated = true;
      break;
    }
    ++st.counter;
    TreeNode node;
    node.name = rec.name;
    node.mtime = rec.mtime;
    if (rec.is_dir) {
      node.isDir = true;
      // O_NOFOLLOW makes the open fail if a link has replaced the folder since it was listed. The
      // folder then remains as a node without children and its path is reported.
      int fd = ::openat(dir_fd, rec.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        st.unreadable.push_back(child);
      } else {
        // Holds the descriptor until the subtree is done, so one descriptor stays open per level
        // of depth.
        UniqueFd guard(fd);
        node.children = scan_tree(fd, child, level + 1, st);
      }
    } else {
      node.size = rec.size;
      node.isMarkdown = is_markdown_path(rec.name);
    }
    // Moved last, because the recursion and the unreadable list above still need the path.
    node.path = std::move(child);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace

Json to_json(const TreeNode& node) {
  Json j = Json::object();
  j["path"] = node.path;
  j["name"] = node.name;
  j["isDir"] = node.isDir;
  j["size"] = node.size;
  j["mtime"] = node.mtime;
  j["isMarkdown"] = node.isMarkdown;
  Json children = Json::array();
  for (const auto& c : node.children) children.push_back(to_json(c));
  j["children"] = std::move(children);
  return j;
}

Json to_json(const ScanResult& result) {
  Json j = Json::object();
  j["roots"] = Json::array({to_json(result.root)});
  j["truncated"] = result.truncated;
  j["unreadable"] = result.unreadable;
  return j;
}

// Entries come without a dot. Case is folded before the duplicate check, so "MD" and "md" give one
// entry, while the limit of 128 applies to the list as received.
Result<ExtensionSet> parse_supported_extensions(const std::vector<std::string>& list) {
  if (list.empty() || list.size() > 128) return err("支持格式清单为空或超过上限");
  ExtensionSet set;
  for (const auto& entry : list) {
    bool good = !entry.empty() && entry.size() <= 16;
    // isalnum can accept more letters in some locales; the 0x80 bound keeps the set ASCII, which
    // the comparison in has_supported_extension relies on.
    for (unsigned char c : entry) good = good && std::isalnum(c) && c < 0x80;
    if (!good) return err("不支持的文件扩展名：" + entry);
    std::string lower = entry;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(set.begin(), set.end(), lower) == set.end()) set.push_back(std::move(lower));
  }
  return set;
}

// "a.tar.gz" is judged by "gz"; "README", ".md" and "notes." have no usable extension and fail.
// The bound of 16 matches the longest entry the parser accepts.
bool has_supported_extension(std::string_view name, const ExtensionSet& set) {
  auto ext = extension_of(name);
  if (!ext || ext->empty() || ext->size() > 16) return false;
  for (const auto& e : set)
    if (ascii_iequals(*ext, e)) return true;
  return false;
}

bool is_markdown_path(std::string_view name) {
  auto ext = extension_of(name);
  return ext && (ascii_iequals(*ext, "md") || ascii_iequals(*ext, "markdown"));
}

bool is_skipped_dir_name(std::string_view name) {
  return ascii_iequals(name, ".git") || ascii_iequals(name, "node_modules") || ascii_iequals(name, "dist") ||
         ascii_iequals(name, "target");
}

// Case-sensitive, unlike the skipped folder names. A name shorter than the prefix yields a shorter
// substring and does not match.
bool is_program_temp_name(std::string_view name) { return name.substr(0, 12) == ".ravlo-move-"; }

std::string lower_name(std::string_view name) { return base::unicode_lower(name); }

// Walks both names together, comparing digit runs as whole numbers. A result of 0 does not mean
// identical text: "a01" and "a1" compare equal.
int natural_compare(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && digit(a[ie])) ++ie;
      while (je < b.size() && digit(b[je])) ++je;
      size_t is = i, js = j;
      while (is < ie && a[is] == '0') ++is;
      while (js < je && b[js] == '0') ++js;
      // With leading zeros gone, the longer run is the larger number, and runs of equal length
      // compare as text. For "file2" and "file10" the lengths are 1 and 2, so "file2" comes first.
      // No integer is formed, so long runs cannot overflow.
      size_t la = ie - is, lb = je - js;
      if (la != lb) return la < lb ? -1 : 1;
      int c = a.substr(is, la).compare(b.substr(js, lb));
      if (c != 0) return c < 0 ? -1 : 1;
      i = ie;
      j = je;
      continue;
    }
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  // When one name is a prefix of the other, the shorter comes first.
  bool a_done = i >= a.size(), b_done = j >= b.size();
  if (a_done && b_done) return 0;
  return a_done ? -1 : 1;
}

// Folders precede files under both sort keys. By modification time the newest comes first, and
// equal times fall back to the name.
bool compare_entries(SortKey sort, const ListingRecord& a, const ListingRecord& b) {
  if (a.is_dir != b.is_dir) return a.is_dir;
  if (sort == SortKey::Modified && a.mtime != b.mtime) return a.mtime > b.mtime;
  int c = natural_compare(a.lower_name, b.lower_name);
  // Names differing only in case or leading zeros, such as "A1" and "a01", tie here; their
  // original bytes then settle the order, so it does not vary with the order the folder delivers
  // them.
  if (c != 0) return c < 0;
  // Entries of one folder share every component but the last.
  return a.name < b.name;
}

// Files are not filtered by extension here, and FIFOs or devices are kept with is_regular false;
// callers decide what to do with both.
Result<Listing, int> list_dir_entries(int dir_fd, const std::string& folder_path, SortKey sort, uint64_t mount_id,
                                      ListingDetail detail) {
  Listing listing;
  const bool types_only = detail == ListingDetail::FileTypesOnly;
  bool listed = for_each_name(
      dir_fd,
      [&](std::string_view name, unsigned char type) {
        // A name that is not UTF-8 cannot be sent to the page without
        // changing it, and a changed path would name another entry.
        if (!base::is_valid_utf8(name)) {
          listing.unreadable.push_back(folder_path);
          return true;
        }
        if (left_out_of_walks(path_join(folder_path, name))) return true;
        ListingRecord rec;
        // The recorded type suffices for a known non-folder. Folders still go through inspect,
        // since a mount point looks like an ordinary folder here, and so do entries whose type was
        // not recorded.
        if (types_only && type != DT_UNKNOWN && type != DT_DIR) {
          if (type == DT_LNK || is_program_temp_name(name)) return true;
          rec.is_regular = type == DT_REG;
          // Tells the caller that the zero size was not measured, so a size limit has to be
          // checked after opening.
          rec.detailed = false;
        } else {
          EntryInfo info = inspect(dir_fd, name, mount_id);
          if (!info.ok) {
            listing.unreadable.push_back(path_join(folder_path, name));
            return true;
          }
          if (info.link_like || is_program_temp_name(name)) return true;
          // Applies to folders only; a file named "dist" stays in the listing.
          if (info.is_dir && is_skipped_dir_name(name)) return true;
          rec.mtime = info.mtime;
          rec.is_dir = info.is_dir;
          rec.is_regular = info.is_regular;
          rec.size = info.size;
        }
        rec.name = std::string(name);
        rec.lower_name = lower_name(name);
        listing.records.push_back(std::move(rec));
        return true;
      },
      [&] { listing.unreadable.push_back(folder_path); });
  // EIO stands in when errno is 0, so a failure does not carry a zero code.
  if (!listed) return Err<int>{errno ? errno : EIO};
  std::stable_sort(listing.records.begin(), listing.records.end(),
                   [sort](const ListingRecord& a, const ListingRecord& b) { return compare_entries(sort, a, b); });
  return listing;
}

WsResult<ScanResult> scan_workspace_root(const WorkspaceSnapshot& snapshot, const std::string& root, SortKey sort,
                                         const ExtensionSet& set) {
  // Comparing keys lets a trailing separator differ: "/work/" finds the root "/work".
  const std::string key = path_compare_key(root);
  const std::string* canonical = nullptr;
  for (const auto& r : snapshot.roots)
    if (path_compare_key(r) == key) canonical = &r;
  if (!canonical) return ws_err("outsideWorkspace", "目录不属于当前工作区：" + root);
  // The root must still be the folder that was checked, as the search
  // requires of its scopes: a link in its place or on its path (a parent
  // replaced by a link to another tree) is refused, not listed.
  auto resolved = resolve_workspace_path(root, snapshot.roots, true, false);
  if (!resolved) return err(resolved.error());

  ScanResult result;
  // Tree paths keep the spelling the page sent, while the folder is opened through the canonical
  // root.
  result.root.path = root;
  result.root.name = last_component(root);
  // A root such as "/" has no last component, so its path serves as its name.
  if (result.root.name.empty()) result.root.name = root;
  result.root.isDir = true;

  ScanState st{sort, &set};
  // Checks for links again at the moment of opening, since the path could change after it was
  // resolved.
  auto fd = base::open_no_symlinks(*canonical, O_RDONLY | O_DIRECTORY);
  if (!fd) {
    // A link refuses the whole request; other open failures return a valid result with an empty
    // root listed as unreadable.
    if (fd.error() == ELOOP) return ws_err("invalidPath", symlink_refusal(root));
    st.unreadable.push_back(root);
  } else {
    // Taken from the opened folder, so entries on other mounts can be recognised during the scan.
    st.mount_id = mount_id_of(fd->get());
    result.root.children = scan_tree(fd->get(), root, 0, st);
  }
  result.truncated = st.truncated;
  result.unreadable = std::move(st.unreadable);
  return result;
}

}  // namespace workspace
