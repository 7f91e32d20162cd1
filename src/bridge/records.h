#pragma once
// Argument records shared by several commands: the search options and the
// sort key of tree scans and search results.
#include "bridge/decode.h"

namespace bridge {

struct SearchOpts {
  bool caseSensitive = false;
  bool regex = false;
  bool wholeWord = false;
  bool operator==(const SearchOpts&) const = default;
};

enum class SortKey { Name, Modified };

// {caseSensitive, regex, wholeWord}, all required, or an array of the three.
Result<SearchOpts> read_search_opts(const Json& v);
// "name" or "modified", or an object whose single key is one of them.
Result<SortKey> read_sort_key(const Json& v);

}  // namespace bridge
