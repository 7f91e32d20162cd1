#pragma once
// Text search across the Markdown files of the workspace: the matcher, the
// line rules and the snippet are shared with the search in open documents
// and the batch replace.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "workspace/model.h"
#include "workspace/scan.h"
#include "workspace/search_text.h"

namespace workspace {

// {caseSensitive, regex, wholeWord} (decoded by the bridge's shared reader).
using SearchOpts = bridge::SearchOpts;

struct SearchHit {
  std::string path;
  std::string root;
  std::string name;
  uint64_t line = 0;
  std::string snippet;
  uint64_t matchStart = 0;  // UTF-16 units inside the snippet
  uint64_t matchLen = 0;
};
Json to_json(const SearchHit& hit);

struct SearchResult {
  std::vector<SearchHit> hits;
  bool truncated = false;
  std::vector<std::string> cappedFiles;
  std::vector<std::string> unreadable;
  std::vector<std::string> goneScopes;
};
Json to_json(const SearchResult& result);

inline constexpr size_t kSearchHitLimit = 500;
inline constexpr size_t kSearchHitsPerFile = 20;
inline constexpr int kSearchLevels = 24;
inline constexpr uint64_t kSearchFileSizeLimit = 8ull * 1024 * 1024;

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

// Decodes a file's bytes: UTF-16 with a byte-order mark, else UTF-8 without
// a leading U+FEFF; none for binary (a zero byte) or invalid UTF-8.
std::optional<std::string> decode_text_file(std::string_view bytes);

// The workspace search over the snapshot's folders. It stops early with an
// empty result once `epoch` moves away from `my_epoch`.
WsResult<SearchResult> search_workspace(const WorkspaceSnapshot& snapshot, std::string_view query,
                                        const std::vector<std::string>& scopes, SortKey sort, const SearchOpts& opts,
                                        const std::atomic<uint64_t>& epoch, uint64_t my_epoch);

}  // namespace workspace
