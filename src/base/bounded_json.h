#pragma once
// Reading JSON text that comes from outside (a page's call, a file) within
// limits: a size and a nesting depth, refused beyond them before anything
// deep or large is built, and objects built in time linear in their number
// of keys (the ordered object type alone searches its keys on every
// insertion). A value read this way is shallow enough to be copied,
// compared and written by the recursive routines of the JSON library.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace base {

struct JsonLimits {
  size_t max_bytes = 0;
  size_t max_depth = 256;
};

// What the reader sees while it parses, for callers that need more than the
// value (a key given twice, which the value keeps only once). Value is a
// scalar; a closed object or array is its ObjectEnd or ArrayEnd.
enum class JsonEvent { ObjectStart, ObjectEnd, ArrayStart, ArrayEnd, Key, Value };
// `key` is the key's text for Key events and empty otherwise.
using JsonObserver = std::function<void(JsonEvent event, std::string_view key)>;

struct JsonParseError {
  enum class Kind { TooLarge, TooDeep, Syntax };
  Kind kind = Kind::Syntax;
  // "text of 70000000 bytes is larger than the limit of 67108864 bytes",
  // "nesting deeper than 256 levels", or the reader's parse error.
  std::string message;
};

// The value of `text`, which must be one JSON value and nothing else. A key
// given twice in one object keeps its first place and its last value.
Result<Json, JsonParseError> parse_json_bounded(std::string_view text, const JsonLimits& limits,
                                                const JsonObserver& observer = {});

}  // namespace base
