#pragma once
// The page's commands that change workspace entries (create, rename,
// delete, copy, move with its settlement and compensation, import) and hand
// files to the system (reveal, open, the asset grant). Each decodes its
// arguments by key in the catalogue's order, then works on the program's
// Workspace.
#include <vector>

#include "bridge/dispatcher.h"

namespace workspace {

std::vector<bridge::CommandSpec> entry_commands();

}  // namespace workspace
