#pragma once
// A built-in plugin whose commands are rows of a table, served by the same
// dispatcher as the program's own commands: exact names, exactly-once
// answers, and the three ways of running.
#include <string>
#include <vector>

#include "bridge/dispatcher.h"
#include "host/host.h"

namespace plugins {

host::Plugin make_table_plugin(std::string name, std::vector<bridge::CommandSpec> commands,
                               std::string page_script = {});

// The window a plugin command acts on: the calling window. A `label`
// argument, when sent, must name that same window; a page never steers
// another window through the plugins.
Result<host::Window*> calling_window(host::App& app, const host::Invocation& call);

}  // namespace plugins
