#include "workspace/walk_exclusion.h"

#include "access/path_guard.h"

namespace workspace {

bool left_out_of_walks(std::string_view path) { return path_guard::sensitive_location_of(path).has_value(); }

}  // namespace workspace
