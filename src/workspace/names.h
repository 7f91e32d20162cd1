#pragma once
// Rules for a single entry name (a new or renamed entry, a root's display
// name in a description).
#include <string_view>

#include "workspace/model.h"

namespace workspace {

// Nothing, or nameInvalid with the first rule the name breaks.
WsStatus validate_entry_name(std::string_view name);

// Decodes one UTF-8 sequence at s[i]; advances i. Invalid bytes give
// U+FFFD and advance by one.
char32_t next_code_point(std::string_view s, size_t& i);
// True when the whole text is valid UTF-8.
bool is_valid_utf8(std::string_view s);
// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view s);
// Unicode white space (the White_Space property).
bool is_unicode_space(char32_t c);
// The text without Unicode white space at both ends.
std::string_view trim_unicode_space(std::string_view s);

// The system's text for an error number.
std::string os_error_text(int error_number);
// The message pattern with its first "{}" replaced by the value.
std::string fill(std::string_view pattern, std::string_view value);

}  // namespace workspace
