/*
 * Opens, changes, saves and closes the workspace, whose truth is a description file on disk and
 * whose active copy sits in a slot of the model. Opening takes two steps: open_folder or
 * open_config prepares a configuration without activating it, and activate_config installs it if
 * nothing changed since. The commands that change an open workspace take the lifecycle lock, check
 * the lease, read the description again, validate the roots, write, and then install. That order
 * keeps a refused or failed write from touching the active workspace.
 */
#include "workspace/lifecycle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/os_error.h"
#include "workspace/roots.h"

namespace workspace {

namespace {

// Follows links, and answers false for any failure, a denied search permission as well as a
// missing file.
bool metadata_readable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> folder_paths(const std::vector<ConfigFolder>& folders) {
  std::vector<std::string> out;
  for (const auto& f : folders) out.push_back(f.path);
  return out;
}

}  // namespace

Json to_json(const ConfigWithLease& value) {
  Json j = Json::object();
  j["config"] = to_json(value.config);
  j["lease"] = to_json(value.lease);
  return j;
}

// The time alone could repeat within one clock tick, and the counter alone could repeat after a
// restart, so the id joins both.
std::string new_description_id(WorkspaceModel& model) {
  auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives a negative count, which is taken as 0.
  uint64_t nanos = ns < 0 ? 0 : static_cast<uint64_t>(ns);
  uint64_t n = model.description_counter.fetch_add(1);
  char buf[40];
  // Two zero-padded groups of 16 hex digits make 32 characters, which fit the 40-byte buffer with
  // the terminator. Time 255 and counter 1 give "00000000000000ff0000000000000001".
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(nanos),
                static_cast<unsigned long long>(n));
  return buf;
}

// Prepares only: it takes no lifecycle lock and leaves the active workspace alone. It may still
// write, because a folder without a description gets one here.
WsResult<ResolvedWorkspaceConfig> open_folder(Workspace& ws, const std::string& folder) {
  auto guarded = normalize_path(folder);
  if (!guarded) return err(guarded.error());
  auto root = check_root_folder(folder);
  if (!root) return err(root.error());
  const std::string d = path_join(*root, kDescriptionFileName);
  auto chain = reject_symlink_chain(d, false);
  if (!chain) return err(chain.error());
  if (metadata_readable(d)) {
    auto c = read_workspace_config(d);
    if (!c) return c;
    // An existing description is accepted if it lists exactly this folder. One that lists this
    // folder and a second one is refused, since opening it as a single folder would silently bring
    // in the other root.
    if (c->folders.size() != 1 || path_compare_key(c->folders[0].path) != path_compare_key(*root))
      return ws_err("invalidConfig", "该文件夹已有工作区配置，但它描述的是另一组文件夹。请用「打开工作区」打开它。");
    return c;
  }
  ResolvedWorkspaceConfig c;
  c.configPath = d;
  c.id = new_description_id(ws.model);
  c.folders.push_back(ConfigFolder{*root, last_component(*root)});
  // Never replaces: a description that appeared meanwhile is someone
  // else's and is reported instead of overwritten.
  auto written = write_workspace_config(ws.model, d, c.id, c.folders, std::nullopt, WriteMode::MustBeNew);
  if (!written) return err(written.error());
  return c;
}

WsResult<ResolvedWorkspaceConfig> open_config(const std::string& path) { return read_workspace_config(path); }

WsResult<WorkspaceLease> activate_config(Workspace& ws, const std::string& path, uint64_t expected_generation,
                                         const ResolvedWorkspaceConfig& prepared) {
  auto lifecycle = ws.model.lock_workspace_lifecycle();
  if (!lifecycle) return err(lifecycle.error());
  auto current = ws.model.current();
  if (!current) return err(current.error());
  // An expected generation of 0 stands for "no workspace open". If generation 7 is active, a
  // caller that still expects 6, or 0, is refused.
  bool matches = current->has_value() ? (*current)->generation == expected_generation : expected_generation == 0;
  if (!matches) return ws_err("staleWorkspace", "工作区状态已变化，请重新打开或刷新");
  // Read again under the lock and compared with what the caller was shown, so an edit made between
  // preparing and activating is reported instead of installed unseen.
  auto c = read_workspace_config(path);
  if (!c) return err(c.error());
  if (!same_config(*c, prepared)) return ws_err("configChanged", "工作区配置在打开前已变化，请重新打开");
  auto roots = validate_roots(folder_paths(c->folders));
  if (!roots) return err(roots.error());
  return ws.model.install_workspace(c->id, path, std::move(roots.value()));
}

WsResult<ConfigWithLease> add_folder(Workspace& ws, const WorkspaceLease& lease, const std::string& folder) {
  auto lifecycle = ws.model.lock_workspace_lifecycle();
  if (!lifecycle) return err(lifecycle.error());
  auto s = ws.model.check_lease(lease);
  if (!s) return err(s.error());
  auto guarded = normalize_path(folder);
  if (!guarded) return err(guarded.error());
  auto root = check_root_folder(folder);
  if (!root) return err(root.error());
  // The file is the starting point, not the snapshot, so names and settings changed on disk since
  // the last install are carried into the new version.
  auto c = read_workspace_config(s->configPath);
  if (!c) return err(c.error());
  const std::string key = path_compare_key(*root);
  // Checked ahead of validate_roots so that a repeated folder gets its own error code.
  for (const auto& f : c->folders)
    if (path_compare_key(f.path) == key) return ws_err("rootDuplicate", "该文件夹已在工作区中");
  auto paths = folder_paths(c->folders);
  paths.push_back(*root);
  // The whole new set is validated, not just the added folder, and before the write, so a refused
  // combination leaves the file as it was.
  auto roots = validate_roots(paths);
  if (!roots) return err(roots.error());
  std::vector<ConfigFolder> folders = c->folders;
  folders.push_back(ConfigFolder{*root, last_component(*root)});
  auto written = write_workspace_config(ws.model, s->configPath, c->id, folders, c->settings);
  if (!written) return err(written.error());
  // Installed after the write succeeded. The caller must go on with the lease returned here, which
  // belongs to this install.
  auto installed = ws.model.install_workspace(c->id, s->configPath, std::move(roots.value()));
  if (!installed) return err(installed.error());
  return ConfigWithLease{ResolvedWorkspaceConfig{s->configPath, c->id, folders, c->settings}, installed.value()};
}

WsResult<ConfigWithLease> remove_folder(Workspace& ws, const WorkspaceLease& lease, const std::string& path) {
  auto lifecycle = ws.model.lock_workspace_lifecycle();
  if (!lifecycle) return err(lifecycle.error());
  auto s = ws.model.check_lease(lease);
  if (!s) return err(s.error());
  auto guarded = normalize_path(path);
  if (!guarded) return err(guarded.error());
  const std::string k = path_compare_key(path);
  auto c = read_workspace_config(s->configPath);
  if (!c) return err(c.error());

  auto config_dir = parent_path(s->configPath);
  // Stays empty when the description has no parent folder.
  const std::string dir_key = config_dir ? path_compare_key(*config_dir) : std::string();
  // True when the folder being removed is the one that holds the description. With roots "/w/a"
  // and "/w/b" and the description in "/w/a", removing "/w/a" moves it to "/w/b", while removing
  // "/w/b" rewrites it in place. A description kept outside all roots does not move.
  bool moves = false;
  for (const auto& f : c->folders) {
    if (path_compare_key(f.path) == dir_key) {
      moves = path_compare_key(f.path) == k;
      break;
    }
  }
  std::vector<ConfigFolder> rest;
  for (const auto& f : c->folders)
    if (path_compare_key(f.path) != k) rest.push_back(f);
  // Equal sizes mean nothing matched. This comes before the last-root test, so an unknown folder
  // is reported as unknown even when one root is left.
  if (rest.size() == c->folders.size()) return ws_err("outsideWorkspace", "该文件夹不在当前工作区中");
  if (rest.empty()) return ws_err("lastRoot", "不能移除最后一个根，请关闭工作区");
  auto roots = validate_roots(folder_paths(rest));
  if (!roots) return err(roots.error());

  std::string description = s->configPath;
  if (moves) {
    // The first remaining root, in the description's order, becomes the new home.
    const std::string n = path_join(rest.front().path, kDescriptionFileName);
    if (path_compare_key(n) == path_compare_key(s->configPath)) {
      auto written = write_workspace_config(ws.model, description, c->id, rest, c->settings);
      if (!written) return err(written.error());
    } else {
      struct stat st;
      // lstat also notices a dangling link. MustBeNew in the write below covers a file that
      // appears after this look.
      if (::lstat(n.c_str(), &st) == 0) return ws_err("targetExists", "新锚点位置已有工作区配置，拒绝覆盖：" + n);
      auto written = write_workspace_config(ws.model, n, c->id, rest, c->settings, WriteMode::MustBeNew,
                                            "新锚点位置已有工作区配置，拒绝覆盖：{}");
      if (!written) return err(written.error());
      // The old file goes after the new one is written, so a failure between the two leaves an
      // extra description and not none. Failing to delete it is merely logged, because the new
      // file is complete and is the one installed below.
      if (::unlink(s->configPath.c_str()) != 0)
        base::log_line("workspace", "旧锚点配置删除失败（已成为惰性文件）：" + base::os_error_text(errno));
      description = n;
    }
  } else {
    auto written = write_workspace_config(ws.model, description, c->id, rest, c->settings);
    if (!written) return err(written.error());
  }
  auto installed = ws.model.install_workspace(c->id, description, std::move(roots.value()));
  if (!installed) return err(installed.error());
  return ConfigWithLease{ResolvedWorkspaceConfig{description, c->id, rest, c->settings}, installed.value()};
}

// Moves the active workspace to another description file under the same id. The previous file is
// left in place.
WsResult<ConfigWithLease> save_as(Workspace& ws, const WorkspaceLease& lease, const std::string& path, bool overwrite) {
  auto lifecycle = ws.model.lock_workspace_lifecycle();
  if (!lifecycle) return err(lifecycle.error());
  auto s = ws.model.check_lease(lease);
  if (!s) return err(s.error());
  auto t = require_json_config_path(path);
  if (!t) return err(t.error());
  auto chain = reject_symlink_chain(path, false);
  if (!chain) return err(chain.error());
  auto c = read_workspace_config(s->configPath);
  if (!c) return err(c.error());
  // Saving onto the file already in use counts as a plain rewrite and needs no overwrite flag.
  const bool in_use = path_compare_key(path) == path_compare_key(s->configPath);
  const bool exists = metadata_readable(path);
  if (exists && !in_use && !overwrite) return ws_err("targetExists", "目标已存在：" + path);
  // The roots are checked before anything is written, so a failed save
  // leaves no new description behind.
  auto roots = validate_roots(folder_paths(c->folders));
  if (!roots) return err(roots.error());
  // Without permission to overwrite, the write itself insists on a new file, so one created after
  // the existence test above is not replaced.
  WriteMode mode = (in_use || overwrite) ? WriteMode::Replace : WriteMode::MustBeNew;
  auto written = write_workspace_config(ws.model, path, c->id, c->folders, c->settings, mode);
  if (!written) return err(written.error());
  auto installed = ws.model.install_workspace(c->id, path, std::move(roots.value()));
  if (!installed) return err(installed.error());
  return ConfigWithLease{ResolvedWorkspaceConfig{path, c->id, c->folders, c->settings}, installed.value()};
}

WsStatus close_workspace(Workspace& ws, const WorkspaceLease& lease) {
  auto lifecycle = ws.model.lock_workspace_lifecycle();
  if (!lifecycle) return err(lifecycle.error());
  auto s = ws.model.check_lease(lease);
  if (!s) return err(s.error());
  // The watcher stops before the slot is emptied, so it does not run on for a workspace that is
  // gone.
  ws.model.stop_watcher();
  // The value is not used; a failure returns before the slot is cleared.
  auto generation = ws.model.next_workspace_generation();
  if (!generation) return err(generation.error());
  return ws.model.clear_slot();
}

WsResult<std::optional<ConfigWithLease>> current_workspace(Workspace& ws) {
  auto lifecycle = ws.model.lock_workspace_lifecycle();
  if (!lifecycle) return err(lifecycle.error());
  auto slot = ws.model.current();
  if (!slot) return err(slot.error());
  // No open workspace is a normal answer, an empty optional inside a success, not an error.
  if (!slot->has_value()) return std::optional<ConfigWithLease>();
  const WorkspaceSnapshot& s = **slot;
  // The configuration comes fresh from disk while the lease comes from the slot, so edits to the
  // file show up without a new generation. If the file cannot be read the call fails, though the
  // workspace stays active.
  auto c = read_workspace_config(s.configPath);
  if (!c) return err(c.error());
  return std::optional<ConfigWithLease>(
      ConfigWithLease{std::move(c.value()), WorkspaceLease{s.configId, s.generation}});
}

}  // namespace workspace
