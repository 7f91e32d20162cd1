#include "workspace/search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "base/utf8.h"
#include "workspace/names.h"
#include "workspace/roots.h"

namespace workspace {

namespace {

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
        base::append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
        ++k;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      base::append_utf8(out, 0xFFFD);
      continue;
    }
    base::append_utf8(out, u);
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
      if (holds_relevant(dir_fd, path))
        batch_.push_back(WalkItem{WalkItem::Kind::Truncated, {}, {}, 0, -1, 0, true, true});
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
    done_cv_.notify_all();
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
    done_cv_.notify_all();
  }

  // Item i once the walk has put it in, or null when the walk ended (or the
  // search was superseded) with fewer items. A deque's elements stay where
  // they are while more are added, so the item may be read without the lock.
  const WalkItem* item(size_t i) {
    std::unique_lock lock(mu_);
    done_cv_.wait(lock, [&] { return i < items_.size() || walk_ended_ || superseded(); });
    return i < items_.size() ? &items_[i] : nullptr;
  }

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

std::optional<std::string> decode_text_file(std::string_view bytes) {
  std::string storage;
  auto text = decode_into(bytes, storage);
  if (!text) return std::nullopt;
  return std::string(*text);
}

// ---- the workspace search ----

WsResult<SearchResult> search_workspace(const WorkspaceSnapshot& snapshot, std::string_view query,
                                        const std::vector<std::string>& scopes, SortKey sort, const SearchOpts& opts,
                                        const std::atomic<uint64_t>& epoch, uint64_t my_epoch,
                                        const FirstHits& first_hits) {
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

  // The roots and scope folders are opened first; they stay open until the
  // walk and the workers have ended.
  struct Start {
    std::string folder, rel;
    size_t root_index;
    UniqueFd dir;
  };
  std::vector<UniqueFd> root_fds;
  std::vector<std::string> root_paths;
  std::vector<Start> starts;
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
    UniqueFd dir;
    if (root_fds[root_index].valid()) {
      auto opened = open_beneath(root_fds[root_index].get(), rel, O_RDONLY | O_DIRECTORY);
      if (opened) dir = std::move(opened.value());
    }
    starts.push_back(Start{scope.folder, std::move(rel), root_index, std::move(dir)});
  }

  // The walk lists folders on a thread of its own while workers read and
  // match the files found so far, and this thread takes the outcomes in walk
  // order as they come, so the answer is the one a single in-order pass
  // would give and the first hits are known before the walk has ended.
  FilePipeline pipeline(matcher.value(), opts.wholeWord, epoch, my_epoch);
  std::thread walk_thread([&] {
    Walker walker(sort, epoch, my_epoch, [&](std::vector<WalkItem>& batch) { pipeline.add(batch); });
    for (auto& start : starts) {
      if (!start.dir.valid()) {
        walker.unreadable(start.folder);
        walker.flush();
        continue;
      }
      walker.mount_id = mount_id_of(start.dir.get());
      walker.walk(start.dir.get(), start.folder, start.rel, start.root_index, root_fds[start.root_index].get(), 0);
      if (walker.superseded()) break;
    }
    pipeline.walk_ended();
  });
  struct JoinWalk {
    std::thread& t;
    ~JoinWalk() {
      if (t.joinable()) t.join();
    }
  } join_walk{walk_thread};

  bool superseded = false;
  bool first_hits_sent = false;
  for (size_t i = 0;; ++i) {
    if (epoch.load() != my_epoch) {
      superseded = true;
      break;
    }
    if (result.hits.size() >= kSearchHitLimit) break;
    const WalkItem* next = pipeline.item(i);
    if (!next) break;
    const WalkItem& item = *next;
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
    if (first_hits && !first_hits_sent && !result.hits.empty()) {
      first_hits(result);
      first_hits_sent = true;
    }
  }
  // The walk adds workers as it goes: it ends before they are stopped.
  walk_thread.join();
  pipeline.stop();
  if (superseded) return SearchResult{};
  if (result.hits.size() >= kSearchHitLimit) result.truncated = true;
  return result;
}

}  // namespace workspace
