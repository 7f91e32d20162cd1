#include "workspace/handover.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <exception>
#include <thread>

#include "access/path_guard.h"
#include "base/utf8.h"
#include "host/file_assets.h"
#include "workspace/identity.h"
#include "workspace/names.h"
#include "workspace/workspace.h"

namespace workspace {

namespace {

// Suffixes a file manager or the system would run rather than show: the
// Windows table first (kept for files that travel between systems), then
// what Linux desktops start.
constexpr std::array<std::string_view, 30> kExecutableSuffixes = {
    ".exe", ".com", ".bat",  ".cmd", ".msi",       ".msp", ".msix",    ".scr", ".cpl", ".dll",
    ".drv", ".hta", ".lnk",  ".url", ".wsh",       ".ws",  ".wsf",     ".vbs", ".vbe", ".js",
    ".jse", ".ps1", ".psm1", ".msh", ".appref-ms", ".mmc", ".desktop", ".sh",  ".run", ".appimage",
};

// What the page may show through the asset scheme.
constexpr std::array<std::string_view, 23> kPreviewableExtensions = {
    "md",  "markdown", "png", "jpg", "jpeg", "gif", "webp", "svg", "avif", "bmp",  "ico",  "mp4",
    "m4v", "webm",     "ogv", "mov", "mp3",  "wav", "ogg",  "m4a", "aac",  "flac", "opus",
};

// The checks both hand-overs make before the system sees the path: the
// guard, the executable suffixes, existence, and the execute bits.
Result<struct stat> check_hand_over(const std::string& path) {
  auto guarded = path_guard::guard_grant_path(path);
  if (!guarded) return err(guarded.error());
  if (auto refused = refuse_executable_extension(path)) return err(*refused);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return err("文件不存在: " + path);
  // Whatever carries an execute bit may be started by the program that
  // receives it, whatever its name.
  if (S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
    return err("拒绝把可执行文件交给系统启动: " + path + "（可执行权限）");
  return st;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::string lower_extension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// Opens the granted file afresh: its folder beneath the workspace root, the
// file itself without following a link or entering another mount.
host::AssetOpener opener_for(ResolvedPath resolved) {
  return [resolved]() -> Result<host::OwnedFd, int> {
    auto place = place_of(resolved);
    if (!place) return Err<int>{ENOENT};
    int fd = ::openat(place->dir.get(), place->name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Err<int>{errno};
    host::OwnedFd file(fd);
    uint64_t mount = mount_id_of(fd);
    if (mount != 0 && place->dir_mount != 0 && mount != place->dir_mount) return Err<int>{EXDEV};
    return file;
  };
}

}  // namespace

std::optional<std::string> refuse_executable_extension(std::string_view path) {
  std::string name = last_component(path);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::string lower = base::unicode_lower(name);
  for (auto suffix : kExecutableSuffixes)
    if (lower.ends_with(suffix))
      return "拒绝把可执行文件交给系统启动: " + std::string(path) + "（后缀 " + std::string(suffix) + "）";
  return std::nullopt;
}

Status<> reveal_in_folder(host::App& app, const std::string& path) {
  auto checked = check_hand_over(path);
  if (!checked) return err(checked.error());
  // The file manager may take a moment to answer over the bus; the call
  // runs on its own thread and this one waits for it.
  Status<> shown = err("定位这一篇的那根线程崩了：命令没有交出去");
  try {
    std::thread worker([&] {
      try {
        shown = app.desktop().reveal_in_file_manager(path);
      } catch (const std::exception&) {
        shown = err("定位这一篇的那根线程崩了：命令没有交出去");
      }
    });
    worker.join();
  } catch (const std::system_error& e) {
    return err(std::string("起不来定位线程，这条定位请求交不出去: ") + e.what());
  }
  if (!shown) return err("文件管理器没能打开这一扇: " + shown.error());
  return ok();
}

Status<> open_local_path(host::App& app, const std::string& path) {
  auto checked = check_hand_over(path);
  if (!checked) return err(checked.error());
  const std::string text = base::lossy_utf8(path);
  if (text.find('"') != std::string::npos) return err("路径里含引号，不能原样交给文件管理器: " + text);
  for (size_t i = 0; i < text.size();)
    if (is_control(base::next_code_point(text, i))) return err("路径里含控制字符，不能原样交给文件管理器: " + text);
  if (auto opened = app.desktop().open_with_default(path); !opened)
    return err("启动 系统默认程序 失败: " + opened.error());
  return ok();
}

Status<> add_asset_file_scope(host::App& app, Workspace& ws, const WorkspaceLease& lease, const std::string& path) {
  auto snapshot = ws.model.check_lease(lease);
  if (!snapshot) return err(snapshot.error().text());
  auto guarded = normalize_path(path);
  if (!guarded) return err(guarded.error().text());
  auto resolved = resolve_workspace_path(*guarded, snapshot->roots, false, false);
  if (!resolved) return err(resolved.error().text());
  bool readable = false;
  if (auto place = place_of(*resolved)) {
    auto st = stat_entry(place->dir.get(), place->name, place->dir_mount);
    readable = st && st->regular && st->kind == EntryKind::File;
  }
  if (!readable) return err(workspace_error("invalidPath", fill("素材不是可读取的文件：{}", resolved->path)));
  const std::string ext = lower_extension(last_component(resolved->path));
  bool previewable = false;
  for (auto e : kPreviewableExtensions) previewable = previewable || e == ext;
  if (!previewable) return err(workspace_error("unsupportedFile", fill("不支持预览的文件：{}", resolved->path)));
  // Allowed under the real path and under the spelling the page asked with,
  // which is what its asset address carries.
  app.asset_scope().allow_file(resolved->path, opener_for(*resolved));
  if (*guarded != resolved->path) app.asset_scope().allow_file(*guarded, opener_for(*resolved));
  return ok();
}

}  // namespace workspace
