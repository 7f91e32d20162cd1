#pragma once
// The native side's log: one line at a time on the standard error stream,
// each written whole so that lines from several threads never interleave.
// Every module logs under its own tag.
#include <string>
#include <string_view>
#include <vector>

namespace base {

// "[<tag>] <text>", e.g. log_line("bridge", "命令 x 结束时没有答复").
void log_line(std::string_view tag, std::string_view text);
// ["a", "b"]: how a list of ids appears in a log line or a message. Each id
// is quoted like a JSON string, so one with a quote or a line break stays on
// one unambiguous line.
std::string format_id_list(const std::vector<std::string>& ids);
// A line without a tag, for the process's own failure reports at start-up.
void log_untagged_line(std::string_view text);

}  // namespace base
