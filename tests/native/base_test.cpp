#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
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

TEST(Utf8, EncodesEachScalarValueAndReplacesTheRest) {
  struct Case {
    char32_t code_point;
    std::string bytes;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {U'\0', std::string(1, '\0')},
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x4E2D, "\xE4\xB8\xAD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, r},  // surrogates are no scalar values
      {0xDFFF, r},
      {0x110000, r},  // past the last code point
      {0xFFFFFFFF, r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.code_point));
    std::string out = "x";
    base::append_utf8(out, c.code_point);
    EXPECT_EQ(out, "x" + c.bytes);
    // What is encoded decodes to the same code point.
    size_t i = 1;
    if (c.bytes != r) {
      EXPECT_EQ(base::next_code_point(out, i), c.code_point);
    }
  }
}

TEST(LogLines, IdListNotation) {
  EXPECT_EQ(base::format_id_list({}), "[]");
  EXPECT_EQ(base::format_id_list({"a"}), "[\"a\"]");
  EXPECT_EQ(base::format_id_list({"a", "b\"c"}), "[\"a\", \"b\\\"c\"]");
}

}  // namespace
