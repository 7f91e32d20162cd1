/*
 * Searches texts held in memory and replaces in them, line by line, with one matcher and one
 * scratch built per call from the trimmed query. The search stops at hit limits and returns what
 * it has, marked as truncated where lines or hits were left out. Both replace calls run the same
 * per-line routine and give up the whole call when the engine cannot finish a line. The replace
 * across files differs in that it gets its texts from the reader and drops results that equal the
 * original. The JSON readers and writers carry inputs in and outcomes out.
 */
#include "workspace/open_search.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "base/utf8.h"
#include "bridge/decode.h"
#include "workspace/names.h"

namespace workspace {

namespace {

// ASCII is answered without ICU. From 0x80 to 0xBF Unicode has no upper-case letter, so those code
// points need no lookup either.
bool is_upper_letter(char32_t c) {
  if (c >= 'A' && c <= 'Z') return true;
  return c >= 0xC0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

// The lookup starts at 0x80 here, lower than for upper case, because "ª", "µ" and "º" lie below
// 0xC0 and are lower case.
bool is_lower_letter(char32_t c) {
  if (c >= 'a' && c <= 'z') return true;
  return c >= 0x80 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

icu::UnicodeString to_unicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string to_utf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

Result<TextFileInput> read_text_file_input(const Json& v) {
  static const std::vector<bridge::Field<TextFileInput>> fields = {
      bridge::field<TextFileInput, std::string>("path", &TextFileInput::path, bridge::read_text),
      bridge::field<TextFileInput, std::string>("name", &TextFileInput::name, bridge::read_text),
      bridge::field<TextFileInput, std::string>("content", &TextFileInput::content, bridge::read_text),
  };
  return bridge::read_record<TextFileInput>(v, "TextFileInput", fields, true);
}

Result<ReplaceTextInput> read_replace_text_input(const Json& v) {
  static const std::vector<bridge::Field<ReplaceTextInput>> fields = {
      bridge::field<ReplaceTextInput, std::string>("path", &ReplaceTextInput::path, bridge::read_text),
      bridge::field<ReplaceTextInput, std::string>("text", &ReplaceTextInput::text, bridge::read_text),
  };
  return bridge::read_record<ReplaceTextInput>(v, "ReplaceTextInput", fields, true);
}

Json to_json(const ReplaceOutcome& outcome) {
  Json j = Json::object();
  j["path"] = outcome.path;
  j["text"] = outcome.text;
  j["count"] = outcome.count;
  return j;
}

// Sorts the match into one of four shapes: no cased letters ("123") leaves the replacement as it
// is, all lower lowers it, all upper raises it, and a sole leading capital ("Foo") capitalises it.
// Other mixtures, such as "fooBar", leave it as it is. A one-letter match "F" counts as all upper,
// so "bar" becomes "BAR".
std::string case_preserved(std::string_view matched, std::string_view replacement) {
  bool upper = false, lower = false, upper_after_first = false;
  bool first = true;
  for (size_t i = 0; i < matched.size();) {
    char32_t c = base::next_code_point(matched, i);
    if (is_upper_letter(c)) {
      upper = true;
      if (!first) upper_after_first = true;
    }
    if (is_lower_letter(c)) lower = true;
    first = false;
  }
  if (!upper && !lower) return std::string(replacement);
  // The root locale keeps the result the same under every user's language; Turkish rules, for
  // instance, would map "I" and "i" differently.
  if (lower && !upper) return to_utf8(to_unicode(replacement).toLower(icu::Locale::getRoot()));
  if (upper && !lower) return to_utf8(to_unicode(replacement).toUpper(icu::Locale::getRoot()));
  // Both cases occur from here on. In "1Foo" the capital is not the first character, so it ends
  // here too. The empty test guarantees that there is a first character to read below.
  if (upper_after_first || replacement.empty()) return std::string(replacement);
  // After the next call i is the byte length of the first character, so a multi-byte one is raised
  // whole instead of being cut.
  size_t i = 0;
  base::next_code_point(replacement, i);
  std::string out = to_utf8(to_unicode(replacement.substr(0, i)).toUpper(icu::Locale::getRoot()));
  while (i < replacement.size()) {
    size_t start = i;
    base::next_code_point(replacement, i);
    out += fold_case(replacement.substr(start, i - start));
  }
  return out;
}

WsResult<SearchResult> search_open_files(std::string_view query, const std::vector<TextFileInput>& files,
                                         const SearchOpts& opts) {
  SearchResult result;
  std::string_view q = base::trim_unicode_space(query);
  // A blank query is an empty result, not an error, and the options are not looked at.
  if (q.empty()) return result;
  auto matcher = SearchMatcher::build(q, opts);
  if (!matcher) return err(matcher.error());
  SearchMatcher::Scratch scratch(matcher.value());
  for (const auto& file : files) {
    size_t file_hits = 0;
    // Returning false from the callback only ends the lines of the current file; this flag carries
    // the stop to the loop over files.
    bool stop_all = false;
    for_each_line(file.content, [&](uint64_t number, std::string_view line) {
      bool limit_hit = false;
      auto hit = matcher->find_line_match(line, opts.wholeWord, scratch, &limit_hit);
      // A line the engine gave up on was not fully searched.
      if (limit_hit) result.truncated = true;
      if (!hit) return true;
      // Tested before adding, so a result of exactly kSearchHitLimit hits is not marked truncated;
      // it takes one more matching line to set the mark.
      if (result.hits.size() >= kSearchHitLimit) {
        result.truncated = true;
        stop_all = true;
        return false;
      }
      Snippet s = build_snippet(line, hit->first, hit->second);
      result.hits.push_back(SearchHit{file.path, "", file.name, number, std::move(s.text), s.matchStart, s.matchLen});
      // A line adds at most one hit. Reaching the per-file limit moves on to the next file and
      // does not set `truncated`.
      return ++file_hits < kSearchHitsPerFile;
    });
    if (stop_all) break;
  }
  return result;
}

namespace {

// Replaces every match in `text` into `outcome`; false when the engine gave
// up on a line.
bool replace_in_text(const SearchMatcher& matcher, SearchMatcher::Scratch& scratch, std::string_view text,
                     std::string_view replacement, const SearchOpts& opts, bool preserve_case,
                     ReplaceOutcome& outcome) {
  // Output is appended, so the caller must pass an outcome with empty text and a count of 0. When
  // the result is false it holds only part of the text and must be dropped.
  std::string& result = outcome.text;
  result.reserve(text.size());
  size_t start = 0;
  // A text ending in a newline leaves start equal to the size, so no extra empty line is searched
  // after it.
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    size_t content_end = end;
    // "\r" before "\n" is line ending; so is a lone "\r" ending the text.
    if (content_end > start && text[content_end - 1] == '\r') --content_end;
    // The match sees the line without its ending, so a replacement cannot swallow it. For
    // "ab\r\ncd" the newline is at 3 and content_end is 2: "ab" is searched, then "\r" and "\n"
    // are put back unchanged.
    std::string_view line = text.substr(start, content_end - start);
    // Byte offset in the line up to which input has been written or replaced. The text between
    // matches is copied from here, which relies on matches arriving in ascending order without
    // overlap.
    size_t copied = 0;
    bool complete = matcher.for_each_match(line, opts.wholeWord, scratch, [&](size_t s, size_t e) {
      result.append(line.substr(copied, s - copied));
      std::string_view matched = line.substr(s, e - s);
      if (preserve_case) {
        result += case_preserved(matched, replacement);
      } else {
        result.append(replacement);
      }
      copied = e;
      ++outcome.count;
      return true;
    });
    if (!complete) return false;
    // The rest after the last match, or the whole line when nothing matched.
    result.append(line.substr(copied));
    result.append(text.substr(content_end, end - content_end));
    if (nl == std::string_view::npos) break;
    result += '\n';
    start = nl + 1;
  }
  return true;
}

}  // namespace

WsResult<std::vector<ReplaceOutcome>> replace_text_batch(std::string_view query, std::string_view replacement,
                                                         const std::vector<ReplaceTextInput>& items,
                                                         const SearchOpts& opts, bool preserve_case) {
  std::vector<ReplaceOutcome> out;
  std::string_view q = base::trim_unicode_space(query);
  if (q.empty()) {
    // One outcome per item in the same order, as with a real query, with the text unchanged.
    for (const auto& item : items) out.push_back(ReplaceOutcome{item.path, item.text, 0});
    return out;
  }
  auto matcher = SearchMatcher::build(q, opts);
  if (!matcher) return err(matcher.error());
  SearchMatcher::Scratch scratch(matcher.value());
  for (const auto& item : items) {
    ReplaceOutcome outcome{item.path, {}, 0};
    // The engine gave up on a line: a count of what it found before would
    // pass for the whole answer, so the call fails instead.
    if (!replace_in_text(*matcher, scratch, item.text, replacement, opts, preserve_case, outcome))
      return ws_err("badRegex", "正则表达式匹配超出引擎上限，未执行替换：" + item.path);
    out.push_back(std::move(outcome));
  }
  return out;
}

Json to_json(const FileReplaceOutcome& outcome) {
  Json j = Json::object();
  j["path"] = outcome.path;
  // A missing file has neither count nor texts; a file with count 0 has a count but no texts, so
  // unchanged contents are not sent back.
  if (outcome.missing) {
    j["missing"] = true;
    return j;
  }
  j["count"] = outcome.count;
  if (outcome.count > 0) {
    j["original"] = outcome.original;
    j["text"] = outcome.text;
  }
  return j;
}

Result<std::vector<FileReplaceOutcome>, std::string> replace_in_files(std::string_view query,
                                                                      std::string_view replacement,
                                                                      const std::vector<std::string>& paths,
                                                                      const FileReader& read, const SearchOpts& opts,
                                                                      bool preserve_case) {
  // An empty query replaces nothing; the files are still read, so a missing
  // or unreadable one is told as with any other query.
  std::string_view q = base::trim_unicode_space(query);
  // Both stay empty for a blank query. The scratch is filled only after the matcher was built
  // without error, so testing the scratch below also proves that matcher->value() may be used.
  std::optional<WsResult<SearchMatcher>> matcher;
  std::optional<SearchMatcher::Scratch> scratch;
  if (!q.empty()) {
    matcher.emplace(SearchMatcher::build(q, opts));
    if (!*matcher) return err(matcher->error().text());
    scratch.emplace(matcher->value());
  }
  std::vector<FileReplaceOutcome> out;
  out.reserve(paths.size());
  for (const auto& path : paths) {
    auto text = read(path);
    if (!text) return err(std::move(text.error()));
    FileReplaceOutcome file{path};
    // A missing file does not end the call, unlike a read error; it keeps its place in the
    // results.
    if (!text->has_value()) {
      file.missing = true;
      out.push_back(std::move(file));
      continue;
    }
    ReplaceOutcome replaced{path, {}, 0};
    if (scratch && !replace_in_text(matcher->value(), *scratch, **text, replacement, opts, preserve_case, replaced))
      return err(WorkspaceError{"badRegex", "正则表达式匹配超出引擎上限，未执行替换：" + path}.text());
    // A replacement equal to what it replaces changes nothing.
    if (replaced.count > 0 && replaced.text != **text) {
      // The count covers all matches once the text differs at all, including those whose
      // replacement was identical. If a case-insensitive "a" is replaced by "a" in "aA", the count
      // is 2 though one letter changes.
      file.count = replaced.count;
      // The texts are moved only now, since the comparison above needed both.
      file.original = std::move(**text);
      file.text = std::move(replaced.text);
    }
    out.push_back(std::move(file));
  }
  return out;
}

}  // namespace workspace
