#pragma once
// Byte-level scanning for the search in files: the passes that run over a
// whole file's text before any single line is looked at (the text test, the
// literal finder, line counting and the literal a pattern must contain).
#include <cstddef>
#include <string>
#include <string_view>

namespace workspace {

// True when `bytes` is valid UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF) and holds no zero byte: a file's text test, in one
// pass.
bool is_nul_free_utf8(std::string_view bytes);

// The number of "\n" in `text`.
size_t count_newlines(std::string_view text);

// Finds a literal in texts: looks for places that hold the literal's two
// rarest bytes at their distance, sixteen places at a time, and compares
// the literal only there (a one-byte literal is memchr). A caseless finder finds
// the needle in the text's ASCII lower case (its needle holds no ASCII upper
// case letter), without making that lower-case copy.
class LiteralFinder {
 public:
  LiteralFinder() = default;
  LiteralFinder(std::string needle, bool ascii_caseless);

  bool empty() const { return needle_.empty(); }
  // The first occurrence starting at or after `from`, or npos.
  size_t find(std::string_view text, size_t from) const;

 private:
  bool matches_at(const char* at) const;

  // A byte of the needle looked for; a caseless letter in either case.
  struct Probe {
    size_t at = 0;
    unsigned char byte = 0;
    bool either_case = false;
  };

  std::string needle_;
  bool caseless_ = false;
  Probe rare_, second_;  // second_ only for needles of two bytes or more
};

// A literal that every match of the pattern begins with, or "" when the
// pattern does not start with one that is sure (alternatives, groups,
// classes, escapes other than escaped punctuation, quantifiers). For a
// caseless pattern the answer is ASCII lower case and stops before any
// character whose other cases are not ASCII letters (non-ASCII characters,
// and K and S, which also match KELVIN SIGN and LONG S).
std::string regex_literal_prefix(std::string_view pattern, bool caseless);

}  // namespace workspace
