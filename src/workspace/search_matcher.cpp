#include "workspace/search_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

#include "base/utf8.h"

namespace workspace {

namespace {

// Engine limits: a pattern that backtracks without end stops at these and
// the line counts as not fully searched.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;
constexpr uint32_t kHeapLimitKiB = 20 * 1024;

size_t char_len_at(std::string_view s, size_t i) {
  size_t j = i;
  base::next_code_point(s, j);
  return j - i;
}

char32_t code_point_before(std::string_view s, size_t i) {
  size_t b = i - 1;
  while (b > 0 && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
  size_t j = b;
  return base::next_code_point(s, j);
}

bool is_word_char(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  UChar32 u = static_cast<UChar32>(c);
  return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(u) & U_GC_N_MASK) != 0;
}

void fold_char(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  } else if (c == 0x130) {
    // The one character whose full lower case is longer than one character.
    out += "i\xCC\x87";
  } else {
    base::append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
  }
}

bool is_ascii(std::string_view s) {
  size_t i = 0;
  const char* d = s.data();
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, d + i, 8);
    if (w & 0x8080808080808080ULL) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(d[i]) >= 0x80) return false;
  return true;
}

void ascii_lower_into(std::string_view s, std::string& out) {
  out.resize(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
}

// The folded line with, for each folded byte, the byte range of the
// original character that produced it.
struct FoldedLine {
  std::string text;
  std::vector<uint32_t> from, to;
};

void fold_line(std::string_view line, FoldedLine& f) {
  f.text.clear();
  f.from.clear();
  f.to.clear();
  for (size_t i = 0; i < line.size();) {
    size_t start = i;
    char32_t c = base::next_code_point(line, i);
    size_t before = f.text.size();
    fold_char(f.text, c);
    for (size_t k = before; k < f.text.size(); ++k) {
      f.from.push_back(static_cast<uint32_t>(start));
      f.to.push_back(static_cast<uint32_t>(i));
    }
  }
}

uint64_t utf16_units(std::string_view s) {
  uint64_t n = 0;
  for (size_t i = 0; i < s.size();) {
    char32_t c = base::next_code_point(s, i);
    n += c >= 0x10000 ? 2 : 1;
  }
  return n;
}

// A query of ASCII letters can only meet ASCII text after folding: the only
// other characters whose lower case is ASCII are KELVIN SIGN (k) and
// U+0130 (i plus a dot). Without them, folding ASCII alone finds the same
// occurrences at the same offsets.
bool ascii_fold_suffices(std::string_view needle, std::string_view text) {
  if (!is_ascii(needle)) return false;
  if (needle.find('k') != std::string_view::npos && text.find("\xE2\x84\xAA") != std::string_view::npos) return false;
  if (needle.find('i') != std::string_view::npos && text.find("\xC4\xB0") != std::string_view::npos) return false;
  return true;
}

// An ASCII code unit that every match of the compiled pattern holds (its
// first, else its last literal one), as the engine reports it. A letter is
// answered in lower case and stands for both cases, since an inline option
// may make it caseless; K and S are left out, as they also match non-ASCII
// characters caselessly.
std::optional<char> required_code_unit(pcre2_code* code) {
  for (auto [type_what, unit_what] : {std::pair{PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT},
                                      std::pair{PCRE2_INFO_LASTCODETYPE, PCRE2_INFO_LASTCODEUNIT}}) {
    uint32_t type = 0, unit = 0;
    if (pcre2_pattern_info(code, type_what, &type) != 0 || type != 1) continue;
    if (pcre2_pattern_info(code, unit_what, &unit) != 0 || unit == 0 || unit >= 0x80) continue;
    char c = static_cast<char>(unit >= 'A' && unit <= 'Z' ? unit | 0x20 : unit);
    if (c == 'k' || c == 's') continue;
    return c;
  }
  return std::nullopt;
}

// Matches the lines of `text` that hold the prefilter's literal, found in
// the whole text: the lines between them are never split or matched. A
// line's "\r" before its "\n" is left out; `strip_final_cr` also leaves
// out one that ends the text. Stops when `take` answers false.
void match_candidate_lines(const LiteralFinder& finder, std::string_view text, bool strip_final_cr,
                           const std::function<bool(uint64_t, std::string_view)>& take) {
  const char* T = text.data();
  size_t line_start = 0;  // the start of line `line_no`
  uint64_t line_no = 1;
  while (line_start < text.size()) {
    size_t p = finder.find(text, line_start);
    if (p == std::string_view::npos) return;
    std::string_view before = text.substr(line_start, p - line_start);
    if (size_t lines = count_newlines(before)) {
      line_no += lines;
      line_start = static_cast<size_t>(static_cast<const char*>(memrchr(before.data(), '\n', before.size())) - T) + 1;
    }
    const void* nl = std::memchr(T + p, '\n', text.size() - p);
    size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - T) : text.size();
    size_t content_end = end;
    if ((nl || strip_final_cr) && content_end > line_start && T[content_end - 1] == '\r') --content_end;
    if (!take(line_no, text.substr(line_start, content_end - line_start))) return;
    if (!nl) return;
    line_start = end + 1;
    ++line_no;
  }
}

}  // namespace

// Matching lines of a whole text, at most `max_lines`.
void match_text(const SearchMatcher& m, std::string_view text, bool whole_word, SearchMatcher::Scratch& scratch,
                std::string& fold_buffer, size_t max_lines, std::vector<LineHit>& out, uint64_t& limit_line) {
  auto take = [&](uint64_t line_no, std::string_view line) {
    bool limit = false;
    auto hit = m.find_line_match(line, whole_word, scratch, &limit);
    if (limit && limit_line == UINT64_MAX) limit_line = line_no;
    if (!hit) return true;
    out.push_back(LineHit{line_no, build_snippet(line, hit->first, hit->second)});
    return out.size() < max_lines;
  };
  const LiteralFinder& finder = m.prefilter();
  if (m.kind() == SearchMatcher::Kind::Regex) {
    if (finder.empty()) {
      for_each_line(text, take);
    } else {
      match_candidate_lines(finder, text, false, take);
    }
    return;
  }
  if (m.kind() == SearchMatcher::Kind::Literal || ascii_fold_suffices(m.needle(), text)) {
    match_candidate_lines(finder, text, true, take);
    return;
  }
  // A folded needle that is not ASCII never meets ASCII text.
  if (!is_ascii(m.needle()) && is_ascii(text)) return;
  // Folding changes lengths: find the needle in the folded text and follow
  // its lines in the original one.
  fold_buffer = fold_case(text);
  std::string_view haystack = fold_buffer;
  const std::string& needle = m.needle();
  const char* H = haystack.data();
  const char* T = text.data();
  size_t h_line = 0, t_line = 0;
  uint64_t line_no = 1;
  while (h_line < haystack.size()) {
    size_t p = haystack.find(needle, h_line);
    if (p == std::string_view::npos) return;
    // Move both cursors to the line that holds p.
    for (;;) {
      const void* nl = std::memchr(H + h_line, '\n', p - h_line);
      if (!nl) break;
      h_line = static_cast<size_t>(static_cast<const char*>(nl) - H) + 1;
      const void* tn = std::memchr(T + t_line, '\n', text.size() - t_line);
      t_line = tn ? static_cast<size_t>(static_cast<const char*>(tn) - T) + 1 : text.size();
      ++line_no;
    }
    const void* tn = std::memchr(T + t_line, '\n', text.size() - t_line);
    size_t t_end = tn ? static_cast<size_t>(static_cast<const char*>(tn) - T) : text.size();
    size_t content_end = t_end;
    if (content_end > t_line && T[content_end - 1] == '\r') --content_end;
    if (!take(line_no, text.substr(t_line, content_end - t_line))) return;
    if (!tn) return;
    const void* hn = std::memchr(H + h_line, '\n', haystack.size() - h_line);
    if (!hn) return;
    h_line = static_cast<size_t>(static_cast<const char*>(hn) - H) + 1;
    t_line = t_end + 1;
    ++line_no;
  }
}

// ---- matcher ----

SearchMatcher::Scratch::Scratch(const SearchMatcher& matcher) {
  if (matcher.kind_ != Kind::Regex) return;
  auto* code = static_cast<pcre2_code*>(matcher.code_.get());
  match_data_ = pcre2_match_data_create_from_pattern(code, nullptr);
  auto* ctx = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(ctx, kMatchLimit);
  pcre2_set_depth_limit(ctx, kDepthLimit);
  pcre2_set_heap_limit(ctx, kHeapLimitKiB);
  auto* stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
  if (stack) pcre2_jit_stack_assign(ctx, nullptr, stack);
  match_context_ = ctx;
  jit_stack_ = stack;
}

SearchMatcher::Scratch::~Scratch() {
  if (match_data_) pcre2_match_data_free(static_cast<pcre2_match_data*>(match_data_));
  if (match_context_) pcre2_match_context_free(static_cast<pcre2_match_context*>(match_context_));
  if (jit_stack_) pcre2_jit_stack_free(static_cast<pcre2_jit_stack*>(jit_stack_));
}

WsResult<SearchMatcher> SearchMatcher::build(std::string_view query, const SearchOpts& opts) {
  SearchMatcher m;
  if (!opts.regex) {
    m.kind_ = opts.caseSensitive ? Kind::Literal : Kind::FoldedLiteral;
    m.needle_ = opts.caseSensitive ? std::string(query) : fold_case(query);
    if (opts.caseSensitive || is_ascii(m.needle_)) m.prefilter_ = LiteralFinder(m.needle_, !opts.caseSensitive);
    return m;
  }
  m.kind_ = Kind::Regex;
  uint32_t options = PCRE2_UTF | PCRE2_UCP;
  if (!opts.caseSensitive) options |= PCRE2_CASELESS;
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(query.data()), query.size(), options, &error_code,
                                   &error_offset, nullptr);
  if (!code) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error_code, buffer, sizeof buffer);
    std::string message = reinterpret_cast<const char*>(buffer);
    message += " at offset " + std::to_string(error_offset);
    return ws_err("badRegex", "正则表达式不合法：" + message);
  }
  // Compiled to machine code once per search; every thread's scratch runs it.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  m.code_ = std::shared_ptr<void>(code, [](void* c) { pcre2_code_free(static_cast<pcre2_code*>(c)); });
  if (std::string prefix = regex_literal_prefix(query, !opts.caseSensitive); !prefix.empty()) {
    m.prefilter_ = LiteralFinder(std::move(prefix), !opts.caseSensitive);
  } else if (auto unit = required_code_unit(code)) {
    m.prefilter_ = LiteralFinder(std::string(1, *unit), true);
  }
  return m;
}

bool SearchMatcher::for_each_match(std::string_view line, bool whole_word, Scratch& scratch,
                                   const std::function<bool(size_t, size_t)>& on_match) const {
  if (kind_ == Kind::Regex) {
    auto* code = static_cast<pcre2_code*>(code_.get());
    auto* md = static_cast<pcre2_match_data*>(scratch.match_data_);
    auto* ctx = static_cast<pcre2_match_context*>(scratch.match_context_);
    auto subject = reinterpret_cast<PCRE2_SPTR>(line.data());
    size_t start = 0;
    while (start <= line.size()) {
      int rc = pcre2_match(code, subject, line.size(), start, PCRE2_NO_UTF_CHECK, md, ctx);
      if (rc == PCRE2_ERROR_NOMATCH) return true;
      if (rc < 0) return false;  // a limit (match, depth, heap, JIT stack) or another engine failure
      PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
      size_t s = ov[0], e = ov[1];
      if (e <= s) {
        // An empty match: the next try starts one character further.
        size_t at = std::max(start, e);
        if (at >= line.size()) return true;
        start = at + char_len_at(line, at);
        continue;
      }
      if (!whole_word || is_whole_word_match(line, s, e)) {
        if (!on_match(s, e)) return true;
      }
      start = e;
    }
    return true;
  }
  if (kind_ == Kind::Literal) {
    size_t pos = 0;
    while (pos <= line.size()) {
      size_t at = line.find(needle_, pos);
      if (at == std::string_view::npos) return true;
      size_t end = at + needle_.size();
      if (!whole_word || is_whole_word_match(line, at, end)) {
        if (!on_match(at, end)) return true;
        pos = end;
      } else {
        pos = at + char_len_at(line, at);
      }
    }
    return true;
  }
  // Folded literal: search the folded line, answer ranges of the original.
  thread_local FoldedLine folded;
  bool ascii = is_ascii(line);
  if (ascii) {
    ascii_lower_into(line, folded.text);
  } else {
    fold_line(line, folded);
  }
  const std::string& f = folded.text;
  size_t pos = 0, last_end = 0;
  while (pos <= f.size()) {
    size_t at = f.find(needle_, pos);
    if (at == std::string::npos) return true;
    size_t end = at + needle_.size();
    size_t s = ascii ? at : folded.from[at];
    size_t e = ascii ? end : folded.to[end - 1];
    if (s >= last_end && (!whole_word || is_whole_word_match(line, s, e))) {
      if (!on_match(s, e)) return true;
      last_end = e;
      pos = end;
    } else {
      pos = at + char_len_at(f, at);
    }
  }
  return true;
}

std::optional<std::pair<size_t, size_t>> SearchMatcher::find_line_match(std::string_view line, bool whole_word,
                                                                        Scratch& scratch, bool* limit_hit) const {
  std::optional<std::pair<size_t, size_t>> found;
  bool complete = for_each_match(line, whole_word, scratch, [&](size_t s, size_t e) {
    found.emplace(s, e);
    return false;
  });
  if (limit_hit) *limit_hit = !complete;
  return found;
}

// ---- text helpers ----

std::string fold_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      ++i;
      continue;
    }
    fold_char(out, base::next_code_point(text, i));
  }
  return out;
}

bool is_whole_word_match(std::string_view line, size_t start, size_t end) {
  if (start > 0 && is_word_char(code_point_before(line, start))) return false;
  if (end < line.size()) {
    size_t i = end;
    if (is_word_char(base::next_code_point(line, i))) return false;
  }
  return true;
}

Snippet build_snippet(std::string_view line, size_t match_start, size_t match_end) {
  constexpr size_t kBefore = 53, kAfter = 106;
  // Character offsets of every code point boundary we need.
  size_t b = 0, m = 0, n = 0;
  for (size_t i = 0; i < line.size();) {
    if (i < match_start) {
      ++b;
    } else if (i < match_end) {
      ++m;
    }
    ++n;
    base::next_code_point(line, i);
  }
  size_t from_char = b > kBefore ? b - kBefore : 0;
  size_t to_char = std::min(n, b + m + kAfter);
  size_t from_byte = line.size(), to_byte = line.size();
  size_t ci = 0;
  for (size_t i = 0; i <= line.size();) {
    if (ci == from_char && from_byte == line.size()) from_byte = i;
    if (ci == to_char) {
      to_byte = i;
      break;
    }
    if (i == line.size()) break;
    base::next_code_point(line, i);
    ++ci;
  }
  if (from_char == n) from_byte = line.size();
  Snippet s;
  bool lead = b > kBefore;
  if (lead) s.text = "\xE2\x80\xA6";
  s.text.append(line.substr(from_byte, to_byte - from_byte));
  if (b + m + kAfter < n) s.text += "\xE2\x80\xA6";
  s.matchStart = utf16_units(line.substr(from_byte, match_start - from_byte)) + (lead ? 1 : 0);
  s.matchLen = utf16_units(line.substr(match_start, match_end - match_start));
  return s;
}

void for_each_line(std::string_view text, const std::function<bool(uint64_t, std::string_view)>& on_line) {
  size_t start = 0;
  uint64_t number = 1;
  while (start < text.size()) {
    const void* nl = std::memchr(text.data() + start, '\n', text.size() - start);
    size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
    size_t content_end = end;
    if (nl && content_end > start && text[content_end - 1] == '\r') --content_end;
    if (!on_line(number, text.substr(start, content_end - start))) return;
    if (!nl) return;
    start = end + 1;
    ++number;
  }
}

}  // namespace workspace
