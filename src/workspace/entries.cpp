/*
 * Creates, renames and deletes workspace entries and makes the shared preparations for copy and
 * move. Input text is checked first, then begin_entry_operation takes the lock and checks the
 * lease, and only then are paths resolved against the roots held in that operation. The changes
 * themselves go through an open folder descriptor plus a name, mostly not through the full path.
 * The operation object must live until the change is done, because the roots are borrowed from it.
 * A rename ends by registering a receipt in ws.moves.
 */
#include "workspace/entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/log.h"
#include "workspace/names.h"
#include "workspace/workspace.h"

namespace workspace {

namespace {

// A rename that only changes letter case renames the object onto itself,
// which a no-replace rename would refuse.
int rename_entry_at(const EntryPlace& from, const EntryPlace& to, bool case_only) {
  // Both branches answer 0 or an errno value, so the caller can hand the result straight to
  // os_text.
  if (!case_only) return rename_no_replace(from.dir.get(), from.name, to.dir.get(), to.name);
  return ::renameat(from.dir.get(), from.name.c_str(), to.dir.get(), to.name.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// Uses lstat, so a link is judged as itself and not by what it points to. An occupied name passes
// only when a source is given and turns out to be the same entry; with a null source it is refused
// outright.
WsResult<ResolvedPath> ensure_target_absent(const std::string& target, const EntryPlace* source,
                                            const std::vector<std::string>& roots) {
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0) {
    bool same = false;
    if (source) {
      // Equal keys settle it cheaply. Otherwise the target is resolved and the two places are
      // compared as files, which catches one entry reached under two spellings whose keys differ.
      same = path_compare_key(target) == path_compare_key(source->path);
      if (auto resolved = resolve_workspace_path(target, roots, false, false); !same && resolved) {
        auto place = place_of(*resolved);
        same = place && is_same_file(*source, *place);
      }
    }
    if (!same) return ws_err("targetExists", fill("目标已存在（含符号链接）：{}", target));
  }
  // Any lstat failure lands here, not just a missing name, so the resolution has the last word on
  // whether the target is usable.
  return resolve_workspace_path(target, roots, false, false);
}

WsResult<UniqueFd> open_target_folder(const ResolvedPath& folder, const std::string& as_given) {
  auto fd = open_resolved_dir(folder);
  if (fd) return std::move(fd.value());
  // Only this message shows the folder as the page wrote it; other failures are reported against
  // the resolved path.
  if (fd.error() == ENOTDIR) return ws_err("invalidPath", fill("目标不是目录：{}", as_given));
  return err(resolution_error(folder.path, fd.error()));
}

WsResult<Transfer> prepare_transfer(Workspace& ws, const WorkspaceLease& lease, const std::string& from,
                                    const std::string& to_dir, const std::string& name, std::string_view into_itself) {
  if (auto valid = validate_entry_name(name); !valid) return err(valid.error());
  auto from_path = normalize_path(from);
  if (!from_path) return err(from_path.error());
  auto to_path = normalize_path(to_dir);
  if (!to_path) return err(to_path.error());
  auto op = begin_entry_operation(ws, lease);
  if (!op) return err(op.error());
  // A reference into op, so op may not be moved from while roots is still in use.
  const auto& roots = op->workspace.roots;
  auto source = resolve_workspace_path(*from_path, roots, false, false);
  if (!source) return err(source.error());
  auto folder = resolve_workspace_path(*to_path, roots, true, false);
  if (!folder) return err(folder.error());
  auto folder_fd = open_target_folder(*folder, *to_path);
  if (!folder_fd) return err(folder_fd.error());
  // Putting /w/a into /w/a/b would make the tree its own destination. Both sides are resolved
  // paths turned into compare keys, not the text the page sent.
  if (path_starts_with(path_compare_key(folder->path), path_compare_key(source->path)))
    return ws_err("invalidPath", std::string(into_itself));
  // The null source means that even the entry being moved counts as taken: moving a file to its
  // own folder and name answers targetExists.
  if (auto absent = ensure_target_absent(path_join(folder->path, name), nullptr, roots); !absent)
    return err(absent.error());
  auto from_place = place_of(*source);
  if (!from_place) return err(from_place.error());
  auto to_place = place_in(folder_fd->get(), folder->path, name);
  if (!to_place) return op_failed("读取项信息失败：{}", os_text(to_place.error()));
  // The operation moves into the result, so the lock stays held for as long as the caller keeps
  // the Transfer, covering the copy or move that follows.
  return Transfer{std::move(op.value()),        std::move(source.value()),     std::move(folder.value()),
                  std::move(folder_fd.value()), std::move(from_place.value()), std::move(to_place.value())};
}

WsResult<std::string> create_entry(Workspace& ws, const WorkspaceLease& lease, const std::string& parent,
                                   const std::string& name, bool is_dir) {
  if (auto valid = validate_entry_name(name); !valid) return err(valid.error());
  auto guarded = normalize_path(parent);
  if (!guarded) return err(guarded.error());
  auto op = begin_entry_operation(ws, lease);
  if (!op) return err(op.error());
  const auto& roots = op->workspace.roots;
  auto folder = resolve_workspace_path(*guarded, roots, true, false);
  if (!folder) return err(folder.error());
  auto dir = open_resolved_dir(*folder);
  if (!dir && dir.error() == ENOTDIR) return ws_err("invalidPath", fill("父路径不是目录：{}", folder->path));
  if (!dir) return err(resolution_error(folder->path, dir.error()));
  const std::string target = path_join(folder->path, name);
  if (auto absent = ensure_target_absent(target, nullptr, roots); !absent) return err(absent.error());
  if (is_dir) {
    // Parents are never made: the folder above must exist.
    if (::mkdirat(dir->get(), name.c_str(), 0777) != 0) return op_failed("新建文件夹失败：{}", os_text(errno));
  } else {
    // O_EXCL makes the creation itself fail when the name was taken after the check above, a link
    // included; mkdirat does the same for folders. The process umask trims both modes.
    int fd = ::openat(dir->get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return op_failed("新建文件失败：{}", os_text(errno));
    ::close(fd);
  }
  // Built on the resolved folder, so it may differ from the parent path the page passed in.
  return target;
}

WsResult<MoveResult> rename_entry(Workspace& ws, const WorkspaceLease& lease, const std::string& path,
                                  const std::string& new_name) {
  if (auto valid = validate_entry_name(new_name); !valid) return err(valid.error());
  auto guarded = normalize_path(path);
  if (!guarded) return err(guarded.error());
  auto op = begin_entry_operation(ws, lease);
  if (!op) return err(op.error());
  const auto& roots = op->workspace.roots;
  auto resolved = resolve_workspace_path(*guarded, roots, false, false);
  if (!resolved) return err(resolved.error());
  auto parent = parent_path(resolved->path);
  if (!parent) return ws_err("invalidPath", "路径没有父目录");
  auto folder = resolve_workspace_path(*parent, roots, true, false);
  if (!folder) return err(folder.error());
  auto source = place_of(*resolved);
  if (!source) return err(source.error());
  const std::string target_path = path_join(folder->path, new_name);
  // Passing the source lets a rename from Note.md to note.md through where both names reach one
  // file.
  if (auto absent = ensure_target_absent(target_path, &*source, roots); !absent) return err(absent.error());
  // The kind is read while the entry still has its old name, since the receipt below needs it
  // after the rename.
  auto st = stat_entry(source->dir.get(), source->name, source->dir_mount);
  if (!st) return op_failed("读取项信息失败：{}", os_text(st.error()));
  // Placed in the source's own open folder, so the rename cannot cross into another directory.
  auto target = place_in(source->dir.get(), folder->path, new_name);
  if (!target) return op_failed("重命名失败：{}", os_text(target.error()));
  if (int renamed = rename_entry_at(*source, *target, is_same_file(*source, *target)); renamed != 0)
    return op_failed("重命名失败：{}", os_text(renamed));
  // The entry keeps its parent, so both sides of the receipt carry the same root.
  return register_move_compensation(ws.moves, resolved->path, resolved->root, *target, resolved->root,
                                    SourceStatus::Removed, st->kind == EntryKind::Directory);
}

WsStatus delete_entry(Workspace& ws, host::Desktop& desktop, const WorkspaceLease& lease, const std::string& path) {
  auto guarded = normalize_path(path);
  if (!guarded) return err(guarded.error());
  auto op = begin_entry_operation(ws, lease);
  if (!op) return err(op.error());
  auto resolved = resolve_workspace_path(*guarded, op->workspace.roots, false, true);
  if (!resolved) return err(resolved.error());
  auto place = place_of(*resolved);
  if (!place) return err(place.error());
  struct stat st;
  if (::fstatat(place->dir.get(), place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return op_failed("读取项信息失败：{}", os_text(errno));
  // A link goes itself, never to the trash, and what it points to stays.
  if (S_ISLNK(st.st_mode)) {
    // Without AT_REMOVEDIR this refuses a directory, so a folder that took the link's name since
    // the stat is not removed.
    if (::unlinkat(place->dir.get(), place->name.c_str(), 0) != 0)
      return op_failed("删除符号链接失败：{}", os_text(errno));
    return ok();
  }
  auto trashed = desktop.trash(place->dir.get(), place->name, resolved->path);
  if (!trashed) {
    // The log gets the system's text for the error, while the page gets the bare number and the
    // path.
    base::log_line("workspace", "移到回收站失败：" + resolved->path + "：" + os_text(trashed.error()));
    return op_failed("移到回收站失败（错误码 {}）：{}", std::to_string(trashed.error()), resolved->path);
  }
  return ok();
}

}  // namespace workspace
