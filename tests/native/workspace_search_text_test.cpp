#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/utf8.h"
#include "workspace/search.h"
#include "workspace/search_text.h"
#include "workspace_test_util.h"

namespace {

using namespace workspace;
using wstest::TempDir;
using wstest::write_file;

std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return s;
}

// The whole-text checks must answer what the plain ones answer, wherever a
// character falls against the sixteen-byte blocks.
TEST(WorkspaceSearchText, TheTextTestAgreesWithThePlainChecks) {
  const std::string pieces[] = {
      "\xC3\xA9",
      "\xE4\xB8\xAD",
      "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF",    // valid
      std::string(1, '\0'),  // a zero byte
      "\xC0\xAF",
      "\xE0\x80\xAF",
      "\xF0\x80\x80\xAF",  // overlong
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",  // surrogate, past U+10FFFF
      "\x80",
      "\xC3",
      "\xE4\xB8",
      "\xF0\x9F\x98",
      "\xFF",  // cut short, stray bytes
  };
  for (const auto& piece : pieces) {
    for (size_t at = 0; at < 40; ++at) {
      for (size_t tail : {0u, 1u, 17u}) {
        std::string s = std::string(at, 'a') + piece + std::string(tail, 'b');
        bool plain = base::is_valid_utf8(s) && std::memchr(s.data(), 0, s.size()) == nullptr;
        EXPECT_EQ(is_nul_free_utf8(s), plain) << "piece of " << piece.size() << " bytes at " << at << ", tail " << tail;
      }
    }
  }
  std::mt19937 rng(11);
  const std::string alphabet[] = {"a", "\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\x80", "\xE4"};
  for (int round = 0; round < 2000; ++round) {
    std::string s, counted;
    size_t len = rng() % 60;
    for (size_t k = 0; k < len; ++k) s += alphabet[rng() % (round % 2 ? 5 : 7)];
    bool plain = base::is_valid_utf8(s) && std::memchr(s.data(), 0, s.size()) == nullptr;
    ASSERT_EQ(is_nul_free_utf8(s), plain) << s;
    size_t newlines = 0;
    for (char c : s) newlines += c == '\n';
    ASSERT_EQ(count_newlines(s), newlines);
  }
}

TEST(WorkspaceSearchText, TheLiteralFinderFindsEveryOccurrenceAPlainFindFinds) {
  std::mt19937 rng(5);
  const char alphabet[] = "aAbBzZ \n.-\xC3\xA9";
  for (int round = 0; round < 3000; ++round) {
    std::string text, needle;
    size_t len = rng() % 80;
    for (size_t k = 0; k < len; ++k) text += alphabet[rng() % (sizeof alphabet - 1)];
    size_t nlen = 1 + rng() % 5;
    for (size_t k = 0; k < nlen; ++k) needle += alphabet[rng() % 6];
    bool caseless = round % 2;
    if (caseless) needle = ascii_lower(needle);
    LiteralFinder finder(needle, caseless);
    std::string haystack = caseless ? ascii_lower(text) : text;
    for (size_t from = 0; from <= text.size(); from += 7) {
      ASSERT_EQ(finder.find(text, from), haystack.find(needle, from))
          << "needle " << needle << " from " << from << " in " << text << (caseless ? " (caseless)" : "");
    }
  }
  EXPECT_TRUE(LiteralFinder().empty());
  EXPECT_EQ(LiteralFinder().find("abc", 0), std::string_view::npos);
}

TEST(WorkspaceSearchText, TheLiteralAPatternStartsWith) {
  struct Case {
    const char* pattern;
    bool caseless;
    const char* prefix;
  } cases[] = {
      {"needle[0-9]+", false, "needle"},
      {"Needle", true, "needle"},
      {"ab?c", false, "a"},  // the quantifier may drop the b
      {"ab*", false, "a"},
      {"ab{0,2}", false, "a"},
      {"a\\.b", false, "a.b"},  // escaped punctuation stands for itself
      {"a\\db", false, "a"},    // other escapes end the literal
      {"x|abc", false, ""},     // either alternative may match
      {"(x|y)abc", false, ""},
      {"[|]abc", false, ""},   // a class at the start ends it at once
      {"(?i)abc", false, ""},  // an option may change the rest
      {"^abc", false, ""},
      {"中文+", false, "中文"},  // one or more keeps the last character
      {"中文?", false, "中"},
      {"中文", true, ""},       // a non-ASCII letter has other cases
      {"ask", true, "a"},       // S and K match non-ASCII letters caselessly
      {"a[]|]b|c", false, ""},  // the class holds "]" and "|"; the last "|" is real
      {"a[[:alpha:]|]b", false, "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(regex_literal_prefix(c.pattern, c.caseless), c.prefix) << c.pattern;
}

// Lines the prefilter would wrongly pass over show up as missing hits.
TEST(WorkspaceSearchText, PatternsWithOptionalOrOtherCaseLiteralsStillFindTheirLines) {
  TempDir dir;
  write_file(dir / "a.md",
             "first line\n"
             "ac here\r\n"
             "ABC there\n"
             "the \u212Aelvin line\n"
             "\u017Fun\n"
             "x.y\n"
             "last abc");
  std::atomic<uint64_t> epoch{1};
  WorkspaceSnapshot snap{"w", 1, dir.path() + "/.ravlo-workspace.json", {dir.path()}};
  auto lines = [&](const std::string& query, bool case_sensitive, bool regex) {
    auto r = search_workspace(snap, query, {dir.path()}, SortKey::Name, SearchOpts{case_sensitive, regex, false}, epoch,
                              epoch.load());
    EXPECT_TRUE(r.ok());
    std::vector<uint64_t> out;
    if (r.ok())
      for (const auto& h : r->hits) out.push_back(h.line);
    return out;
  };
  using L = std::vector<uint64_t>;
  EXPECT_EQ(lines("ab?c", true, true), (L{2, 7}));
  EXPECT_EQ(lines("(?i)abc", true, true), (L{3, 7}));
  EXPECT_EQ(lines("a(?i)BC", true, true), (L{7}));
  EXPECT_EQ(lines("zz|abc", true, true), (L{7}));
  EXPECT_EQ(lines("kelvin", false, true), (L{4}));  // KELVIN SIGN matches k caselessly
  EXPECT_EQ(lines("sun", false, true), (L{5}));     // so does LONG S for s
  EXPECT_EQ(lines("x\\.y", true, true), (L{6}));
  EXPECT_EQ(lines("c here$", true, true), (L{2}));  // the line's "\r" is not part of it
  EXPECT_EQ(lines("abc", false, false), (L{3, 7}));
  EXPECT_EQ(lines("ABC", true, false), (L{3}));
}

}  // namespace
