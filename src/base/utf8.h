#pragma once
// UTF-8 text: every JSON string the native side hands to a page must be
// UTF-8, while Linux file names, file contents and command lines are only
// bytes. One invalid byte is one U+FFFD.
#include <string>
#include <string_view>

namespace base {

// Decodes one UTF-8 sequence at s[i] and advances i past it. An invalid
// byte gives U+FFFD and advances by one.
char32_t next_code_point(std::string_view s, size_t& i);
// Appends the UTF-8 form of code point c. A surrogate (U+D800..U+DFFF) or a
// value past U+10FFFF is no Unicode scalar value and is appended as U+FFFD.
void append_utf8(std::string& out, char32_t c);
// True when the whole text is valid UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool is_valid_utf8(std::string_view s);
// The text with every byte of an invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view s);
// Unicode white space (the White_Space property).
bool is_unicode_space(char32_t c);
// The text without Unicode white space at both ends.
std::string_view trim_unicode_space(std::string_view s);
// Full Unicode lower case, locale-independent; invalid bytes become U+FFFD.
std::string unicode_lower(std::string_view s);

}  // namespace base
