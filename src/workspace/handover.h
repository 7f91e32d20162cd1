#pragma once
// Handing local files to the system and to the page's own web view: showing
// a file selected in the file manager, opening it with the program the
// system associates with it, and allowing one workspace file on the asset
// scheme. The first two refuse anything that could start a program: the
// executable suffixes below (read without trailing blanks and dots), and
// any file with an execute bit; opening also refuses scripts and every file
// whose content type, read from its name and its first bytes, is not a
// document, a picture, a sound or a video.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "host/host.h"
#include "workspace/model.h"

namespace workspace {

class Workspace;

// "拒绝把可执行文件交给系统启动: {path}（后缀 {suffix}）" for a last component
// that ends in an executable suffix (letter case ignored, trailing blanks
// and dots dropped), else none.
std::optional<std::string> refuse_executable_extension(std::string_view path);

// The commands; failures are plain messages.
Status<> reveal_in_folder(host::App& app, const std::string& path);
Status<> open_local_path(host::App& app, const std::string& path);
// Failures are workspace error texts, except the framework's own refusal.
Status<> add_asset_file_scope(host::App& app, Workspace& ws, const WorkspaceLease& lease, const std::string& path);

}  // namespace workspace
