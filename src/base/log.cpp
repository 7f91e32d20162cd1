/*
 * Builds each line completely, newline included, and passes it to standard error in a single write
 * followed by a flush.
 */
#include "base/log.h"

#include <cstdio>
#include <string>

#include "base/json.h"

namespace base {

void log_line(std::string_view tag, std::string_view text) {
  std::string line;
  line.reserve(tag.size() + text.size() + 4);
  line += '[';
  line += tag;
  line += "] ";
  line += text;
  log_untagged_line(line);
}

void log_untagged_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string format_id_list(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ", ";
    // The replace handler turns invalid UTF-8 into U+FFFD; the default handler would throw, and
    // logging an odd id would fail.
    out += Json(ids[i]).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  out += "]";
  return out;
}

}  // namespace base
