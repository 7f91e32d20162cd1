#pragma once
// How the framework routes one command call from a page, shared by every
// backend: plugin commands pass the window's permission table and go to their
// plugin; the program's own commands go to its handler, and only from pages
// of the program's own origin. Unanswered calls get the framework's texts.
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace host {

// The origin of the program's own pages.
inline constexpr const char* kOwnOrigin = "ravlomd://localhost";

std::string command_not_found(std::string_view command);
// The refusal of a plugin command; `command` is the full name as the page
// sent it, "plugin:" prefix included.
std::string command_not_allowed(std::string_view command);

// Limits of one call message from a page: far above any real call (a large
// document, or an image sent as a list of bytes), and low enough that no
// message can exhaust the stack or the memory of the process that reads it.
inline constexpr size_t kCallMessageMaxBytes = 128u << 20;
inline constexpr size_t kCallArgsMaxDepth = 256;

// A call as the page's bridge sends it: {"cmd": name, "args": {...}}.
struct CallMessage {
  std::string command;
  Json payload = Json::object();
};
// Reads a call message within the limits; the refusal is the text the call
// is answered with.
Result<CallMessage> parse_call_message(std::string_view text);

void route_call(App& app, const std::vector<Plugin>& plugins, const InvokeHandler& handler, Invocation& inv);

}  // namespace host
