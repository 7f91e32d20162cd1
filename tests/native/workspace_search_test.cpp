/*
 * Covers text search and replace, from matching a single line up to the commands. The matcher
 * finds a match in a line, build_snippet prepares the text shown for it, decode_text_file turns
 * file bytes into text, and search_workspace searches the files below the given scopes. Searching
 * open documents and replacing work on text handed in, or on files read through a function the
 * caller supplies. An incomplete result has to be visible, be it as truncated, a capped or
 * unreadable file, a gone scope or an error.
 */
#include <gtest/gtest.h>

#include <map>

#include "workspace/open_search.h"
#include "workspace/search.h"
#include "workspace_test_util.h"

namespace {

using namespace workspace;
using wstest::TempDir;
using wstest::write_file;

// The order, case then regex then whole word, is also the one in which commands further down pass
// opts as an array.
SearchOpts opts(bool cs, bool re, bool ww) { return SearchOpts{cs, re, ww}; }

TEST(WorkspaceSearchMatch, LineMatchTable) {
  // start and end are byte offsets into the UTF-8 line, with end exclusive: in "CAFÉ" the last
  // letter begins at byte 3 and takes two bytes, giving 3 to 5. They refer to the line as written
  // and not to a folded copy, so a one-byte k that matches KELVIN SIGN covers three bytes.
  struct Case {
    const char* query;
    SearchOpts o;
    const char* line;
    int start;  // -1: no match
    int end;
  } cases[] = {
      {"Cat", opts(true, false, false), "a cat and a Cat", 12, 15},
      {"Cat", opts(false, false, false), "a cAT", 2, 5},
      {"ab", opts(false, false, true), "xab ab", 4, 6},    // first occurrence inside a word
      {"ab", opts(false, false, true), "ab_c", -1, -1},    // "_" is a word character
      {"é", opts(false, false, false), "CAFÉ", 3, 5},      // Unicode folding
      {"i̇", opts(false, false, false), "İstanbul", 0, 2},  // a character folding to two
      {"k", opts(false, false, false), "\u212A", 0, 3},    // KELVIN SIGN folds to k
      {"a+b", opts(true, false, false), "aab a+b", 4, 7},  // literal, not a pattern
      {"a+b", opts(true, true, false), "xaab", 1, 4},
      {"A+B", opts(false, true, false), "xaab", 1, 4},
      {"\\bis\\b", opts(true, true, false), "this is", 5, 7},
      {"x*", opts(true, true, false), "abc", -1, -1},       // empty matches are no matches
      {"语", opts(true, false, true), "中文语句", -1, -1},  // CJK letters are word characters
      {"语句", opts(true, false, true), "中文 语句", 7, 13},
  };
  for (const auto& c : cases) {
    auto m = SearchMatcher::build(c.query, c.o);
    ASSERT_TRUE(m.ok()) << c.query;
    SearchMatcher::Scratch scratch(*m);
    bool limit = false;
    auto hit = m->find_line_match(c.line, c.o.wholeWord, scratch, &limit);
    EXPECT_FALSE(limit);
    if (c.start < 0) {
      EXPECT_FALSE(hit.has_value()) << c.query << " in " << c.line;
    } else {
      ASSERT_TRUE(hit.has_value()) << c.query << " in " << c.line;
      EXPECT_EQ(static_cast<int>(hit->first), c.start) << c.query << " in " << c.line;
      EXPECT_EQ(static_cast<int>(hit->second), c.end) << c.query << " in " << c.line;
    }
  }
  // Only the start of the message is pinned; the details about the pattern may vary.
  auto bad = SearchMatcher::build("(", opts(true, true, false));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text().rfind("[badRegex]正则表达式不合法：", 0), 0u);
}

// The closing b keeps $ from matching, and the nested repetition can split 40 letters in 2^39
// ways, which a backtracking engine would try in turn. The limit ends that early.
TEST(WorkspaceSearchMatch, CatastrophicPatternHitsTheLimit) {
  auto m = SearchMatcher::build("(a+)+$", opts(true, true, false));
  ASSERT_TRUE(m.ok());
  SearchMatcher::Scratch scratch(*m);
  // Giving up looks like finding nothing in the return value, so this output flag is what tells
  // the two apart.
  bool limit = false;
  auto hit = m->find_line_match(std::string(40, 'a') + "b", false, scratch, &limit);
  EXPECT_FALSE(hit.has_value());
  EXPECT_TRUE(limit);
}

// Offsets into the snippet are UTF-16 units, the way JavaScript counts string positions: in
// "中文😀查找词" the match starts at 1 + 1 + 2 = 4. An ellipsis counts too, so with 53 of the 60 letters
// kept after it the match starts at 54. The longest case comes to 3 + 106 + 1 = 110 units.
TEST(WorkspaceSearchMatch, SnippetOffsetsCountUtf16Units) {
  struct Case {
    std::string line;
    std::string match;
    std::string snippet;
    uint64_t start, len;
  } cases[] = {
      {"中文😀查找词", "查找", "中文😀查找词", 4, 2},
      {"😀😀x", "x", "😀😀x", 4, 1},
      {"a👍b", "👍", "a👍b", 1, 2},
      {std::string(60, 'a') + "XYZ", "XYZ", "…" + std::string(53, 'a') + "XYZ", 54, 3},
      {"XYZ" + std::string(120, 'b'), "XYZ", "XYZ" + std::string(106, 'b') + "…", 0, 3},
  };
  for (const auto& c : cases) {
    // The search in the line gives byte offsets, and that is what build_snippet takes; only its
    // answer is in UTF-16 units.
    size_t s = c.line.find(c.match);
    Snippet sn = build_snippet(c.line, s, s + c.match.size());
    EXPECT_EQ(sn.text, c.snippet);
    EXPECT_EQ(sn.matchStart, c.start) << c.line;
    EXPECT_EQ(sn.matchLen, c.len) << c.line;
  }
}

// A byte order mark picks the encoding and is not part of the text. Without one the bytes must be
// valid UTF-8 and hold no zero byte, otherwise there is no text at all. Broken UTF-16 is treated
// more mildly: a lone surrogate becomes U+FFFD.
TEST(WorkspaceSearchMatch, DecodingFiles) {
  EXPECT_EQ(decode_text_file("\xEF\xBB\xBFhi"), "hi");
  // The length is given because the bytes contain zeros, and a string built from the bare literal
  // would end at the first one.
  EXPECT_EQ(decode_text_file(std::string("\xFF\xFEh\0i\0", 6)), "hi");
  EXPECT_EQ(decode_text_file(std::string("\xFE\xFF\0h\0i", 6)), "hi");
  EXPECT_EQ(decode_text_file(std::string("\xFF\xFE\x00\xD8x\0", 6)), "\xEF\xBF\xBDx");  // lone surrogate
  EXPECT_FALSE(decode_text_file(std::string("a\0b", 3)).has_value());
  EXPECT_FALSE(decode_text_file("a\xC3").has_value());
}

// Gives the searches a folder of their own and the epoch counter that a search checks itself
// against.
class WorkspaceSearch : public ::testing::Test {
 protected:
  // Searches with a snapshot of a single root, the fixture's folder unless another is passed,
  // which is needed when the scopes lie elsewhere. The search gets the current epoch as its own
  // number, so it counts as up to date.
  SearchResult run(const std::string& query, std::vector<std::string> scopes, SearchOpts o = opts(false, false, false),
                   std::string root = {}) {
    if (root.empty()) root = dir.path();
    WorkspaceSnapshot snap{"w", 1, root + "/.ravlo-workspace.json", {root}};
    auto r = search_workspace(snap, query, scopes, SortKey::Name, o, epoch, epoch.load());
    EXPECT_TRUE(r.ok()) << r.error().text();
    return r.ok() ? r.value() : SearchResult{};
  }
  TempDir dir;
  // A search whose number differs from this value has been superseded and answers without hits.
  std::atomic<uint64_t> epoch{1};
};

TEST_F(WorkspaceSearch, HitsAcrossFilesInWalkOrder) {
  write_file(dir / "b.md", "one\r\nTwo needle\r\n");
  write_file(dir / "a/x.markdown", "needle here\n");
  write_file(dir / "a/skip.txt", "needle");
  write_file(dir / "node_modules/n.md", "needle");
  write_file(dir / "utf16.md", std::string("\xFF\xFEn\0e\0e\0d\0l\0e\0", 14));
  write_file(dir / "bin.md", std::string("needle\0", 7));
  // Blanks around the query are dropped; searched as given it would match none of these files.
  auto r = run("  needle ", {dir.path()});
  ASSERT_EQ(r.hits.size(), 3u);
  EXPECT_EQ(r.hits[0].path, dir / "a/x.markdown");
  EXPECT_EQ(r.hits[0].root, dir.path());
  EXPECT_EQ(r.hits[1].path, dir / "b.md");
  EXPECT_EQ(r.hits[1].line, 2u);
  // The file has Windows line ends, and the carriage return is not part of the snippet.
  EXPECT_EQ(r.hits[1].snippet, "Two needle");
  EXPECT_EQ(r.hits[1].matchStart, 4u);
  EXPECT_EQ(r.hits[2].name, "utf16.md");
  EXPECT_EQ(r.unreadable, std::vector<std::string>{dir / "bin.md"});
  EXPECT_FALSE(r.truncated);
  EXPECT_EQ(to_json(r)["hits"][0].dump(), Json({{"path", dir / "a/x.markdown"},
                                                {"root", dir.path()},
                                                {"name", "x.markdown"},
                                                {"line", 1},
                                                {"snippet", "needle here"},
                                                {"matchStart", 0},
                                                {"matchLen", 6}})
                                              .dump());
  // After trimming nothing is left to look for. That gives no hits and no error.
  EXPECT_TRUE(run("   ", {dir.path()}).hits.empty());
}

// The callback receives the first hits before the search is over. It runs once, and what it gets
// must equal the beginning of the final answer, so that a list already shown only grows and is not
// reordered.
TEST_F(WorkspaceSearch, FirstHitsComeOnceAsTheStartOfTheAnswer) {
  write_file(dir / "a.md", "nothing\n");
  write_file(dir / "b.md", "needle one\nneedle two\n");
  for (int i = 0; i < 40; ++i) write_file(dir / ("c" + std::to_string(i) + ".md"), "x\nneedle\n");
  WorkspaceSnapshot snap{"w", 1, dir / ".ravlo-workspace.json", {dir.path()}};
  std::vector<SearchResult> early;
  auto r = search_workspace(snap, "needle", {dir.path()}, SortKey::Name, opts(false, false, false), epoch, epoch.load(),
                            [&](const SearchResult& first) { early.push_back(first); });
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(early.size(), 1u);
  // a.md has no match and triggers nothing; the first call brings both lines of b.md, the first
  // file with hits. The full answer then has these 2 and one from each of the 40 other files.
  ASSERT_EQ(early[0].hits.size(), 2u);
  EXPECT_EQ(early[0].hits[0].path, dir / "b.md");
  ASSERT_EQ(r->hits.size(), 42u);
  for (size_t i = 0; i < early[0].hits.size(); ++i) EXPECT_EQ(to_json(early[0].hits[i]), to_json(r->hits[i]));

  early.clear();
  auto none = search_workspace(snap, "absent", {dir.path()}, SortKey::Name, opts(false, false, false), epoch,
                               epoch.load(), [&](const SearchResult& first) { early.push_back(first); });
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->hits.empty());
  // Without a hit the callback does not run at all, so a caller must not wait for it.
  EXPECT_TRUE(early.empty());
}

// A plain ASCII query has to find letters that only fold to ASCII, also in lines with other
// scripts. A shortcut that compared ASCII bytes alone would miss two of these files.
TEST_F(WorkspaceSearch, CaseFoldingInFilesWithOtherScripts) {
  write_file(dir / "a.md", "中文 NEEDLE 😀\n");
  write_file(dir / "b.md", "温度 \u212A\n");       // KELVIN SIGN folds to k
  write_file(dir / "c.md", "\u0130stanbul 市\n");  // folds to i and a dot
  EXPECT_EQ(run("needle", {dir.path()}).hits.size(), 1u);
  auto k = run("k", {dir.path()});
  ASSERT_EQ(k.hits.size(), 1u);
  // Two characters and a space stand before the sign, which makes 3 units, although the match
  // begins at byte 7 of the line.
  EXPECT_EQ(k.hits[0].matchStart, 3u);
  // c.md contains no ordinary i, so this hit comes from the first half of the folded U+0130.
  EXPECT_EQ(run("i", {dir.path()}).hits.size(), 1u);
  EXPECT_TRUE(run("k", {dir.path()}, opts(true, false, false)).hits.empty());
}

// A file gives at most 20 hits. One with exactly 20 is complete and not listed as capped; the 21st
// match is what puts b.md on the list. A capped file alone does not set truncated.
TEST_F(WorkspaceSearch, LimitsPerFileAndPerSearch) {
  std::string twenty, twentyone;
  for (int i = 0; i < 20; ++i) twenty += "hit\n";
  twentyone = twenty + "hit\n";
  write_file(dir / "a.md", twenty);
  write_file(dir / "b.md", twentyone);
  auto r = run("hit", {dir.path()});
  EXPECT_EQ(r.hits.size(), 40u);
  EXPECT_EQ(r.cappedFiles, std::vector<std::string>{dir / "b.md"});
  EXPECT_FALSE(r.truncated);

  TempDir many;
  for (int i = 0; i < 25; ++i) write_file(many / ("f" + std::to_string(100 + i) + ".md"), twenty);
  // The folder lies outside the fixture's own, so it is passed as the root as well; otherwise the
  // scope would be refused.
  auto exact = run("hit", {many.path()}, opts(false, false, false), many.path());
  // 25 files of 20 hits reach the limit exactly. The last hit already lies in the last file, so
  // the flag is set even though nothing was left to find.
  EXPECT_EQ(exact.hits.size(), 500u);
  EXPECT_TRUE(exact.truncated);  // the 500th hit ends the search
  EXPECT_EQ(exact.hits.back().path, many / "f124.md");
}

TEST_F(WorkspaceSearch, FileSizeLimit) {
  std::string body(kSearchFileSizeLimit, 'a');
  // Overwriting the first six letters keeps the length at the limit exactly, so over.md, one byte
  // longer, is the first size to be refused.
  body.replace(0, 6, "needle");
  write_file(dir / "exact.md", body);
  write_file(dir / "over.md", body + "a");
  auto r = run("needle", {dir.path()});
  ASSERT_EQ(r.hits.size(), 1u);
  EXPECT_EQ(r.hits[0].name, "exact.md");
  // A file that is too large counts as a search that was cut short, not as an unreadable file.
  EXPECT_TRUE(r.truncated);
  EXPECT_TRUE(r.unreadable.empty());
}

// Three kinds of scope are told apart: one inside another is dropped, one that no longer exists is
// reported while the rest is still searched, and one outside the roots fails the whole search.
TEST_F(WorkspaceSearch, ScopesGoneOutsideAndNested) {
  write_file(dir / "a/b/x.md", "needle");
  write_file(dir / "a/y.md", "needle");
  // The inner scope goes whichever comes first.
  for (auto scopes :
       {std::vector<std::string>{dir / "a/b", dir / "a"}, std::vector<std::string>{dir / "a", dir / "a/b"}}) {
    auto r = run("needle", scopes);
    // Searching both scopes as given would list x.md twice and make three hits.
    EXPECT_EQ(r.hits.size(), 2u);
  }
  auto gone = run("needle", {dir / "deleted", dir / "a"});
  EXPECT_EQ(gone.goneScopes, std::vector<std::string>{dir / "deleted"});
  WorkspaceSnapshot snap{"w", 1, dir / ".ravlo-workspace.json", {dir / "a"}};
  // The last argument is the fixture's initial epoch, so the search is current and the refusal
  // comes from the scope.
  auto outside = search_workspace(snap, "needle", {dir.path()}, SortKey::Name, opts(false, false, false), epoch, 1);
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error().code, "outsideWorkspace");
}

TEST_F(WorkspaceSearch, LinksFifosAndDepth) {
  TempDir outside;
  write_file(outside / "far.md", "needle");
  std::filesystem::create_directory_symlink(outside.path(), dir / "out");
  std::filesystem::create_symlink(outside / "far.md", dir / "far.md");
  // Opening a FIFO in the ordinary way waits for a writer, so a search that did this would hang
  // here.
  ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0600), 0);
  std::string deep = dir.path();
  for (int i = 1; i <= 24; ++i) deep += "/d" + std::to_string(i);
  write_file(deep + "/deep.md", "needle");
  auto r = run("needle", {dir.path()});
  // far.md holds the word and can be reached through both links, yet it gives no hit, and the
  // links are not listed as unreadable either.
  EXPECT_TRUE(r.hits.empty());
  EXPECT_EQ(r.unreadable, std::vector<std::string>{dir / "pipe.md"});
  EXPECT_TRUE(r.truncated);  // d24 holds a Markdown file below the level limit
  WorkspaceSnapshot snap{"w", 1, dir / ".ravlo-workspace.json", {dir.path()}};
  // A link met during the walk is passed over, but one named as the scope itself is an error.
  auto via_link = search_workspace(snap, "needle", {dir / "out"}, SortKey::Name, opts(false, false, false), epoch, 1);
  ASSERT_FALSE(via_link.ok());
  EXPECT_EQ(via_link.error().code, "invalidPath");
}

// The first line makes the engine give up and the second does not match. The empty list must
// therefore not pass for a complete answer, and the flag says so.
TEST_F(WorkspaceSearch, ACatastrophicPatternTruncatesInsteadOfHanging) {
  write_file(dir / "a.md", std::string(40, 'a') + "b\nfine\n");
  auto r = run("(a+)+$", {dir.path()}, opts(true, true, false));
  EXPECT_TRUE(r.truncated);
  EXPECT_TRUE(r.hits.empty());
}

// The search carries the number 0 while the epoch is at 1, as if a newer search had begun. That is
// a normal outcome: the call succeeds and the matches in the files are not reported.
TEST_F(WorkspaceSearch, ASupersededSearchAnswersEmpty) {
  for (int i = 0; i < 50; ++i) write_file(dir / ("f" + std::to_string(i) + ".md"), "needle\n");
  WorkspaceSnapshot snap{"w", 1, dir / ".ravlo-workspace.json", {dir.path()}};
  auto r = search_workspace(snap, "needle", {dir.path()}, SortKey::Name, opts(false, false, false), epoch, 0);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->hits.empty());
}

// Open documents belong to no root, so root stays empty in their hits. A line gives one hit
// however often it matches: "cat cat" counts once, and the three hits come from three lines.
TEST(WorkspaceOpenSearch, SearchInOpenDocuments) {
  std::vector<TextFileInput> files = {{"/d/a.md", "a.md", "x cat\ncat cat\n"}, {"/d/b.md", "b.md", "no\r\nCAT"}};
  auto r = search_open_files(" cat ", files, opts(false, false, false));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->hits.size(), 3u);
  EXPECT_EQ(r->hits[0].matchStart, 2u);
  EXPECT_EQ(r->hits[1].line, 2u);
  EXPECT_EQ(r->hits[2].path, "/d/b.md");
  EXPECT_EQ(r->hits[2].root, "");
  std::string many;
  // 30 matching lines are more than the 20 a file may give in a folder search, yet no document is
  // reported as capped. Only the total of 500 ends this search.
  for (int i = 0; i < 30; ++i) many += "cat\n";
  std::vector<TextFileInput> big;
  for (int i = 0; i < 30; ++i) big.push_back({"/d/" + std::to_string(i), "n", many});
  auto capped = search_open_files("cat", big, opts(false, false, false));
  ASSERT_TRUE(capped.ok());
  EXPECT_EQ(capped->hits.size(), 500u);
  EXPECT_TRUE(capped->truncated);
  EXPECT_TRUE(capped->cappedFiles.empty());
}

// Matches do not overlap: in "aaaa" the second search starts after the first "aa", which gives
// two. The replacement is inserted literally, so $1 stays $1 even for a pattern with a group. Line
// ends are kept as they were, a lone carriage return included, and a blank query changes nothing.
TEST(WorkspaceOpenSearch, ReplaceTable) {
  struct Case {
    const char* query;
    const char* replacement;
    SearchOpts o;
    // With this set the replacement follows the case of each match: Cat gives Dog, CAT gives DOG
    // and cat gives dog. Mixed case such as cAt, or a match without letters such as 12, has no
    // pattern to follow and takes the replacement as written. Upper case may lengthen the text:
    // straße becomes STRASSE.
    bool preserve;
    const char* text;
    const char* expected;
    // Counts the replaced matches and not the lines, so five in one line are five.
    uint64_t count;
  } cases[] = {
      {"cat", "dOg", opts(false, false, false), true, "Cat CAT cat cAt CaT", "Dog DOG dog dOg dOg", 5},
      {"12", "dOg", opts(false, false, false), true, "a12", "adOg", 1},
      {"(a)", "$1", opts(true, true, false), false, "xax", "x$1x", 1},
      {"aa", "b", opts(true, false, false), false, "aaaa", "bb", 2},
      {"a", "b", opts(true, false, false), false, "a\r\na\r\n", "b\r\nb\r\n", 2},
      {"a", "b", opts(true, false, false), false, "a\r", "b\r", 1},
      {"cat", "dog", opts(true, false, true), false, "cats cat", "cats dog", 1},
      {"   ", "x", opts(true, false, false), false, "   ", "   ", 0},
      {"ß", "x", opts(true, false, false), true, "ß", "x", 1},
      {"cat", "straße", opts(false, false, false), true, "CAT", "STRASSE", 1},
  };
  for (const auto& c : cases) {
    auto r = replace_text_batch(c.query, c.replacement, {{"/p", c.text}}, c.o, c.preserve);
    ASSERT_TRUE(r.ok()) << c.query;
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ((*r)[0].text, c.expected) << c.query << " in " << c.text;
    EXPECT_EQ((*r)[0].count, c.count) << c.query << " in " << c.text;
  }
  auto none = replace_text_batch("x", "y", {}, opts(true, false, false), false);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  // The text contains the bracket, but with regex on the query must compile first, so nothing is
  // compared.
  auto bad = replace_text_batch("(", "y", {{"/p", "("}}, opts(true, true, false), false);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().code, "badRegex");
}

// The engine giving up on a line is never a complete answer: the search
// reports truncation, the replace fails and replaces nothing.
TEST(WorkspaceOpenSearch, AnEngineLimitIsReportedNotHidden) {
  // The run of letters has no b after it, so the first half of the pattern exhausts the engine
  // before it gets to the X on the same line. The second line is easy and still gives its hit.
  const std::string text = std::string(30, 'a') + " X\nplain X\n";
  wstest::WorkspaceApp app;
  Json found = app.ok("workspace_search_open_files",
                      {{"query", "(a+)+b|X"},
                       {"files", Json::array({{{"path", "/p"}, {"name", "p"}, {"content", text}}})},
                       {"opts", {true, true, false}}});
  EXPECT_EQ(found["truncated"], true);
  ASSERT_EQ(found["hits"].size(), 1u);
  EXPECT_EQ(found["hits"][0]["line"], 2);
  // The easy line alone could have been replaced, but a partial result would look complete, so the
  // call fails and names the document.
  EXPECT_EQ(app.fail("workspace_replace_text_batch", {{"query", "(a+)+b|X"},
                                                      {"replacement", "Y"},
                                                      {"items", Json::array({{{"path", "/p"}, {"text", text}}})},
                                                      {"opts", {true, true, false}},
                                                      {"preserveCase", false}}),
            "[badRegex]正则表达式匹配超出引擎上限，未执行替换：/p");
  // The same query over text the engine finishes is answered in full.
  Json replaced =
      app.ok("workspace_replace_text_batch", {{"query", "(a+)+b|X"},
                                              {"replacement", "Y"},
                                              {"items", Json::array({{{"path", "/p"}, {"text", "plain X\n"}}})},
                                              {"opts", {true, true, false}},
                                              {"preserveCase", false}});
  EXPECT_EQ(replaced.dump(), R"([{"path":"/p","text":"plain Y\n","count":1}])");
}

// The replace across files reads each file itself: a changed file comes
// with its text as read and as replaced, an unchanged one with neither, a
// missing one as missing; an unreadable file or an engine limit fails the
// whole call, so nothing is written.
TEST(WorkspaceOpenSearch, ReplaceInFilesReadsEachFileAndFailsWhole) {
  const std::map<std::string, std::string> files = {{"/a", "a cat\n"}, {"/b", "no match\n"}, {"/c", "cat"}};
  // The reader has three outcomes: the text, an empty optional for a missing file, and an error
  // for one that cannot be read. replace_in_files treats the second as an ordinary answer and the
  // third as failure.
  const FileReader read = [&](const std::string& path) -> Result<std::optional<std::string>> {
    if (path == "/bad") return err(std::string("file is not valid UTF-8: /bad"));
    auto it = files.find(path);
    // Both branches spell out the optional type because the conditional operator needs a common
    // one.
    return it == files.end() ? std::optional<std::string>() : std::optional<std::string>(it->second);
  };
  auto r = replace_in_files("cat", "dog", {"/a", "/b", "/gone", "/c"}, read, opts(true, false, false), false);
  ASSERT_TRUE(r.ok()) << r.error();
  Json answered = Json::array();
  for (const auto& o : *r) answered.push_back(to_json(o));
  // Answers come in the order of the request, with the missing file in its place, so a caller can
  // match them by position.
  EXPECT_EQ(answered.dump(),
            R"([{"path":"/a","count":1,"original":"a cat\n","text":"a dog\n"},{"path":"/b","count":0},)"
            R"({"path":"/gone","missing":true},{"path":"/c","count":1,"original":"cat","text":"dog"}])");
  // A replacement equal to what it replaces changes nothing.
  auto same = replace_in_files("cat", "cat", {"/a"}, read, opts(true, false, false), false);
  ASSERT_TRUE(same.ok());
  // The word does occur, but the count is 0 and no text is sent, just as for a file without a
  // match.
  EXPECT_EQ(to_json((*same)[0]).dump(), R"({"path":"/a","count":0})");

  // /a comes first and has a match, yet its result is not returned, since the failing file fails
  // the call as a whole.
  auto unreadable = replace_in_files("cat", "dog", {"/a", "/bad", "/c"}, read, opts(true, false, false), false);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error(), "file is not valid UTF-8: /bad");
  const std::map<std::string, std::string> hard = {{"/p", std::string(30, 'a') + " X\n"}};
  const FileReader read_hard = [&](const std::string& path) -> Result<std::optional<std::string>> {
    // at throws for an unknown path, so a read of a file that was not asked for would not go
    // unnoticed.
    return std::optional<std::string>(hard.at(path));
  };
  auto limit = replace_in_files("(a+)+b|X", "Y", {"/p"}, read_hard, opts(true, true, false), false);
  ASSERT_FALSE(limit.ok());
  EXPECT_EQ(limit.error(), "[badRegex]正则表达式匹配超出引擎上限，未执行替换：/p");
}

// Records inside the arguments may be arrays read by position, here path then text, or objects.
// The frame of the error names the argument and the command, and its end says what is wrong with
// the record.
TEST(WorkspaceOpenSearch, CommandsDecodeTheirRecords) {
  wstest::WorkspaceApp app;
  Json r = app.ok("workspace_replace_text_batch", {{"query", "a"},
                                                   {"replacement", "b"},
                                                   {"items", Json::array({Json::array({"/p", "a"})})},
                                                   {"opts", Json::array({true, false, false})},
                                                   {"preserveCase", false}});
  EXPECT_EQ(r.dump(), R"([{"path":"/p","text":"b","count":1}])");
  EXPECT_EQ(app.fail("workspace_search_open_files", {{"query", "a"},
                                                     {"files", Json::array({{{"path", "/p"}, {"name", "p"}}})},
                                                     {"opts", {true, false, false}}}),
            "invalid args `files` for command `workspace_search_open_files`: missing field `content`");
  EXPECT_EQ(app.fail("workspace_replace_text_batch", {{"query", "a"},
                                                      {"replacement", "b"},
                                                      {"items", Json::array({Json::array({"/p", "a", "x"})})},
                                                      {"opts", {true, false, false}},
                                                      {"preserveCase", false}}),
            "invalid args `items` for command `workspace_replace_text_batch`: invalid length 3, expected fewer "
            "elements in array");
  // There is nothing to replace here, but the missing argument is still an error. An absent
  // top-level argument is worded differently from an absent field of a record.
  EXPECT_EQ(
      app.fail("workspace_replace_text_batch",
               {{"query", "a"}, {"replacement", "b"}, {"items", Json::array()}, {"opts", {true, false, false}}}),
      "invalid args `preserveCase` for command `workspace_replace_text_batch`: command workspace_replace_text_batch "
      "missing required key preserveCase");
}

// Follows a search through the whole command path, with a lease from a real activation and opts as
// an object with named fields.
TEST(WorkspaceSearchCommand, RunsThroughTheDispatcher) {
  TempDir dir;
  wstest::WorkspaceApp app;
  Json lease = app.open_and_activate(dir.path());
  write_file(dir / "a.md", "needle");
  Json args = {{"lease", lease},
               {"query", "needle"},
               {"roots", {dir.path()}},
               {"sort", "name"},
               {"opts", {{"caseSensitive", false}, {"regex", false}, {"wholeWord", false}}}};
  Json r = app.ok("workspace_search", args);
  EXPECT_EQ(r["hits"].size(), 1u);
  Json missing = args;
  // These arguments have two faults, an incomplete opts and a stale generation. The decoding error
  // is the one reported, so arguments are read before the lease is checked.
  missing["opts"].erase("wholeWord");
  missing["lease"]["generation"] = 77;
  EXPECT_EQ(app.fail("workspace_search", missing),
            "invalid args `opts` for command `workspace_search`: missing field `wholeWord`");
  Json stale = args;
  stale["lease"]["generation"] = 77;
  EXPECT_EQ(app.fail("workspace_search", stale), "[staleWorkspace]工作区已切换，当前操作凭据已过期");
  Json escape = args;
  std::filesystem::create_directory_symlink("/tmp", dir / "up");
  // By its text the scope lies inside the root, so it is not refused as being outside; the link
  // check has to stop it, and the message names the link and not its target.
  escape["roots"] = {dir / "up"};
  EXPECT_EQ(app.fail("workspace_search", escape), "[invalidPath]路径经过符号链接，已拒绝：" + (dir / "up"));
}

}  // namespace
