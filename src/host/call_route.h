#pragma once
// How the framework routes one command call from a page, shared by every
// backend: plugin commands pass the window's permission table and go to their
// plugin; the program's own commands go to its handler, and only from pages
// of the program's own origin. Unanswered calls get the framework's texts.
#include <vector>

#include "host/host.h"

namespace host {

// The origin of the program's own pages.
inline constexpr const char* kOwnOrigin = "ravlomd://localhost";

std::string command_not_found(const std::string& command);
std::string command_not_allowed(const std::string& command);

void route_call(App& app, const std::vector<Plugin>& plugins, const InvokeHandler& handler, Invocation& inv);

}  // namespace host
