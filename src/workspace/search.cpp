#include "workspace/search.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <fcntl.h>
#include <pcre2.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/utf8.h"
#include "workspace/names.h"
#include "workspace/roots.h"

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

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void fold_char(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  } else if (c == 0x130) {
    // The one character whose full lower case is longer than one character.
    out += "i\xCC\x87";
  } else {
    append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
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

void utf16_to_utf8(std::string_view bytes, bool little, std::string& out) {
  out.clear();
  out.reserve(bytes.size());
  size_t n = bytes.size() / 2;
  auto unit = [&](size_t k) -> char16_t {
    auto a = static_cast<unsigned char>(bytes[2 * k]), b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return little ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
  };
  for (size_t k = 1; k < n; ++k) {
    char16_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
      char16_t v = unit(k + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
        ++k;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
      continue;
    }
    append_utf8(out, u);
  }
}

// The decoded text of a file as a view into `bytes` or into `storage`.
std::optional<std::string_view> decode_into(std::string_view bytes, std::string& storage) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    utf16_to_utf8(bytes, true, storage);
    return std::string_view(storage);
  }
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    utf16_to_utf8(bytes, false, storage);
    return std::string_view(storage);
  }
  if (std::memchr(bytes.data(), 0, bytes.size())) return std::nullopt;
  if (!base::is_valid_utf8(bytes)) return std::nullopt;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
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

const std::string& needle_of(const SearchMatcher& m) { return m.needle(); }

// A matching line found in a file: enough to make its hit.
struct LineHit {
  uint64_t line;
  Snippet snippet;
};

// Matching lines of a whole text, at most `max_lines`. Literal queries are
// looked for in the whole text first, so lines without the literal are
// never split or matched one by one.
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
  if (m.kind() == SearchMatcher::Kind::Regex) {
    for_each_line(text, take);
    return;
  }
  std::string_view haystack = text;
  bool same_offsets = true;
  if (m.kind() == SearchMatcher::Kind::FoldedLiteral) {
    if (is_ascii(text) || ascii_fold_suffices(needle_of(m), text)) {
      ascii_lower_into(text, fold_buffer);
    } else {
      fold_buffer = fold_case(text);
      same_offsets = false;
    }
    haystack = fold_buffer;
  }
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
      size_t h_next = static_cast<size_t>(static_cast<const char*>(nl) - H) + 1;
      if (same_offsets) {
        t_line = h_next;
      } else {
        const void* tn = std::memchr(T + t_line, '\n', text.size() - t_line);
        t_line = tn ? static_cast<size_t>(static_cast<const char*>(tn) - T) + 1 : text.size();
      }
      h_line = h_next;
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

struct Scope {
  std::string folder;
  std::string root;
  std::string requested;
};

struct WalkItem {
  enum class Kind { File, Unreadable, Truncated } kind;
  std::string path;
  std::string rel;  // below the root, for opening
  size_t root_index = 0;
  uint64_t size = 0;
  bool regular = true;
};

struct FileOutcome {
  enum class Status { Hits, Unreadable, TooLarge } status = Status::Hits;
  std::vector<LineHit> lines;
  uint64_t limit_line = UINT64_MAX;
};

class Walker {
 public:
  Walker(SortKey sort, const std::atomic<uint64_t>& epoch, uint64_t my_epoch)
      : sort_(sort), epoch_(epoch), my_epoch_(my_epoch) {}

  bool superseded() const { return epoch_.load() != my_epoch_; }

  void walk(int dir_fd, const std::string& path, const std::string& rel, size_t root_index, int level) {
    if (superseded()) return;
    if (level >= kSearchLevels) {
      if (holds_relevant(dir_fd, path)) items.push_back(WalkItem{WalkItem::Kind::Truncated, {}, {}, 0, 0, true});
      return;
    }
    auto listing = list_dir_entries(dir_fd, path, sort_, mount_id);
    if (!listing) {
      unreadable(path);
      return;
    }
    for (auto& u : listing->unreadable) unreadable(std::move(u));
    for (const auto& rec : listing->records) {
      if (superseded()) return;
      std::string child = path_join(path, rec.name);
      std::string child_rel = rel.empty() ? rec.name : rel + "/" + rec.name;
      if (rec.is_dir) {
        int fd = ::openat(dir_fd, rec.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
          unreadable(std::move(child));
          continue;
        }
        UniqueFd guard(fd);
        walk(fd, child, child_rel, root_index, level + 1);
      } else if (is_markdown_path(rec.name)) {
        items.push_back(WalkItem{WalkItem::Kind::File, std::move(child), std::move(child_rel), root_index, rec.size,
                                 rec.is_regular});
      }
    }
  }

  std::vector<WalkItem> items;
  uint64_t mount_id = 0;

 private:
  void unreadable(std::string path) {
    items.push_back(WalkItem{WalkItem::Kind::Unreadable, std::move(path), {}, 0, 0, true});
  }

  bool holds_relevant(int dir_fd, const std::string& path) {
    auto listing = list_dir_entries(dir_fd, path, sort_, mount_id);
    if (!listing) {
      unreadable(path);
      return false;
    }
    for (auto& u : listing->unreadable) unreadable(std::move(u));
    for (const auto& rec : listing->records)
      if (rec.is_dir || is_markdown_path(rec.name)) return true;
    return false;
  }

  SortKey sort_;
  const std::atomic<uint64_t>& epoch_;
  uint64_t my_epoch_;
};

FileOutcome search_one_file(const WalkItem& item, int root_fd, const SearchMatcher& matcher, bool whole_word,
                            SearchMatcher::Scratch& scratch, std::string& bytes, std::string& storage,
                            std::string& fold_buffer) {
  FileOutcome out;
  if (!item.regular) {
    out.status = FileOutcome::Status::Unreadable;
    return out;
  }
  if (item.size > kSearchFileSizeLimit) {
    out.status = FileOutcome::Status::TooLarge;
    return out;
  }
  // Non-blocking: whatever sits under the name by now, opening it must not
  // wait for a writer.
  auto fd = open_beneath(root_fd, item.rel, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd) {
    out.status = FileOutcome::Status::Unreadable;
    return out;
  }
  struct stat st;
  if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > kSearchFileSizeLimit) {
    out.status = FileOutcome::Status::Unreadable;
    return out;
  }
  bytes.resize(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() * 2 + 1);
    ssize_t n = ::read(fd->get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.status = FileOutcome::Status::Unreadable;
      return out;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (got > kSearchFileSizeLimit) {
      out.status = FileOutcome::Status::Unreadable;
      return out;
    }
  }
  auto text = decode_into(std::string_view(bytes.data(), got), storage);
  if (!text) {
    out.status = FileOutcome::Status::Unreadable;
    return out;
  }
  match_text(matcher, *text, whole_word, scratch, fold_buffer, kSearchHitsPerFile + 1, out.lines, out.limit_line);
  return out;
}

}  // namespace

// ---- options and records ----

Json to_json(const SearchHit& hit) {
  Json j = Json::object();
  j["path"] = hit.path;
  j["root"] = hit.root;
  j["name"] = hit.name;
  j["line"] = hit.line;
  j["snippet"] = hit.snippet;
  j["matchStart"] = hit.matchStart;
  j["matchLen"] = hit.matchLen;
  return j;
}

Json to_json(const SearchResult& result) {
  Json j = Json::object();
  Json hits = Json::array();
  for (const auto& h : result.hits) hits.push_back(to_json(h));
  j["hits"] = std::move(hits);
  j["truncated"] = result.truncated;
  j["cappedFiles"] = result.cappedFiles;
  j["unreadable"] = result.unreadable;
  j["goneScopes"] = result.goneScopes;
  return j;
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
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  m.code_ = std::shared_ptr<void>(code, [](void* c) { pcre2_code_free(static_cast<pcre2_code*>(c)); });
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

std::optional<std::string> decode_text_file(std::string_view bytes) {
  std::string storage;
  auto text = decode_into(bytes, storage);
  if (!text) return std::nullopt;
  return std::string(*text);
}

// ---- the workspace search ----

WsResult<SearchResult> search_workspace(const WorkspaceSnapshot& snapshot, std::string_view query,
                                        const std::vector<std::string>& scopes, SortKey sort, const SearchOpts& opts,
                                        const std::atomic<uint64_t>& epoch, uint64_t my_epoch) {
  SearchResult result;
  std::string_view q = base::trim_unicode_space(query);
  if (q.empty()) return result;
  auto matcher = SearchMatcher::build(q, opts);
  if (!matcher) return err(matcher.error());

  std::vector<Scope> kept;
  for (const auto& requested : scopes) {
    auto guarded = normalize_path(requested);
    if (!guarded) return err(guarded.error());
    auto resolved = resolve_workspace_path(requested, snapshot.roots, true, false);
    if (!resolved) return err(resolved.error());
    struct stat st;
    if (::lstat(resolved->path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      result.goneScopes.push_back(requested);
      continue;
    }
    std::string key = path_compare_key(resolved->path);
    const std::string* root = nullptr;
    for (const auto& r : snapshot.roots)
      if (path_starts_with(key, path_compare_key(r))) root = &r;
    if (!root) return ws_err("outsideWorkspace", "搜索范围不属于当前工作区：" + requested);
    kept.push_back(Scope{resolved->path, *root, requested});
  }
  // A scope inside another would be searched twice; whichever comes first
  // in the list, the inner one goes.
  std::vector<Scope> scoped;
  for (size_t i = 0; i < kept.size(); ++i) {
    std::string ki = path_compare_key(kept[i].folder);
    bool drop = false;
    for (size_t j = 0; j < kept.size() && !drop; ++j) {
      if (i == j) continue;
      std::string kj = path_compare_key(kept[j].folder);
      drop = ki == kj ? j < i : path_starts_with(ki, kj);
    }
    if (!drop) scoped.push_back(kept[i]);
  }

  // Walk first (cheap: listings only), then read and match the files on a
  // few threads while the results are taken in walk order, so the answer
  // is the one a single in-order pass would give.
  Walker walker(sort, epoch, my_epoch);
  std::vector<UniqueFd> root_fds;
  std::vector<std::string> root_paths;
  for (const auto& scope : scoped) {
    size_t root_index = root_paths.size();
    for (size_t k = 0; k < root_paths.size(); ++k)
      if (root_paths[k] == scope.root) root_index = k;
    if (root_index == root_paths.size()) {
      auto fd = open_root_dir(scope.root);
      root_paths.push_back(scope.root);
      root_fds.push_back(fd ? std::move(fd.value()) : UniqueFd());
    }
    std::string rel = scope.folder.size() > scope.root.size() ? scope.folder.substr(scope.root.size()) : "";
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    if (!root_fds[root_index].valid()) {
      walker.items.push_back(WalkItem{WalkItem::Kind::Unreadable, scope.folder, {}, 0, 0, true});
      continue;
    }
    auto dir = open_beneath(root_fds[root_index].get(), rel, O_RDONLY | O_DIRECTORY);
    if (!dir) {
      walker.items.push_back(WalkItem{WalkItem::Kind::Unreadable, scope.folder, {}, 0, 0, true});
      continue;
    }
    walker.mount_id = mount_id_of(dir->get());
    walker.walk(dir->get(), scope.folder, rel, root_index, 0);
    if (walker.superseded()) return SearchResult{};
  }

  const auto& items = walker.items;
  std::vector<size_t> files;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].kind == WalkItem::Kind::File) files.push_back(i);
  std::vector<FileOutcome> outcomes(items.size());
  std::vector<char> done(items.size(), 0);
  std::mutex mu;
  std::condition_variable cv;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  const SearchMatcher& m = matcher.value();
  auto worker = [&] {
    SearchMatcher::Scratch scratch(m);
    std::string bytes, storage, fold_buffer;
    for (;;) {
      size_t k = next.fetch_add(1);
      if (k >= files.size() || stop.load() || epoch.load() != my_epoch) break;
      size_t i = files[k];
      FileOutcome o = search_one_file(items[i], root_fds[items[i].root_index].get(), m, opts.wholeWord, scratch, bytes,
                                      storage, fold_buffer);
      {
        std::lock_guard lock(mu);
        outcomes[i] = std::move(o);
        done[i] = 1;
      }
      cv.notify_all();
    }
    // Wake the taker in case it waits for a file nobody will search now.
    cv.notify_all();
  };
  unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  size_t thread_count = std::min<size_t>({files.size(), hw, 8});
  std::vector<std::thread> threads;
  for (size_t t = 0; t < thread_count; ++t) threads.emplace_back(worker);

  bool superseded = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (epoch.load() != my_epoch) {
      superseded = true;
      break;
    }
    if (result.hits.size() >= kSearchHitLimit) break;
    const WalkItem& item = items[i];
    if (item.kind == WalkItem::Kind::Unreadable) {
      result.unreadable.push_back(item.path);
      continue;
    }
    if (item.kind == WalkItem::Kind::Truncated) {
      result.truncated = true;
      continue;
    }
    {
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return done[i] || epoch.load() != my_epoch; });
      if (!done[i]) {
        superseded = true;
        break;
      }
    }
    FileOutcome& o = outcomes[i];
    if (o.status == FileOutcome::Status::TooLarge) {
      result.truncated = true;
      continue;
    }
    if (o.status == FileOutcome::Status::Unreadable) {
      result.unreadable.push_back(item.path);
      continue;
    }
    uint64_t stopped_at = UINT64_MAX;
    for (size_t k = 0; k < o.lines.size(); ++k) {
      if (k == kSearchHitsPerFile) {
        if (std::find(result.cappedFiles.begin(), result.cappedFiles.end(), item.path) == result.cappedFiles.end())
          result.cappedFiles.push_back(item.path);
        stopped_at = o.lines[k].line;
        break;
      }
      if (result.hits.size() >= kSearchHitLimit) {
        result.truncated = true;
        stopped_at = o.lines[k].line;
        break;
      }
      SearchHit hit;
      hit.path = item.path;
      hit.root = root_paths[item.root_index];
      hit.name = last_component(item.path);
      hit.line = o.lines[k].line;
      hit.snippet = std::move(o.lines[k].snippet.text);
      hit.matchStart = o.lines[k].snippet.matchStart;
      hit.matchLen = o.lines[k].snippet.matchLen;
      result.hits.push_back(std::move(hit));
    }
    if (o.limit_line < stopped_at) result.truncated = true;
  }
  stop.store(true);
  for (auto& t : threads) t.join();
  if (superseded) return SearchResult{};
  if (result.hits.size() >= kSearchHitLimit) result.truncated = true;
  return result;
}

}  // namespace workspace
