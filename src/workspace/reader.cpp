/*
 * Adapts the bridge's JSON decoding and its error wording to workspace records. Records are first
 * split into one pointer per declared field, and the single-value readers can then turn those into
 * typed values.
 */
#include "workspace/reader.h"

#include "bridge/decode.h"

namespace workspace {

std::string describe_json_value(const Json& v) { return bridge::unexpected(v); }

std::string invalid_type_message(const Json& v, std::string_view expected) { return bridge::invalid_type(v, expected); }

Result<std::vector<const Json*>> record_fields(const Json& v, std::string_view record,
                                               std::initializer_list<FieldSpec> fields) {
  // The pointers refer into `v`, which must outlive them.
  std::vector<const Json*> out;
  if (v.is_object()) {
    for (const auto& f : fields) {
      auto it = v.find(f.key);
      if (it == v.end()) {
        if (f.required) return err(bridge::missing_field(f.key));
        // The placeholder keeps later fields at their declared positions.
        out.push_back(nullptr);
      } else {
        out.push_back(&*it);
      }
    }
    return out;
  }
  if (v.is_array()) {
    // An array must supply optional fields as well, since position alone tells which field a value
    // belongs to.
    if (v.size() != fields.size())
      return err(bridge::invalid_length(v.size(), bridge::struct_array_expectation(record, fields.size())));
    for (const auto& item : v) out.push_back(&item);
    return out;
  }
  return err(bridge::invalid_type(v, bridge::struct_expectation(record)));
}

Result<std::string> read_string(const Json& v) { return bridge::read_text(v); }

Result<bool> read_boolean(const Json& v) { return bridge::read_bool(v); }

Result<uint64_t> read_unsigned(const Json& v) { return bridge::read_u64(v); }

Result<std::optional<std::string>> read_optional_string(const Json& v) {
  // Null is a successful read of no value; other non-strings fail.
  if (v.is_null()) return std::optional<std::string>();
  auto s = bridge::read_text(v);
  if (!s) return err(s.error());
  return std::optional<std::string>(std::move(s.value()));
}

}  // namespace workspace
