#include "workspace/handover.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <exception>
#include <thread>

#include "access/path_guard.h"
#include "base/descriptors.h"
#include "base/os_error.h"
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

// How much of a file's start its content type is read from, as the
// system reads it.
constexpr size_t kHeadBytes = 4096;

// Blanks and dots at the end of a name hide its suffix from a test that
// reads the name as written ("run.sh ", "x.desktop."), and some file
// layers drop them: every name test reads the name without them.
std::string name_for_tests(std::string_view name) {
  static constexpr std::string_view kTrailing[] = {" ",      "\t",     ".",      "\u00a0", "\u2000", "\u2001",
                                                   "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
                                                   "\u2008", "\u2009", "\u200a", "\u200b", "\u3000", "\ufeff"};
  for (bool cut = true; cut && !name.empty();) {
    cut = false;
    for (auto t : kTrailing) {
      if (name.ends_with(t)) {
        name.remove_suffix(t.size());
        cut = true;
      }
    }
  }
  return std::string(name);
}

std::string executable_refusal(const std::string& path, const std::string& why) {
  return "拒绝把可执行文件交给系统启动: " + path + "（" + why + "）";
}

// The checks both hand-overs make before the system sees the path: the
// guard, the executable suffixes, existence, a plain file or a folder, and
// the execute bits. Opening with the system's program goes by what the
// file is as well: a script's "#!" start, and its content type, which must
// be a document, a picture, a sound or a video.
Status<> check_hand_over(host::App& app, const std::string& path, bool opening) {
  auto guarded = path_guard::guard_grant_path(path);
  if (!guarded) return err(guarded.error());
  if (auto refused = refuse_executable_extension(path)) return err(*refused);
  // Opened, not merely looked at: what is read below is what was checked.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (e == ENOENT || e == ENOTDIR || e == ELOOP) return err("文件不存在: " + path);
    return err("读不了这个文件，不能交给系统: " + path + "（" + base::os_error_text(e) + "）");
  }
  base::UniqueFd file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return err("文件不存在: " + path);
  if (S_ISDIR(st.st_mode)) return ok();
  if (!S_ISREG(st.st_mode)) return err("拒绝把不是普通文件的东西交给系统: " + path);
  // Whatever carries an execute bit may be started by the program that
  // receives it, whatever its name.
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return err(executable_refusal(path, "可执行权限"));
  if (!opening) return ok();

  std::string head(kHeadBytes, '\0');
  ssize_t n = ::pread(fd, head.data(), head.size(), 0);
  head.resize(n < 0 ? 0 : static_cast<size_t>(n));
  if (head.rfind("#!", 0) == 0) return err(executable_refusal(path, "脚本"));
  const host::ContentKind kind = app.desktop().content_kind(name_for_tests(last_component(path)), head);
  switch (kind.family) {
    case host::ContentFamily::Document:
    case host::ContentFamily::Image:
    case host::ContentFamily::Audio:
    case host::ContentFamily::Video: return ok();
    case host::ContentFamily::Program: return err(executable_refusal(path, "类型 " + kind.type));
    case host::ContentFamily::Archive:
      return err("拒绝把安装包或压缩包交给系统打开: " + path + "（类型 " + kind.type + "）");
    case host::ContentFamily::Other: break;
  }
  return err("拒绝把不是文档、图片、音频或视频的文件交给系统打开: " + path + "（类型 " + kind.type + "）");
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
  const std::string lower = base::unicode_lower(name_for_tests(name));
  for (auto suffix : kExecutableSuffixes)
    if (lower.ends_with(suffix))
      return "拒绝把可执行文件交给系统启动: " + std::string(path) + "（后缀 " + std::string(suffix) + "）";
  return std::nullopt;
}

Status<> reveal_in_folder(host::App& app, const std::string& path) {
  auto checked = check_hand_over(app, path, false);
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
  auto checked = check_hand_over(app, path, true);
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
