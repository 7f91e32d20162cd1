#pragma once
// Which plugin and built-in commands a page may call. Editor windows ("main"
// and every "w-" window) showing the program's own content get a fixed set
// of commands; any other window and any other content get none. The table
// says which commands may be called, never on which paths: the file-system
// commands check their paths against the run-time scope themselves.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "host/call_route.h"
#include "host/host.h"

namespace permissions {

// The origin under which the program serves its own pages.
inline constexpr std::string_view kOwnOrigin = host::kOwnOrigin;

// The framework's internal command by which a page fetches data sent to it
// over a channel (the updater's download progress, for one).
inline constexpr std::string_view kChannelFetchPlugin = "__channel__";
inline constexpr std::string_view kChannelFetchCommand = "fetch";

// The answer to a refused call; `command` is the full name as the page sent
// it, "plugin:" prefix included.
using host::command_not_allowed;

// One permission to call one command.
struct CommandGrant {
  // Local: only the program's own content; a remote grant would carry the
  // address pattern it admits. This program grants nothing remote.
  enum class Context { Local };
  Context context = Context::Local;
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  std::optional<std::string> scope;
};

// A permission of a catalogue: the commands it allows itself and the
// permissions it is made of (a set such as a catalogue's "default").
struct PermissionDef {
  std::string_view id;  // "<catalogue>:<identifier>", e.g. "core:window:allow-set-title"
  std::vector<std::string_view> commands;
  std::vector<std::string_view> members;
};

// The permissions the program's catalogues define that the grant uses.
const std::vector<PermissionDef>& permission_definitions();
// The permissions granted to editor windows, in grant order.
const std::vector<std::string_view>& granted_permissions();
// Every command each plugin or built-in module defines, granted or not,
// by plugin name ("window", "fs", ...).
const std::map<std::string, std::vector<std::string>>& command_catalogue();

// Full command name -> the grants that allow it, ordered by name. Built once
// from the granted permissions; duplicates are kept (one grant per
// permission that allows a command).
using GrantTable = std::map<std::string, std::vector<CommandGrant>>;
const GrantTable& grant_table();

// Whole-label wildcard match, case-sensitive; "*" matches any run, the
// empty run included.
bool match_pattern(std::string_view pattern, std::string_view label);

// Admits or refuses one call by its full name, from a window label and the
// calling page's origin. Names without the "plugin:" prefix are the
// program's own commands and pass untouched.
Status<> check_call(std::string_view command, std::string_view window_label, std::string_view origin);

// The check the framework runs on every plugin command call.
class GrantCheck : public host::PermissionCheck {
 public:
  bool allowed(const std::string& window_label, const std::string& origin, const std::string& plugin,
               const std::string& command) const override;
};

std::shared_ptr<const host::PermissionCheck> make_permission_check();

}  // namespace permissions
