/*
 * Copies outside files and folders into one workspace folder in two passes. The first runs
 * check_item over the batch, keeping each source's parent folder open and collecting target names
 * to find clashes; one error there ends the call before anything is copied. The second passes each
 * open source and a place in the open target folder to copy_entry, and sorts the outcomes into
 * written and failed. The entry operation begun in front of both passes is held until the answer
 * is built.
 */
#include "workspace/import.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "bridge/decode.h"
#include "workspace/copy.h"
#include "workspace/entries.h"
#include "workspace/names.h"
#include "workspace/workspace.h"

namespace workspace {

namespace {

// One checked item, ready to copy.
struct BatchEntry {
  // Points into the caller's item list, which must outlive the batch.
  const ImportItem* item;
  // Holds an open folder from the check until the copy, so a full batch of 200 items keeps 200
  // source folders open at once.
  EntryPlace source;
  std::string target;
};

// Opens an absolute path outside the workspace without following any link
// on the way (mount points are fine: outside files live on any of them).
Result<UniqueFd, int> open_without_links(const std::string& path, int flags) {
  struct open_how how;
  // openat2 rejects a call with stray values in the structure, so the fields not set below must be
  // zero.
  std::memset(&how, 0, sizeof how);
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  // Magic links are the /proc kind that jump straight to an open object; they are refused along
  // with ordinary ones.
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    if (errno == EINTR || errno == EAGAIN) continue;
    return Err<int>{errno};
  }
}

// The canonical path of an open folder, from the kernel.
std::optional<std::string> path_of_open(int fd) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buf[PATH_MAX];
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  // A full buffer means a cut path. A result without a leading slash is not a file-system path,
  // and the caller then falls back to real_path.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf || buf[0] != '/') return std::nullopt;
  return std::string(buf, static_cast<size_t>(n));
}

// Every check of one item; the place of its source when it passes.
WsResult<BatchEntry> check_item(const ImportItem& item, const ResolvedPath& folder, const std::string& to_dir,
                                const ExtensionSet& extensions, const std::vector<std::string>& roots,
                                std::set<std::string>& target_keys) {
  if (auto valid = validate_entry_name(item.name); !valid) return err(valid.error());
  auto from = normalize_path(item.from);
  if (!from) return err(from.error());
  if (auto chain = reject_symlink_chain(*from, false); !chain) return err(chain.error());
  auto parent = parent_path(*from);
  if (!parent) return ws_err("invalidPath", "路径没有父目录");
  // The kernel repeats the link check while opening, so a link put on the way after
  // reject_symlink_chain ends in ELOOP here. From this point the source is reached through this
  // descriptor.
  auto dir = open_without_links(*parent, O_RDONLY | O_DIRECTORY);
  // A folder that may be passed through but not listed can still serve to reach a named entry.
  if (!dir && dir.error() == EACCES) dir = open_without_links(*parent, O_PATH | O_DIRECTORY);
  if (!dir && dir.error() == ELOOP) return ws_err("invalidPath", fill("路径经过符号链接，已拒绝：{}", *from));
  if (!dir) return ws_err("invalidPath", fill("读取项信息失败：{}", os_text(dir.error())));
  const std::string name = last_component(*from);
  // A dir_mount of 0 means a source that is itself a mount point is accepted, and Link below can
  // mean just a symbolic link.
  auto st = stat_entry(dir->get(), name, 0);
  if (!st) return ws_err("invalidPath", fill("读取项信息失败：{}", os_text(st.error())));
  if (st->kind == EntryKind::Link) return ws_err("invalidPath", fill("导入不跟随符号链接：{}", *from));
  auto folder_of_source = path_of_open(dir->get());
  std::string real;
  if (folder_of_source) {
    // Built from what the kernel reports for the folder actually opened, so the containment checks
    // below compare real locations and not the spelling the caller sent.
    real = path_join(*folder_of_source, name);
  } else {
    auto resolved = real_path(*from);
    if (!resolved) return ws_err("invalidPath", fill("解析真实路径失败：{}", *from));
    real = *resolved;
  }
  const std::string real_key = path_compare_key(real);
  const std::string folder_key = path_compare_key(folder.path);
  // Both directions are refused: "/w/docs/a.md" into "/w/docs" is already there, and "/w" into
  // "/w/docs" would copy a folder into itself.
  if (path_starts_with(real_key, folder_key)) return ws_err("invalidPath", fill("源已在目标目录内：{}", real));
  if (path_starts_with(folder_key, real_key)) return ws_err("invalidPath", fill("目标不能位于源目录内：{}", to_dir));
  // A folder passes without a suffix test. Anything else must be a regular file, so a FIFO named
  // "x.md" is refused, and the suffix is taken from the source's name, not from the requested one.
  if (st->kind != EntryKind::Directory && (!st->regular || !has_supported_extension(name, extensions)))
    return ws_err("unsupportedFile", fill("不支持导入的文件：{}", real));
  const std::string target = path_join(folder.path, item.name);
  // Two items with one target both pass the absence check below, since neither is written yet; the
  // set shared by the batch catches the second.
  if (!target_keys.insert(path_compare_key(target)).second)
    return ws_err("invalidPath", fill("同一批里目标名重复：{}", item.name));
  if (auto absent = ensure_target_absent(target, nullptr, roots); !absent) return err(absent.error());
  // Each item starts with a full budget; it is not shared across the batch.
  uint32_t budget = kCopyBudget;
  if (auto counted = count_copy_budget(dir->get(), 0, name, real, budget); !counted) return err(counted.error());
  EntryPlace source;
  // Moved out last, because the budget count above still uses the descriptor.
  source.dir = std::move(dir.value());
  source.name = name;
  source.path = real;
  return BatchEntry{&item, std::move(source), target};
}

}  // namespace

Result<ImportItem> read_import_item(const Json& v) {
  static const std::vector<bridge::Field<ImportItem>> fields = {
      bridge::field<ImportItem, std::string>("from", &ImportItem::from, bridge::read_text),
      bridge::field<ImportItem, std::string>("name", &ImportItem::name, bridge::read_text),
  };
  return bridge::read_record<ImportItem>(v, "ImportItem", fields, true);
}

Json to_json(const ImportResult& result) {
  // Created as an array so that it stays an empty list, not null, when nothing failed.
  Json failed = Json::array();
  for (const auto& f : result.failed)
    failed.push_back(Json{{"from", f.from}, {"name", f.name}, {"message", f.message}});
  Json j = Json::object();
  j["written"] = result.written;
  j["failed"] = std::move(failed);
  return j;
}

WsResult<ImportResult> import_files(Workspace& ws, const WorkspaceLease& lease, const std::vector<ImportItem>& items,
                                    const std::string& to_dir, const ExtensionSet& extensions) {
  // Done before the lock is taken, so a malformed path is refused without waiting.
  auto guarded = normalize_path(to_dir);
  if (!guarded) return err(guarded.error());
  auto op = begin_entry_operation(ws, lease);
  if (!op) return err(op.error());
  auto folder = resolve_workspace_path(*guarded, op->workspace.roots, true, false);
  if (!folder) return err(folder.error());
  auto folder_fd = open_target_folder(*folder, to_dir);
  if (!folder_fd) return err(folder_fd.error());
  // Exactly 200 items pass and 201 are refused, before any of them is looked at.
  if (items.size() > kImportLimit)
    return ws_err("importLimit", fill("一次最多导入 {} 项", std::to_string(kImportLimit)));

  std::vector<BatchEntry> batch;
  std::set<std::string> target_keys;
  for (const auto& item : items) {
    auto entry = check_item(item, *folder, to_dir, extensions, op->workspace.roots, target_keys);
    if (!entry) return err(entry.error());
    batch.push_back(std::move(entry.value()));
  }

  ImportResult result;
  // From here on a failure is recorded and the loop continues. The call succeeds even if every
  // copy failed, so callers have to read the failed list; both lists keep the order of the items.
  for (const auto& entry : batch) {
    auto to = place_in(folder_fd->get(), folder->path, entry.item->name);
    WsStatus copied =
        to ? copy_entry(entry.source, *to) : WsStatus(op_failed("读取项信息失败：{}", os_text(to.error())));
    if (copied) {
      result.written.push_back(entry.target);
    } else {
      result.failed.push_back(ImportFailure{entry.item->from, entry.item->name, copied.error().text()});
    }
  }
  return result;
}

}  // namespace workspace
