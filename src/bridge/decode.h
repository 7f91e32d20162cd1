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

#include "base/json.h"
#include "base/result.h"
#include "host/host.h"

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

// Reads a record given as an object, or (when the record has an array form)
// as an array of its fields in declaration order: see read_record below.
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

// How the reader names a value it did not expect: "integer `5`",
// "string \"x\"", "null", "sequence", "map"...
std::string unexpected(const Json& v);
// "invalid value: <unexpected>, expected <expected>".
std::string invalid_value(const Json& v, std::string_view expected);

// One field of a record: its key and how its value is stored into the record.
// `read` gets nullptr when the key is missing.
template <class R>
struct Field {
  std::string_view key;
  std::function<Status<>(R&, const Json*)> read;
};
// A required field: a missing key is "missing field `<key>`".
template <class R, class V>
Field<R> field(std::string_view key, V R::*member, Reader<V> reader);
// An optional field: a missing key or null is none.
template <class R, class V>
Field<R> opt_field(std::string_view key, std::optional<V> R::*member, Reader<V> reader);

// Reads a record named `name` ("SearchOpts") from an object: known keys in
// the order the object holds them, unknown keys ignored, then missing fields
// in declaration order. With `array_form` an array of the fields in
// declaration order is accepted too; too few elements give "invalid length
// <n>, expected struct <Name> with <count> elements", too many "invalid
// length <n>, expected fewer elements in array".
template <class R>
Result<R> read_record(const Json& v, std::string_view name, const std::vector<Field<R>>& fields, bool array_form);

// Reads an enumeration of unit variants: the variant's name as a string, or
// an object whose single key is the name (its value null). Answers the
// index of the variant in `variants`.
Result<size_t> read_unit_variant(const Json& v, const std::vector<std::string>& variants);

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

template <class R, class V>
Field<R> field(std::string_view key, V R::*member, Reader<V> reader) {
  return Field<R>{key, [key, member, reader](R& record, const Json* v) -> Status<> {
                    if (v == nullptr) return err(missing_field(key));
                    auto r = reader(*v);
                    if (!r) return err(r.error());
                    record.*member = std::move(r.value());
                    return ok();
                  }};
}

template <class R, class V>
Field<R> opt_field(std::string_view key, std::optional<V> R::*member, Reader<V> reader) {
  return Field<R>{key, [member, reader](R& record, const Json* v) -> Status<> {
                    if (v == nullptr || v->is_null()) {
                      record.*member = std::nullopt;
                      return ok();
                    }
                    auto r = reader(*v);
                    if (!r) return err(r.error());
                    record.*member = std::move(r.value());
                    return ok();
                  }};
}

template <class R>
Result<R> read_record(const Json& v, std::string_view name, const std::vector<Field<R>>& fields, bool array_form) {
  R record{};
  if (v.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (auto it = v.begin(); it != v.end(); ++it) {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (seen[i] || fields[i].key != it.key()) continue;
        seen[i] = true;
        if (auto r = fields[i].read(record, &it.value()); !r) return err(r.error());
        break;
      }
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      if (seen[i]) continue;
      if (auto r = fields[i].read(record, nullptr); !r) return err(r.error());
    }
    return record;
  }
  if (array_form && v.is_array()) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i >= v.size()) return err(invalid_length(i, struct_array_expectation(name, fields.size())));
      if (auto r = fields[i].read(record, &v[i]); !r) return err(r.error());
    }
    if (v.size() > fields.size()) return err(invalid_length(v.size(), "fewer elements in array"));
    return record;
  }
  return err(invalid_type(v, struct_expectation(name)));
}

}  // namespace bridge
