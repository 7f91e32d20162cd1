#pragma once
// One JSON type for the whole native side. Ordered objects keep the key order
// of what was read (workspace settings are written back in their own order).
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
