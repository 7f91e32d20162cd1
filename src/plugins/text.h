#pragma once
// Text checks for what the plugins hand to pages: every JSON string must be
// UTF-8, while Linux file names and file contents are only bytes.
#include <string>
#include <string_view>

namespace plugins {

bool is_valid_utf8(std::string_view s);
// Each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view s);
// True when the text holds U+0000 or another C0 control character.
bool has_control_char(std::string_view s);

}  // namespace plugins
