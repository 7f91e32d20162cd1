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

void route_call(App& app, const std::vector<Plugin>& plugins, const InvokeHandler& handler, Invocation& inv);

}  // namespace host
