#pragma once
// Rules for a single entry name (a new or renamed entry, a root's display
// name in a description).
#include <string_view>

#include "workspace/model.h"

namespace workspace {

// Nothing, or nameInvalid with the first rule the name breaks.
WsStatus validate_entry_name(std::string_view name);

// The message pattern with its first "{}" replaced by the value.
std::string fill(std::string_view pattern, std::string_view value);

}  // namespace workspace
