/*
 * Checks a JSON reader that limits text size and nesting depth, and the parsing of call messages,
 * which has limits of its own. Small helpers generate texts of a chosen depth, so that the last
 * accepted level and the first refused one can both be tried. Refusals are compared by kind or
 * exact message, and accepted texts by their values and key order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bounded_json.h"
#include "host/call_route.h"

namespace {

using base::JsonParseError;

// A depth of 2 gives "[[]]": the innermost array is empty and counts as a level.
std::string nested_arrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A depth of 2 gives {"a":{"a":1}}. The number in the middle adds no level, so 256 objects around
// it still pass.
std::string nested_objects(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + std::string(depth, '}');
}

TEST(BoundedJson, DepthAndSizeAreRefusedBeforeAnythingDeepIsBuilt) {
  const base::JsonLimits limits{1u << 20, 256};
  EXPECT_TRUE(base::parse_json_bounded(nested_arrays(256), limits).ok());
  EXPECT_TRUE(base::parse_json_bounded(nested_objects(256), limits).ok());
  struct Case {
    std::string text;
    JsonParseError::Kind kind;
    std::string message;
  };
  // The long string has 1048576 letters plus two quotes, so the text is 1048578 bytes. The limit
  // counts the whole text, not the string's content.
  const std::vector<Case> cases = {
      {nested_arrays(257), JsonParseError::Kind::TooDeep, "nesting deeper than 256 levels"},
      // Far deeper than a recursive copy of the value could survive.
      {nested_arrays(60000), JsonParseError::Kind::TooDeep, "nesting deeper than 256 levels"},
      {nested_objects(300), JsonParseError::Kind::TooDeep, "nesting deeper than 256 levels"},
      {"\"" + std::string(1u << 20, 'x') + "\"", JsonParseError::Kind::TooLarge,
       "text of 1048578 bytes is larger than the limit of 1048576 bytes"},
  };
  for (const auto& c : cases) {
    auto r = base::parse_json_bounded(c.text, limits);
    // Some of these texts are over a megabyte, so a failure prints only their first 40 characters.
    ASSERT_FALSE(r.ok()) << c.text.substr(0, 40);
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_EQ(r.error().message, c.message);
  }
  // The last text holds a byte that is not valid UTF-8, which counts as a syntax error like the
  // broken punctuation before it.
  for (const char* bad : {"", "[1,", "{\"a\" 1}", "[1] x", "\"\xff\""}) {
    auto r = base::parse_json_bounded(bad, limits);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().kind, JsonParseError::Kind::Syntax);
  }
}

// Many keys are read in linear time, in their order; a repeated key keeps
// its first place and its last value, as the library's own reader does.
TEST(BoundedJson, ObjectsKeepTheReadersOrderAndDuplicateRule) {
  std::string text = "{";
  for (int i = 0; i < 80000; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k5\":\"again\",\"z\":{\"b\":1,\"a\":2,\"b\":3}}";
  // The text is itself over a megabyte, so the size limit of the test above would refuse it.
  auto r = base::parse_json_bounded(text, base::JsonLimits{64u << 20});
  ASSERT_TRUE(r.ok()) << r.error().message;
  const Json& v = r.value();
  // 80000 numbered keys plus "z"; the second "k5" adds none.
  ASSERT_EQ(v.size(), 80001u);
  EXPECT_EQ(v.begin().key(), "k0");
  EXPECT_EQ(v["k5"], "again");
  EXPECT_EQ(v["k79999"], 79999);
  EXPECT_EQ(v["z"].dump(), R"({"b":3,"a":2})");
  std::string small = R"({"b":1,"a":[true,null,1.5,-2,"s"],"b":3})";
  auto same = base::parse_json_bounded(small, base::JsonLimits{1024});
  ASSERT_TRUE(same.ok());
  // Comparing the dumped text makes the order of the keys count as well as the values.
  EXPECT_EQ(same->dump(), Json::parse(small).dump());
}

TEST(CallMessages, AreReadWithinTheLimitsAndAnsweredClearly) {
  auto call = host::parse_call_message(R"({"cmd":"plugin:fs|exists","args":{"path":"/x"}})");
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call->command, "plugin:fs|exists");
  EXPECT_EQ(call->payload, Json({{"path", "/x"}}));
  auto bare = host::parse_call_message(R"({"cmd":"workspace_current"})");
  ASSERT_TRUE(bare.ok());
  // A message without arguments gets an empty object, not null.
  EXPECT_EQ(bare->payload, Json::object());

  // In the oversized message, 19 bytes stand before the run of letters and 2 after it, which gives
  // the 21 in the expected text. The last two messages are valid JSON but lack an object with a
  // string command, and are refused just like text that is not JSON.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"({"cmd":"x","args":)" + nested_arrays(60000) + "}", "call arguments nested too deeply (limit 256 levels)"},
      {R"({"cmd":"x","args":")" + std::string(host::kCallMessageMaxBytes, 'a') + "\"}",
       "call message too large: " + std::to_string(host::kCallMessageMaxBytes + 21) + " bytes (limit " +
           std::to_string(host::kCallMessageMaxBytes) + ")"},
      {"not json", "invalid call"},
      {R"(["cmd"])", "invalid call"},
      {R"({"cmd":5})", "invalid call"},
  };
  for (const auto& [text, message] : refused) {
    auto r = host::parse_call_message(text);
    ASSERT_FALSE(r.ok()) << text.substr(0, 40);
    EXPECT_EQ(r.error(), message);
  }
}

}  // namespace
