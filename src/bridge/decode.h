#pragma once
// Argument decoding for native commands. Each command decodes its arguments by
// key, in its own order; the first failure is answered as
// "invalid args `<key>` for command `<command>`: <reader message>" and the
// command's body does not run. Reader messages follow the JSON reader's
// wording ("invalid type: integer `5`, expected a string", "missing field
// `wholeWord`", "invalid length 2, expected struct SearchOpts with 3 elements").
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "json.h"
#include "result.h"

namespace bridge {

// A reader turns one JSON value into a typed value or the reader's message.
template <class T>
using Reader = std::function<Result<T>(const Json&)>;

// Readers of the basic types.
Result<std::string> read_text(const Json& v);
Result<bool> read_bool(const Json& v);
Result<uint64_t> read_u64(const Json& v);
Result<std::vector<std::string>> read_text_list(const Json& v);

// Reads a list of records with the element reader.
template <class T>
Result<std::vector<T>> read_list(const Json& v, const Reader<T>& element);

// Reads a record given as an object, or (when array_fields > 0) as an array
// of its fields in declaration order. `fields` names the fields in that
// order; `build` receives one value per field (null for a missing optional
// one) and reports missing required fields itself through `missing_field`.
std::string missing_field(std::string_view field);
std::string invalid_type(const Json& v, std::string_view expected);
std::string invalid_length(size_t n, std::string_view expected);
std::string unknown_variant(std::string_view got, const std::vector<std::string>& expected);
// "struct <Name>" and "struct <Name> with <n> elements".
std::string struct_expectation(std::string_view name);
std::string struct_array_expectation(std::string_view name, size_t fields);

// Gets the value of `key` for decoding: the raw-bytes and missing-key
// messages of the dispatcher when it is absent (nullptr for optional keys).
Result<const Json*> arg_value(const host::Invocation& call, std::string_view key, bool optional);

// Decodes one argument with a reader, wrapping a failure as the dispatcher's
// "invalid args" message.
template <class T>
Result<T> arg(const host::Invocation& call, std::string_view key, const Reader<T>& reader);
// An optional argument: absent or null is none.
template <class T>
Result<std::optional<T>> opt_arg(const host::Invocation& call, std::string_view key, const Reader<T>& reader);

Result<std::string> text_arg(const host::Invocation& call, std::string_view key);
Result<std::optional<std::string>> opt_text_arg(const host::Invocation& call, std::string_view key);
Result<bool> bool_arg(const host::Invocation& call, std::string_view key);
Result<uint64_t> u64_arg(const host::Invocation& call, std::string_view key);
Result<std::vector<std::string>> text_list_arg(const host::Invocation& call, std::string_view key);

std::string wrap_invalid_args(std::string_view key, std::string_view command, std::string_view message);

// ---- templates ----

template <class T>
Result<std::vector<T>> read_list(const Json& v, const Reader<T>& element) {
  if (!v.is_array()) return err(invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    auto r = element(item);
    if (!r) return err(r.error());
    out.push_back(std::move(r.value()));
  }
  return out;
}

template <class T>
Result<T> arg(const host::Invocation& call, std::string_view key, const Reader<T>& reader) {
  auto value = arg_value(call, key, false);
  if (!value) return err(value.error());
  auto r = reader(*value.value());
  if (!r) return err(wrap_invalid_args(key, call.command, r.error()));
  return std::move(r.value());
}

template <class T>
Result<std::optional<T>> opt_arg(const host::Invocation& call, std::string_view key, const Reader<T>& reader) {
  auto value = arg_value(call, key, true);
  if (!value) return err(value.error());
  const Json* v = value.value();
  if (v == nullptr || v->is_null()) return std::optional<T>();
  auto r = reader(*v);
  if (!r) return err(wrap_invalid_args(key, call.command, r.error()));
  return std::optional<T>(std::move(r.value()));
}

}  // namespace bridge
