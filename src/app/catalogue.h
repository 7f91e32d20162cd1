#pragma once
// The one table of the program's own commands: name, how it runs, and the
// function that serves it. A name that is not in the table is answered by
// the framework with "Command <name> not found".
#include <vector>

#include "bridge/dispatcher.h"

namespace bridge {

// Every command of the catalogue, each name once.
std::vector<CommandSpec> command_catalogue();

// The dispatcher over the whole catalogue, installed as the application's
// command handler.
bool invoke_dispatcher(host::App& app, host::Invocation& call);

}  // namespace bridge
