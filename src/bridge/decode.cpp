/*
 * Reads typed arguments out of a call's JSON payload and words the errors when they don't fit.
 * arg_value finds the raw value for a key, the read_ functions check its JSON type and convert it,
 * and the _arg functions join a key with the matching reader. Failures are returned as text put
 * together from the small message builders at the top, which describe what was found and what was
 * expected.
 */
#include "bridge/decode.h"

#include <charconv>
#include <cstdio>

namespace bridge {

namespace {

// A string as the reader quotes it: double quotes, backslash escapes for the
// quote, the backslash and the usual control characters, \u{..} for the rest.
std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  // Works byte by byte: bytes from 0x80 up pass through unchanged, so multi-byte UTF-8 characters
  // stay whole.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// A float in plain decimal notation that always shows a decimal point
// ("1.0", "0.0001", "100000000000000000000.0").
std::string plain_float(double d) {
  // Fixed notation can be long: the largest double has 309 digits before the point, and the
  // smallest ones need more than 300 after it.
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  std::string s(buf, res.ec == std::errc() ? res.ptr : buf);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

std::string one_of(const std::vector<std::string>& names) {
  std::string out;
  // One name reads "`a`", two read "`a` or `b`", and three read "one of `a`, `b`, `c`".
  if (names.size() == 1) return "`" + names[0] + "`";
  if (names.size() == 2) return "`" + names[0] + "` or `" + names[1] + "`";
  out = "one of ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += "`" + names[i] + "`";
  }
  return out;
}

}  // namespace

// Scalars are shown with their value, while arrays and objects are named only by kind, so a large
// argument does not fill the message.
std::string unexpected(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + plain_float(v.get<double>()) + "`";
    case Json::value_t::string: return "string " + debug_quoted(v.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
  }
  return "null";
}

// For a value of the wrong JSON kind: the number 3 where text is wanted gives "invalid type:
// integer `3`, expected a string".
std::string invalid_type(const Json& v, std::string_view expected) {
  return "invalid type: " + unexpected(v) + ", expected " + std::string(expected);
}

// For a value of an acceptable kind whose content does not fit, such as -1 for an unsigned number.
std::string invalid_value(const Json& v, std::string_view expected) {
  return "invalid value: " + unexpected(v) + ", expected " + std::string(expected);
}

std::string invalid_length(size_t n, std::string_view expected) {
  return "invalid length " + std::to_string(n) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view field) { return "missing field `" + std::string(field) + "`"; }

std::string unknown_variant(std::string_view got, const std::vector<std::string>& expected) {
  std::string head = "unknown variant `" + std::string(got) + "`, ";
  // Handled here because one_of would end in a bare "one of " for an empty list.
  if (expected.empty()) return head + "there are no variants";
  return head + "expected " + one_of(expected);
}

std::string struct_expectation(std::string_view name) { return "struct " + std::string(name); }

std::string struct_array_expectation(std::string_view name, size_t fields) {
  return "struct " + std::string(name) + " with " + std::to_string(fields) + (fields == 1 ? " element" : " elements");
}

std::string wrap_invalid_args(std::string_view key, std::string_view command, std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(message);
}

Result<std::string> read_text(const Json& v) {
  if (!v.is_string()) return err(invalid_type(v, "a string"));
  return v.get<std::string>();
}

Result<bool> read_bool(const Json& v) {
  if (!v.is_boolean()) return err(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

Result<uint64_t> read_u64(const Json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  // A Json built from a signed integer keeps the signed type even when it is not negative, so 5 is
  // accepted in either form. A float such as 5.0 is refused as a wrong type.
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i >= 0) return static_cast<uint64_t>(i);
    return err(invalid_value(v, "u64"));
  }
  return err(invalid_type(v, "u64"));
}

Result<std::vector<std::string>> read_text_list(const Json& v) { return read_list<std::string>(v, read_text); }

// Accepts a variant as "name" or as {"name": null} and returns its position in variants, so the
// order of that list matters to the caller.
Result<size_t> read_unit_variant(const Json& v, const std::vector<std::string>& variants) {
  auto find = [&](const std::string& name) -> Result<size_t> {
    for (size_t i = 0; i < variants.size(); ++i)
      if (variants[i] == name) return i;
    return err(unknown_variant(name, variants));
  };
  if (v.is_string()) return find(v.get<std::string>());
  if (v.is_object()) {
    // An empty object or one with several keys does not say which variant is meant.
    if (v.size() != 1) return err(invalid_value(v, "map with a single key"));
    auto it = v.begin();
    auto index = find(it.key());
    // The name is checked before its content, so an unknown variant is reported as such even when
    // its value is not null.
    if (!index) return index;
    if (!it.value().is_null()) return err(invalid_type(it.value(), "unit"));
    return index;
  }
  return err(invalid_type(v, "string or map"));
}

// Returns a pointer into the call's payload, valid only while that payload lives unchanged. A null
// pointer means an optional key is absent; a key present with JSON null gives a pointer to that
// null value, and the caller can tell the two apart.
Result<const Json*> arg_value(const host::Invocation& call, std::string_view key, bool optional) {
  // A bytes payload has no keys, so an optional argument counts as absent and a required one fails
  // with its own message.
  if (call.bytes_payload) {
    if (optional) return static_cast<const Json*>(nullptr);
    return err(wrap_invalid_args(key, call.command,
                                 "command " + call.command + " expected a value for key " + std::string(key) +
                                     " but the IPC call used a bytes payload"));
  }
  // A payload that is not an object is treated like one without the key.
  if (call.payload.is_object()) {
    auto it = call.payload.find(std::string(key));
    if (it != call.payload.end()) return &*it;
  }
  if (optional) return static_cast<const Json*>(nullptr);
  // For key "path" and command "open" the text is "invalid args `path` for command `open`: command
  // open missing required key path".
  return err(
      wrap_invalid_args(key, call.command, "command " + call.command + " missing required key " + std::string(key)));
}

Result<std::string> text_arg(const host::Invocation& call, std::string_view key) {
  return arg<std::string>(call, key, read_text);
}

Result<std::optional<std::string>> opt_text_arg(const host::Invocation& call, std::string_view key) {
  return opt_arg<std::string>(call, key, read_text);
}

Result<bool> bool_arg(const host::Invocation& call, std::string_view key) { return arg<bool>(call, key, read_bool); }

Result<uint64_t> u64_arg(const host::Invocation& call, std::string_view key) {
  return arg<uint64_t>(call, key, read_u64);
}

Result<std::vector<std::string>> text_list_arg(const host::Invocation& call, std::string_view key) {
  return arg<std::vector<std::string>>(call, key, read_text_list);
}

}  // namespace bridge
