#pragma once
// The search query compiled for matching lines: literal, case-folded literal
// or regular expression, with the case folding, the whole-word rule, the
// line rules and the snippet shared by the workspace search, the search in
// open documents and the batch replace.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/records.h"
#include "workspace/model.h"
#include "workspace/search_text.h"

namespace workspace {

// {caseSensitive, regex, wholeWord} (decoded by the bridge's shared reader).
using SearchOpts = bridge::SearchOpts;

// The query compiled for matching lines. Copies share the compiled pattern.
class SearchMatcher {
 public:
  enum class Kind { Literal, FoldedLiteral, Regex };

  // Per-thread working memory of the regular-expression engine.
  class Scratch {
   public:
    explicit Scratch(const SearchMatcher& matcher);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

   private:
    friend class SearchMatcher;
    void* match_data_ = nullptr;
    void* match_context_ = nullptr;
    void* jit_stack_ = nullptr;
  };

  // The matcher, or badRegex for a pattern that does not compile.
  static WsResult<SearchMatcher> build(std::string_view query, const SearchOpts& opts);

  Kind kind() const { return kind_; }
  // The literal searched for (lower-cased for a folded literal).
  const std::string& needle() const { return needle_; }
  // A literal every matching line holds, found in whole texts before lines
  // are matched one by one: the needle (a folded one is found this way only
  // when it is ASCII), or the literal a pattern starts with. Empty when
  // there is none.
  const LiteralFinder& prefilter() const { return prefilter_; }

  // Calls on_match(start, end) for the line's successive acceptable matches
  // (non-empty, and whole words when asked), byte offsets into the line,
  // until it answers false. Returns false when the engine hit one of its
  // limits, which ends the line's matching.
  bool for_each_match(std::string_view line, bool whole_word, Scratch& scratch,
                      const std::function<bool(size_t, size_t)>& on_match) const;
  // The line's first acceptable match.
  std::optional<std::pair<size_t, size_t>> find_line_match(std::string_view line, bool whole_word, Scratch& scratch,
                                                           bool* limit_hit) const;

 private:
  Kind kind_ = Kind::Literal;
  std::string needle_;
  LiteralFinder prefilter_;
  std::shared_ptr<void> code_;  // pcre2_code_8
};

// Per-character full lower case (U+0130 becomes "i̇"), the same mapping for
// query and text so that occurrences map back character by character.
std::string fold_case(std::string_view text);
// True when the characters around [start, end) are not word characters.
bool is_whole_word_match(std::string_view line, size_t start, size_t end);

struct Snippet {
  std::string text;
  uint64_t matchStart = 0;
  uint64_t matchLen = 0;
};
Snippet build_snippet(std::string_view line, size_t match_start, size_t match_end);

// Splits text into lines ("\n", one "\r" before it removed) and calls
// on_line(number from 1, line) until it answers false.
void for_each_line(std::string_view text, const std::function<bool(uint64_t, std::string_view)>& on_line);

// A matching line of a text: its number from 1 and its snippet.
struct LineHit {
  uint64_t line;
  Snippet snippet;
};

// Appends the matching lines of a whole text to `out` until it holds
// `max_lines`; `limit_line` becomes the first line whose matching hit an
// engine limit (unchanged when none did). `fold_buffer` is working memory.
void match_text(const SearchMatcher& m, std::string_view text, bool whole_word, SearchMatcher::Scratch& scratch,
                std::string& fold_buffer, size_t max_lines, std::vector<LineHit>& out, uint64_t& limit_line);

}  // namespace workspace
