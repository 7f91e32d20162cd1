/*
 * Builds two argument readers from tables of names passed to the generic record and variant
 * readers.
 */
#include "bridge/records.h"

namespace bridge {

Result<SearchOpts> read_search_opts(const Json& v) {
  // Row order is the array form's order: [true, false, true] sets caseSensitive and wholeWord.
  static const std::vector<Field<SearchOpts>> fields = {
      field<SearchOpts, bool>("caseSensitive", &SearchOpts::caseSensitive, read_bool),
      field<SearchOpts, bool>("regex", &SearchOpts::regex, read_bool),
      field<SearchOpts, bool>("wholeWord", &SearchOpts::wholeWord, read_bool),
  };
  return read_record<SearchOpts>(v, "SearchOpts", fields, true);
}

Result<SortKey> read_sort_key(const Json& v) {
  static const std::vector<std::string> variants = {"name", "modified"};
  auto index = read_unit_variant(v, variants);
  if (!index) return err(index.error());
  // Index 0 is "name", so reordering variants would swap the keys.
  return index.value() == 0 ? SortKey::Name : SortKey::Modified;
}

}  // namespace bridge
