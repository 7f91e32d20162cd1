#pragma once
// Reading workspace records out of JSON values, worded like the JSON reader
// the rest of the bridge uses ("invalid type: integer `5`, expected a
// string", "missing field `id`").
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace workspace {

// "integer `5`", "string \"a\"", "sequence", "map", ...
std::string describe_json_value(const Json& v);
std::string invalid_type_message(const Json& v, std::string_view expected);

struct FieldSpec {
  const char* key;
  bool required;
};

// The fields of a record sent as an object (other keys ignored) or as an
// array of exactly its fields in declaration order. A missing optional field
// gives nullptr.
Result<std::vector<const Json*>> record_fields(const Json& v, std::string_view record,
                                               std::initializer_list<FieldSpec> fields);

Result<std::string> read_string(const Json& v);
Result<bool> read_boolean(const Json& v);
// A non-negative integer that fits 64 bits.
Result<uint64_t> read_unsigned(const Json& v);
// A string or null.
Result<std::optional<std::string>> read_optional_string(const Json& v);

}  // namespace workspace
