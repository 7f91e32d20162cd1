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
#include <deque>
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
  // Binary (a zero byte) and invalid UTF-8 alike are not text.
  if (!is_nul_free_utf8(bytes)) return std::nullopt;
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

// A matching line found in a file: enough to make its hit.
struct LineHit {
  uint64_t line;
  Snippet snippet;
};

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
  int root_fd = -1;  // the root's folder, open for the whole search
  uint64_t size = 0;
  bool sized = true;  // the listing read the size; else it is read on opening
  bool regular = true;
};

struct FileOutcome {
  // Skipped: a mount point, which a listing that read it would have left out.
  enum class Status { Hits, Unreadable, TooLarge, Skipped } status = Status::Hits;
  std::vector<LineHit> lines;
  uint64_t limit_line = UINT64_MAX;
};

// Lists the scopes' folders in walk order. Items go to `publish` in batches,
// one per folder listed, so that the files can be searched while the walk
// goes on.
class Walker {
 public:
  using Publish = std::function<void(std::vector<WalkItem>&)>;

  Walker(SortKey sort, const std::atomic<uint64_t>& epoch, uint64_t my_epoch, Publish publish)
      : sort_(sort), epoch_(epoch), my_epoch_(my_epoch), publish_(std::move(publish)) {}

  bool superseded() const { return epoch_.load() != my_epoch_; }

  void walk(int dir_fd, const std::string& path, const std::string& rel, size_t root_index, int root_fd, int level) {
    walk_dir(dir_fd, path, rel, root_index, root_fd, level);
    flush();
  }

  void unreadable(std::string path) {
    batch_.push_back(WalkItem{WalkItem::Kind::Unreadable, std::move(path), {}, 0, -1, 0, true, true});
  }

  void flush() {
    if (!batch_.empty()) publish_(batch_);
    batch_.clear();
  }

  uint64_t mount_id = 0;

 private:
  void walk_dir(int dir_fd, const std::string& path, const std::string& rel, size_t root_index, int root_fd,
                int level) {
    if (superseded()) return;
    if (level >= kSearchLevels) {
      if (holds_relevant(dir_fd, path)) batch_.push_back(WalkItem{WalkItem::Kind::Truncated, {}, {}, 0, -1, 0, true, true});
      return;
    }
    // Sorted by name, the files' sizes can wait for the workers that open
    // them: the walk then makes no call per file.
    auto listing = list_dir_entries(dir_fd, path, sort_, mount_id,
                                    sort_ == SortKey::Name ? ListingDetail::FileTypesOnly : ListingDetail::Full);
    if (!listing) {
      unreadable(path);
      return;
    }
    for (auto& u : listing->unreadable) unreadable(std::move(u));
    for (const auto& rec : listing->records) {
      if (superseded()) return;
      if (rec.is_dir) {
        std::string child = path_join(path, rec.name);
        int fd = ::openat(dir_fd, rec.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
          unreadable(std::move(child));
          continue;
        }
        UniqueFd guard(fd);
        walk_dir(fd, child, rel.empty() ? rec.name : rel + "/" + rec.name, root_index, root_fd, level + 1);
      } else if (is_markdown_path(rec.name)) {
        batch_.push_back(WalkItem{WalkItem::Kind::File, path_join(path, rec.name),
                                  rel.empty() ? rec.name : rel + "/" + rec.name, root_index, root_fd, rec.size,
                                  rec.detailed, rec.is_regular});
      }
    }
    // The folder's own files go out now rather than after its parent's.
    flush();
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
  Publish publish_;
  std::vector<WalkItem> batch_;
};

FileOutcome search_one_file(const WalkItem& item, const SearchMatcher& matcher, bool whole_word,
                            SearchMatcher::Scratch& scratch, std::string& bytes, std::string& storage,
                            std::string& fold_buffer) {
  FileOutcome out;
  if (!item.regular) {
    out.status = FileOutcome::Status::Unreadable;
    return out;
  }
  if (item.sized && item.size > kSearchFileSizeLimit) {
    out.status = FileOutcome::Status::TooLarge;
    return out;
  }
  // Non-blocking: whatever sits under the name by now, opening it must not
  // wait for a writer.
  auto fd = open_beneath(item.root_fd, item.rel, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd) {
    out.status = !item.sized && fd.error() == EXDEV ? FileOutcome::Status::Skipped : FileOutcome::Status::Unreadable;
    return out;
  }
  struct stat st;
  if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    out.status = FileOutcome::Status::Unreadable;
    return out;
  }
  if (static_cast<uint64_t>(st.st_size) > kSearchFileSizeLimit) {
    // Over the limit at the first reading of its size the file is skipped;
    // grown over it since the listing read it, it is unreadable.
    out.status = item.sized ? FileOutcome::Status::Unreadable : FileOutcome::Status::TooLarge;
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

// The files the walk has found, read and matched by a few workers while the
// walk goes on. Items keep their walk order; each file's outcome is kept
// until it is taken.
class FilePipeline {
 public:
  FilePipeline(const SearchMatcher& matcher, bool whole_word, const std::atomic<uint64_t>& epoch, uint64_t my_epoch)
      : matcher_(matcher), whole_word_(whole_word), epoch_(epoch), my_epoch_(my_epoch) {
    unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    max_threads_ = std::min<size_t>(hw, kMaxThreads);
  }
  ~FilePipeline() { stop(); }
  FilePipeline(const FilePipeline&) = delete;
  FilePipeline& operator=(const FilePipeline&) = delete;

  // The walk's next items, in order (the walk's thread only).
  void add(std::vector<WalkItem>& batch) {
    size_t file_count;
    {
      std::lock_guard lock(mu_);
      for (auto& item : batch) {
        if (item.kind == WalkItem::Kind::File) files_.push_back(items_.size());
        items_.push_back(std::move(item));
        outcomes_.emplace_back();
        done_.push_back(0);
      }
      file_count = files_.size();
    }
    work_cv_.notify_all();
    // Workers start as files turn up, so a small folder costs few threads.
    while (threads_.size() < max_threads_ && threads_.size() < file_count) threads_.emplace_back([this] { work(); });
  }

  // The walk has ended: no more items come.
  void walk_ended() {
    {
      std::lock_guard lock(mu_);
      walk_ended_ = true;
    }
    work_cv_.notify_all();
  }

  // Items, once the walk has ended (they no longer change).
  const std::deque<WalkItem>& items() const { return items_; }

  // Waits for file item i's outcome; nullptr when the search was superseded.
  FileOutcome* outcome(size_t i) {
    std::unique_lock lock(mu_);
    done_cv_.wait(lock, [&] { return done_[i] || superseded(); });
    return done_[i] ? &outcomes_[i] : nullptr;
  }

  // Ends the workers; files not yet searched are left.
  void stop() {
    {
      std::lock_guard lock(mu_);
      stopped_ = true;
    }
    work_cv_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

 private:
  // At most this many files are read at a time: enough to keep reading and
  // matching ahead of the walk on a machine with many cores.
  static constexpr size_t kMaxThreads = 12;

  bool superseded() const { return epoch_.load() != my_epoch_; }

  void work() {
    SearchMatcher::Scratch scratch(matcher_);
    // One set of buffers per worker, reused for every file it reads.
    std::string bytes, storage, fold_buffer;
    for (;;) {
      const WalkItem* item;
      FileOutcome* slot;
      size_t i;
      {
        std::unique_lock lock(mu_);
        work_cv_.wait(lock, [&] { return stopped_ || next_file_ < files_.size() || walk_ended_; });
        if (stopped_ || next_file_ >= files_.size() || superseded()) break;
        i = files_[next_file_++];
        item = &items_[i];
        slot = &outcomes_[i];
      }
      FileOutcome o = search_one_file(*item, matcher_, whole_word_, scratch, bytes, storage, fold_buffer);
      {
        std::lock_guard lock(mu_);
        *slot = std::move(o);
        done_[i] = 1;
      }
      done_cv_.notify_one();
    }
    // Wake the taker in case it waits for a file nobody will search now.
    done_cv_.notify_all();
  }

  const SearchMatcher& matcher_;
  const bool whole_word_;
  const std::atomic<uint64_t>& epoch_;
  const uint64_t my_epoch_;
  size_t max_threads_ = 1;

  std::mutex mu_;
  std::condition_variable work_cv_, done_cv_;
  // Deques: their elements stay where they are while more are added.
  std::deque<WalkItem> items_;
  std::deque<FileOutcome> outcomes_;
  std::deque<char> done_;
  std::deque<size_t> files_;  // the items that are files, in walk order
  size_t next_file_ = 0;
  bool walk_ended_ = false;
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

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

  // The walk lists folders on this thread while workers read and match the
  // files found so far; the results are then taken in walk order, so the
  // answer is the one a single in-order pass would give.
  // The roots stay open until the workers have ended.
  std::vector<UniqueFd> root_fds;
  std::vector<std::string> root_paths;
  FilePipeline pipeline(matcher.value(), opts.wholeWord, epoch, my_epoch);
  Walker walker(sort, epoch, my_epoch, [&](std::vector<WalkItem>& batch) { pipeline.add(batch); });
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
    const int root_fd = root_fds[root_index].get();
    auto dir = open_beneath(root_fd, rel, O_RDONLY | O_DIRECTORY);
    if (!root_fds[root_index].valid() || !dir) {
      walker.unreadable(scope.folder);
      walker.flush();
      continue;
    }
    walker.mount_id = mount_id_of(dir->get());
    walker.walk(dir->get(), scope.folder, rel, root_index, root_fd, 0);
    if (walker.superseded()) return SearchResult{};
  }
  pipeline.walk_ended();

  const auto& items = pipeline.items();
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
    FileOutcome* outcome = pipeline.outcome(i);
    if (!outcome) {
      superseded = true;
      break;
    }
    FileOutcome& o = *outcome;
    if (o.status == FileOutcome::Status::Skipped) continue;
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
  pipeline.stop();
  if (superseded) return SearchResult{};
  if (result.hits.size() >= kSearchHitLimit) result.truncated = true;
  return result;
}

}  // namespace workspace
