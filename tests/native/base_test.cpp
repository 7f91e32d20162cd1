#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace {

TEST(Utf8, EachInvalidByteBecomesOneReplacementCharacter) {
  struct Case {
    std::string text;
    std::string lossy;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xEF\xBF\xBD", r},  // a real U+FFFD is valid text
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"/a/\xff\xfe.md", "/a/" + r + r + ".md"},
      {"\xC3", r},                          // cut short
      {"\xE2\x82x", r + r + "x"},           // cut short before another character
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xC0\x80", r + r},                  // an overlong form
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"abcdefgh\xff", "abcdefgh" + r},     // after a run of ASCII
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base::lossy_utf8(c.text), c.lossy);
    EXPECT_EQ(base::is_valid_utf8(c.text), c.text == c.lossy);
  }
}

}  // namespace
