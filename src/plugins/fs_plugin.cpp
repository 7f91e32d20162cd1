#include "plugins/fs_plugin.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "access/fs_scope.h"
#include "base/atomic_write.h"
#include "base/descriptors.h"
#include "base/utf8.h"
#include "bridge/decode.h"
#include "plugins/plugin_table.h"

namespace plugins {

namespace {

using base::UniqueFd;
using bridge::Answer;

constexpr const char* kNoScope = "the file-access scope is not registered";
constexpr const char* kStalePatch = "the file is not the one the patch was made for";

std::string forbidden(const std::string& path) { return "forbidden path: " + path; }

// The path argument `key`, resolved in the scope for one operation.
struct Target {
  std::string path;  // as the page sent it, for messages
  ScopedEntry entry;
};

std::string failure_text(const ScopeFailure& f, const std::string& what, const std::string& path) {
  return f.forbidden ? forbidden(path) : base::io_error(what, path, f.error);
}

Result<Target> scoped(const FsScope& scope, const host::Invocation& call, std::string_view key, LastComponent last,
                      const std::string& what, std::optional<unsigned> create_folders = std::nullopt) {
  auto path = bridge::text_arg(call, key);
  if (!path) return err(path.error());
  auto entry = scope.resolve(*path, last, create_folders);
  if (!entry) return err(failure_text(entry.error(), what, *path));
  return Target{std::move(*path), std::move(entry.value())};
}

// Opens the entry for reading without following a link there (the scope
// resolved it already; one swapped in since leads nowhere) and without
// waiting on a FIFO.
Result<UniqueFd> open_for_reading(const Target& t, int flags = 0) {
  int fd = ::openat(t.entry.folder.get(), t.entry.name.c_str(), flags | O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return err(forbidden(t.path));
    return err(base::io_error("cannot open", t.path, errno));
  }
  return UniqueFd(fd);
}

Result<std::string> read_all(const Target& t) {
  auto fd = open_for_reading(t);
  if (!fd) return err(fd.error());
  auto data = base::read_regular_fd(fd->get(), kFileReadMaxBytes);
  if (!data) return err("cannot read " + t.path + ": " + data.error());
  return data;
}

Result<uint8_t> read_byte(const Json& v) {
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > 255) return err(bridge::invalid_value(v, "u8"));
    return static_cast<uint8_t>(v.get<uint64_t>());
  }
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    if (n < 0 || n > 255) return err(bridge::invalid_value(v, "u8"));
    return static_cast<uint8_t>(n);
  }
  return err(bridge::invalid_type(v, "u8"));
}

Result<std::vector<uint8_t>> read_bytes(const Json& v) { return bridge::read_list<uint8_t>(v, read_byte); }

Result<uint32_t> read_mode(const Json& v) {
  auto n = bridge::read_u64(v);
  if (!n) return err(n.error());
  if (*n > 07777) return err(bridge::invalid_value(v, "u32 file mode"));
  return static_cast<uint32_t>(*n);
}

std::string octal(uint32_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "0o%o", mode);
  return text;
}

// A file the page writes is never made runnable, nor run as its owner:
// set-uid, set-gid and execute bits are refused. Folders need their search
// bits; only the set-id bits are refused there.
constexpr uint32_t kRefusedFileBits = 06111;
constexpr uint32_t kRefusedFolderBits = 06000;

Result<uint32_t> read_file_mode(const Json& v) {
  auto mode = read_mode(v);
  if (mode && (*mode & kRefusedFileBits))
    return err("refused file mode " + octal(*mode) + ": a written file gets no set-uid, set-gid or execute bit");
  return mode;
}

Result<uint32_t> read_folder_mode(const Json& v) {
  auto mode = read_mode(v);
  if (mode && (*mode & kRefusedFolderBits))
    return err("refused folder mode " + octal(*mode) + ": a folder gets no set-uid or set-gid bit");
  return mode;
}

struct WriteOptions {
  std::optional<bool> append, create, createNew;
  std::optional<uint32_t> mode;
};

Result<WriteOptions> read_write_options(const Json& v) {
  static const std::vector<bridge::Field<WriteOptions>> fields = {
      bridge::opt_field<WriteOptions, bool>("append", &WriteOptions::append, bridge::read_bool),
      bridge::opt_field<WriteOptions, bool>("create", &WriteOptions::create, bridge::read_bool),
      bridge::opt_field<WriteOptions, bool>("createNew", &WriteOptions::createNew, bridge::read_bool),
      bridge::opt_field<WriteOptions, uint32_t>("mode", &WriteOptions::mode, read_file_mode),
  };
  return bridge::read_record<WriteOptions>(v, "WriteFileOptions", fields, false);
}

struct TreeOptions {
  std::optional<bool> recursive;
  std::optional<uint32_t> mode;
};

Result<TreeOptions> read_tree_options(const Json& v) {
  static const std::vector<bridge::Field<TreeOptions>> fields = {
      bridge::opt_field<TreeOptions, bool>("recursive", &TreeOptions::recursive, bridge::read_bool),
      bridge::opt_field<TreeOptions, uint32_t>("mode", &TreeOptions::mode, read_folder_mode),
  };
  return bridge::read_record<TreeOptions>(v, "FsOptions", fields, false);
}

std::optional<double> millis(const struct timespec& t) {
  if (t.tv_sec == 0 && t.tv_nsec == 0) return std::nullopt;
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec / 1000000);
}

Json optional_number(std::optional<double> v) { return v ? Json(*v) : Json(nullptr); }

// What changes whenever anything changes the file: its identity, size and
// full-precision modification and status-change times (the status-change
// time cannot be set back by any tool). Null where the file system keeps
// whole-second times, which an equal-sized rewrite within a second would
// leave alike.
Json change_token(const struct stat& st) {
  if (st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0) return Json(nullptr);
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

// The metadata of the entry itself. A link where the scope resolved none
// was swapped in after the check.
Result<struct stat> entry_metadata(const Target& t, const std::string& what) {
  struct stat st {};
  if (::fstatat(t.entry.folder.get(), t.entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return err(base::io_error(what, t.path, errno));
  return st;
}

// Calls `each(name, is_dir)` for the entries of an open folder.
template <class Each>
Status<> for_each_entry(int dir_fd, const std::string& shown, Each each) {
  int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return err(base::io_error("cannot list", shown, errno));
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int e = errno;
    ::close(fd);
    return err(base::io_error("cannot list", shown, e));
  }
  Status<> result = ok();
  for (;;) {
    errno = 0;
    struct dirent* e = ::readdir(dir);
    if (e == nullptr) {
      if (errno != 0) result = err(base::io_error("cannot list", shown, errno));
      break;
    }
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      result = err(base::io_error("cannot list", shown, errno));
      break;
    }
    result = each(::dirfd(dir), name, S_ISDIR(st.st_mode));
    if (!result) break;
  }
  ::closedir(dir);
  return result;
}

Result<UniqueFd> open_subfolder(int dir_fd, const std::string& name, const std::string& shown) {
  auto fd = base::open_beneath(dir_fd, name, O_RDONLY | O_DIRECTORY);
  if (!fd) return err(base::io_error("cannot list", shown, fd.error()));
  return std::move(fd.value());
}

// Every entry below the folder must be in the scope before a recursive
// removal starts: a folder admitted only as a direct entry of a granted
// folder does not bring its contents along. Links are entries like any
// other; nothing is followed.
Status<> check_tree(const FsScope& scope, int dir_fd, const std::string& canonical, const std::string& shown) {
  return for_each_entry(dir_fd, shown, [&](int fd, const std::string& name, bool is_dir) -> Status<> {
    std::string child = canonical + "/" + name;
    if (!scope.admits(child)) return err(forbidden(shown));
    if (!is_dir) return ok();
    auto sub = open_subfolder(fd, name, shown);
    if (!sub) return err(sub.error());
    return check_tree(scope, sub->get(), child, shown);
  });
}

Status<> remove_tree(int dir_fd, const std::string& shown) {
  return for_each_entry(dir_fd, shown, [&](int fd, const std::string& name, bool is_dir) -> Status<> {
    if (is_dir) {
      auto sub = open_subfolder(fd, name, shown);
      if (!sub) return err(sub.error());
      if (auto r = remove_tree(sub->get(), shown); !r) return r;
    }
    if (::unlinkat(fd, name.c_str(), is_dir ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
      return err(base::io_error("cannot remove", shown, errno));
    return ok();
  });
}

// ---- commands ----

Result<std::string> read_file(const FsScope& scope, const host::Invocation& call) {
  auto t = scoped(scope, call, "path", LastComponent::Follow, "cannot open");
  if (!t) return err(t.error());
  return read_all(*t);
}

// Replaces the file with `contents` and answers the written file's change
// token, as a stat of the path answers it, so the caller can tell later
// that the file still holds what it wrote. Only the file this call wrote
// gets one: one that replaced it meanwhile has another identity.
Answer replace_answering_change(const Target& t, const std::string& contents, const base::AtomicWriteOptions& atomic) {
  struct stat written {};
  bool known = false;
  auto r = base::write_file_atomic_at(
      t.entry.folder.get(), t.entry.name, t.path,
      [&](int fd) {
        auto w = base::write_all(fd, contents.data(), contents.size());
        known = w && ::fstat(fd, &written) == 0;
        return w;
      },
      atomic);
  if (!r) return err(r.error());
  auto now = entry_metadata(t, "cannot read the metadata of");
  if (!known || !now || now->st_ino != written.st_ino || now->st_dev != written.st_dev) return Json(nullptr);
  return Json{{"change", change_token(*now)}};
}

Answer write_file(const FsScope& scope, const host::Invocation& call, bool text) {
  // A link at the path leads to the file that is written (the link stays a
  // link); the scope resolved it, and that file must be in the scope too.
  auto t = scoped(scope, call, "path", LastComponent::Follow, "cannot write");
  if (!t) return err(t.error());
  std::string contents;
  if (text) {
    auto data = bridge::text_arg(call, "data");
    if (!data) return err(data.error());
    contents = std::move(*data);
  } else {
    auto data = bridge::arg<std::vector<uint8_t>>(call, "data", read_bytes);
    if (!data) return err(data.error());
    contents.assign(data->begin(), data->end());
  }
  auto options = bridge::opt_arg<WriteOptions>(call, "options", read_write_options);
  if (!options) return err(options.error());
  const WriteOptions o = options->value_or(WriteOptions{});
  if (o.append.value_or(false)) {
    int fd = ::openat(t->entry.folder.get(), t->entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT)
      return err(errno == ELOOP ? forbidden(t->path) : base::io_error("cannot read", t->path, errno));
    if (fd >= 0) {
      UniqueFd guard(fd);
      auto old = base::read_regular_fd(fd, kFileReadMaxBytes);
      if (!old) return err("cannot read " + t->path + ": " + old.error());
      contents.insert(0, *old);
    }
  }
  base::AtomicWriteOptions atomic;
  atomic.create = o.create.value_or(true);
  atomic.create_new = o.createNew.value_or(false);
  if (o.mode) atomic.mode = *o.mode;
  return replace_answering_change(*t, contents, atomic);
}

// How many bytes of valid UTF-8 text hold its first `units` UTF-16 code
// units; none when the text is shorter or the count ends inside a character.
std::optional<size_t> head_bytes(std::string_view s, uint64_t units) {
  size_t i = 0;
  while (units > 0) {
    // Runs of ASCII, most of a Markdown text, eight bytes at a time.
    if (units >= 8 && i + 8 <= s.size()) {
      uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        units -= 8;
        continue;
      }
    }
    if (i >= s.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(s[i]);
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const uint64_t u = len == 4 ? 2 : 1;
    if (u > units) return std::nullopt;
    units -= u;
    i += len;
  }
  return i;
}

// The same for its last `units` code units.
std::optional<size_t> tail_bytes(std::string_view s, uint64_t units) {
  size_t i = s.size();
  while (units > 0) {
    if (i == 0) return std::nullopt;
    size_t start = i - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    const uint64_t u = static_cast<unsigned char>(s[start]) >= 0xF0 ? 2 : 1;
    if (u > units) return std::nullopt;
    units -= u;
    i = start;
  }
  return s.size() - i;
}

uint64_t utf16_units(std::string_view s) {
  uint64_t n = 0;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

// Replaces a text file this caller wrote with a change of it: the first
// `keepStart` and last `keepEnd` UTF-16 code units of the file stay, `data`
// comes between them, and the whole must come to `length` code units. The
// file must still answer the change token `base` its caller was given; any
// doubt refuses the patch and leaves the file, and the caller writes the
// whole text instead. Sending only the change spares carrying a long text
// across the bridge at every save.
Answer patch_text_file(const FsScope& scope, const host::Invocation& call) {
  auto t = scoped(scope, call, "path", LastComponent::Follow, "cannot write");
  if (!t) return err(t.error());
  auto base_token = bridge::text_arg(call, "base");
  if (!base_token) return err(base_token.error());
  auto data = bridge::text_arg(call, "data");
  if (!data) return err(data.error());
  auto keep_start = bridge::u64_arg(call, "keepStart");
  if (!keep_start) return err(keep_start.error());
  auto keep_end = bridge::u64_arg(call, "keepEnd");
  if (!keep_end) return err(keep_end.error());
  auto length = bridge::u64_arg(call, "length");
  if (!length) return err(length.error());
  auto fd = open_for_reading(*t);
  if (!fd) return err(fd.error());
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return err(base::io_error("cannot read the metadata of", t->path, errno));
  const Json now = change_token(st);
  if (!now.is_string() || now.get<std::string>() != *base_token) return err(std::string(kStalePatch) + " (changed)");
  auto old = base::read_regular_fd(fd->get(), kFileReadMaxBytes);
  if (!old) return err("cannot read " + t->path + ": " + old.error());
  const auto head = head_bytes(*old, *keep_start);
  const auto tail = tail_bytes(*old, *keep_end);
  if (!head || !tail || *head + *tail > old->size()) return err(std::string(kStalePatch) + " (too short)");
  if (*keep_start + *keep_end + utf16_units(*data) != *length)
    return err(std::string(kStalePatch) + " (another length)");
  std::string contents;
  contents.reserve(*head + data->size() + *tail);
  contents.append(*old, 0, *head).append(*data).append(*old, old->size() - *tail, *tail);
  return replace_answering_change(*t, contents, base::AtomicWriteOptions{});
}

// ---- compare-and-write of several text files ----

struct RewriteItem {
  std::string path, expected, data;
};

Result<RewriteItem> read_rewrite_item(const Json& v) {
  static const std::vector<bridge::Field<RewriteItem>> fields = {
      bridge::field<RewriteItem, std::string>("path", &RewriteItem::path, bridge::read_text),
      bridge::field<RewriteItem, std::string>("expected", &RewriteItem::expected, bridge::read_text),
      bridge::field<RewriteItem, std::string>("data", &RewriteItem::data, bridge::read_text),
  };
  return bridge::read_record<RewriteItem>(v, "RewriteItem", fields, false);
}

Json outcome(const char* kind, const char* reason) { return Json{{"kind", kind}, {"reason", reason}}; }

// What a text file holds now, as read_text_file reads it: none when it is
// missing, an error when it cannot be read or is not UTF-8.
enum class Read { Text, Missing, Failed };

Read read_text_now(const ScopedEntry& entry, std::string& text) {
  int fd = ::openat(entry.folder.get(), entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Read::Missing : Read::Failed;
  UniqueFd guard(fd);
  auto data = base::read_regular_fd(fd, kFileReadMaxBytes);
  if (!data || !base::is_valid_utf8(*data)) return Read::Failed;
  text = std::move(*data);
  return Read::Text;
}

// Replaces the file with `data` only while it holds `expected`, then reads
// it back: {kind: changed} when it holds `data` afterwards; {kind: unchanged,
// reason: missing} when it is gone; {kind: conflict, reason:
// external-modified} when it holds something else (nothing is written), or
// post-write-diverged when something else stands there after the write;
// {kind: failed, reason: io} when nothing was written, outcome-unknown when
// a failed write left neither text. The folder of a file replaced is
// added to `written`, to be flushed once for all its files.
Json rewrite_one(const FsScope& scope, const RewriteItem& item, std::vector<UniqueFd>& written) {
  auto entry = scope.resolve(item.path, LastComponent::Follow);
  if (!entry) {
    const ScopeFailure& f = entry.error();
    return !f.forbidden && (f.error == ENOENT || f.error == ENOTDIR) ? outcome("unchanged", "missing")
                                                                     : outcome("failed", "io");
  }
  std::string current;
  switch (read_text_now(*entry, current)) {
    case Read::Missing: return outcome("unchanged", "missing");
    case Read::Failed: return outcome("failed", "io");
    case Read::Text: break;
  }
  if (current != item.expected) return outcome("conflict", "external-modified");
  base::AtomicWriteOptions atomic;
  atomic.flush_folder = false;
  auto r = base::write_file_atomic_at(
      entry->folder.get(), entry->name, item.path,
      [&](int fd) { return base::write_all(fd, item.data.data(), item.data.size()); }, atomic);
  if (r) {
    int dup = ::fcntl(entry->folder.get(), F_DUPFD_CLOEXEC, 0);
    if (dup >= 0) written.emplace_back(dup);
  }
  std::string after;
  const Read got = read_text_now(*entry, after);
  if (got == Read::Failed) return outcome("failed", "outcome-unknown");
  const auto holds = [&](const std::string& text) { return got == Read::Text && after == text; };
  if (!r) {
    if (holds(item.data)) return Json{{"kind", "changed"}};
    return holds(item.expected) ? outcome("failed", "io") : outcome("failed", "outcome-unknown");
  }
  return holds(item.data) ? Json{{"kind", "changed"}} : outcome("conflict", "post-write-diverged");
}

// Compares and writes each item in turn (items naming the same file one
// after the other, as sent), then flushes each folder written in once.
Answer rewrite_text_files(const FsScope& scope, const host::Invocation& call) {
  auto items = bridge::arg<std::vector<RewriteItem>>(call, "items", [](const Json& v) {
    return bridge::read_list<RewriteItem>(v, bridge::Reader<RewriteItem>(read_rewrite_item));
  });
  if (!items) return err(items.error());
  Json answers = Json::array();
  std::vector<UniqueFd> written;
  for (const auto& item : *items) answers.push_back(rewrite_one(scope, item, written));
  std::vector<std::pair<dev_t, ino_t>> flushed;
  for (const auto& folder : written) {
    struct stat st {};
    if (::fstat(folder.get(), &st) == 0) {
      const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
      if (std::find(flushed.begin(), flushed.end(), id) != flushed.end()) continue;
      flushed.push_back(id);
    }
    base::flush_folder(folder.get());
  }
  return answers;
}

Answer exists(const FsScope& scope, const host::Invocation& call) {
  auto path = bridge::text_arg(call, "path");
  if (!path) return err(path.error());
  auto entry = scope.resolve(*path, LastComponent::Follow);
  if (!entry) {
    const ScopeFailure& f = entry.error();
    if (!f.forbidden && (f.error == ENOENT || f.error == ENOTDIR)) return Json(false);
    return err(failure_text(f, "cannot check", *path));
  }
  struct stat st {};
  if (::fstatat(entry->folder.get(), entry->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Json(false);
    return err(base::io_error("cannot check", *path, errno));
  }
  if (S_ISLNK(st.st_mode)) return err(forbidden(*path));
  return Json(true);
}

Answer make_dir(const FsScope& scope, const host::Invocation& call) {
  auto options = bridge::opt_arg<TreeOptions>(call, "options", read_tree_options);
  if (!options) return err(options.error());
  TreeOptions o = options->value_or(TreeOptions{});
  mode_t mode = o.mode.value_or(0777);
  bool recursive = o.recursive.value_or(false);
  auto t = scoped(scope, call, "path", LastComponent::Follow, "cannot create folder",
                  recursive ? std::optional<unsigned>(mode) : std::nullopt);
  if (!t) return err(t.error());
  if (::mkdirat(t->entry.folder.get(), t->entry.name.c_str(), mode) == 0) return Json(nullptr);
  int e = errno;
  if (recursive && e == EEXIST) {
    auto st = entry_metadata(*t, "cannot create folder");
    if (st && S_ISDIR(st->st_mode)) return Json(nullptr);
  }
  return err(base::io_error("cannot create folder", t->path, e));
}

Answer remove_path(const FsScope& scope, const host::Invocation& call) {
  auto options = bridge::opt_arg<TreeOptions>(call, "options", read_tree_options);
  if (!options) return err(options.error());
  bool recursive = options->value_or(TreeOptions{}).recursive.value_or(false);
  auto t = scoped(scope, call, "path", LastComponent::Keep, "cannot remove");
  if (!t) return err(t.error());
  auto st = entry_metadata(*t, "cannot remove");
  if (!st) return err(st.error());
  const int folder = t->entry.folder.get();
  const char* name = t->entry.name.c_str();
  if (S_ISDIR(st->st_mode) && recursive) {
    auto dir = open_subfolder(folder, t->entry.name, t->path);
    if (!dir) return err(dir.error());
    if (!scope.admits_tree(t->entry.canonical)) {
      if (auto r = check_tree(scope, dir->get(), t->entry.canonical, t->path); !r) return err(r.error());
    }
    if (auto r = remove_tree(dir->get(), t->path); !r) return err(r.error());
  }
  if (::unlinkat(folder, name, S_ISDIR(st->st_mode) ? AT_REMOVEDIR : 0) != 0)
    return err(base::io_error("cannot remove", t->path, errno));
  return Json(nullptr);
}

Answer rename_path(const FsScope& scope, const host::Invocation& call) {
  auto from = scoped(scope, call, "oldPath", LastComponent::Keep, "cannot rename");
  if (!from) return err(from.error());
  auto to = scoped(scope, call, "newPath", LastComponent::Keep, "cannot rename");
  if (!to) return err(to.error());
  if (::renameat(from->entry.folder.get(), from->entry.name.c_str(), to->entry.folder.get(), to->entry.name.c_str()) !=
      0)
    return err(base::io_error("cannot rename", from->path, errno));
  return Json(nullptr);
}

Answer copy_file(const FsScope& scope, const host::Invocation& call) {
  auto from = scoped(scope, call, "fromPath", LastComponent::Follow, "cannot open");
  if (!from) return err(from.error());
  auto to = scoped(scope, call, "toPath", LastComponent::Follow, "cannot write");
  if (!to) return err(to.error());
  auto source = open_for_reading(*from);
  if (!source) return err(source.error());
  struct stat st {};
  if (::fstat(source->get(), &st) != 0) return err(base::io_error("cannot copy", from->path, errno));
  if (!S_ISREG(st.st_mode)) return err("cannot copy " + from->path + ": not a regular file");
  base::AtomicWriteOptions atomic;
  // The copy may be read and written as the original; it is not made
  // runnable, nor run as its owner.
  atomic.mode = st.st_mode & 07777 & ~kRefusedFileBits;
  auto r = base::write_file_atomic_at(
      to->entry.folder.get(), to->entry.name, to->path, [&](int fd) { return base::copy_fd(source->get(), fd); },
      atomic);
  if (!r) return err(r.error());
  return Json(nullptr);
}

Answer read_dir(const FsScope& scope, const host::Invocation& call) {
  auto t = scoped(scope, call, "path", LastComponent::Follow, "cannot list");
  if (!t) return err(t.error());
  auto fd = open_for_reading(*t, O_DIRECTORY);
  if (!fd) return err(fd.error());
  DIR* dir = ::fdopendir(fd->get());
  if (dir == nullptr) return err(base::io_error("cannot list", t->path, errno));
  int dfd = fd->release();
  Json entries = Json::array();
  errno = 0;
  while (struct dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
    }
    entries.push_back(Json{{"name", base::lossy_utf8(name)},
                           {"isDirectory", type == DT_DIR},
                           {"isFile", type == DT_REG},
                           {"isSymlink", type == DT_LNK}});
  }
  int read_error = errno;
  ::closedir(dir);
  if (read_error != 0) return err(base::io_error("cannot list", t->path, read_error));
  return entries;
}

Answer stat_path(const FsScope& scope, const host::Invocation& call) {
  auto t = scoped(scope, call, "path", LastComponent::Follow, "cannot read the metadata of");
  if (!t) return err(t.error());
  auto st = entry_metadata(*t, "cannot read the metadata of");
  if (!st) return err(st.error());
  if (S_ISLNK(st->st_mode)) return err(forbidden(t->path));
  return Json{{"isFile", S_ISREG(st->st_mode)},
              {"isDirectory", S_ISDIR(st->st_mode)},
              {"isSymlink", false},
              {"size", static_cast<uint64_t>(st->st_size)},
              {"mtime", optional_number(millis(st->st_mtim))},
              {"atime", optional_number(millis(st->st_atim))},
              {"change", change_token(*st)},
              {"birthtime", nullptr},
              {"readonly", (st->st_mode & 0222) == 0},
              {"dev", static_cast<uint64_t>(st->st_dev)},
              {"ino", static_cast<uint64_t>(st->st_ino)},
              {"mode", static_cast<uint64_t>(st->st_mode)},
              {"nlink", static_cast<uint64_t>(st->st_nlink)},
              {"uid", static_cast<uint64_t>(st->st_uid)},
              {"gid", static_cast<uint64_t>(st->st_gid)}};
}

}  // namespace

host::Plugin make_fs_plugin() {
  using Fn = Answer (*)(const FsScope&, const host::Invocation&);
  auto task = [](std::string name, Fn fn) {
    return bridge::prompt_task_command(std::move(name), [fn](host::App& app, host::Invocation& call) {
      const FsScope* scope = app.state<FsScope>();
      if (scope == nullptr) return call.responder->reject(kNoScope);
      bridge::respond(call, fn(*scope, call));
    });
  };
  auto read_task = [](std::string name, bool text) {
    return bridge::prompt_task_command(std::move(name), [text](host::App& app, host::Invocation& call) {
      const FsScope* scope = app.state<FsScope>();
      if (scope == nullptr) return call.responder->reject(kNoScope);
      auto data = read_file(*scope, call);
      if (!data) {
        call.responder->reject(data.error());
      } else if (!text) {
        call.responder->resolve_bytes(std::vector<uint8_t>(data->begin(), data->end()));
      } else if (!base::is_valid_utf8(*data)) {
        call.responder->reject("file is not valid UTF-8: " + call.payload.value("path", std::string()));
      } else {
        call.responder->resolve(std::move(*data));
      }
    });
  };
  return make_table_plugin(
      "fs",
      {
          read_task("read_file", false),
          read_task("read_text_file", true),
          task("write_file", [](const FsScope& s, const host::Invocation& c) { return write_file(s, c, false); }),
          task("write_text_file", [](const FsScope& s, const host::Invocation& c) { return write_file(s, c, true); }),
          task("patch_text_file", patch_text_file),
          task("rewrite_text_files", rewrite_text_files),
          task("exists", exists),
          task("mkdir", make_dir),
          task("remove", remove_path),
          task("rename", rename_path),
          task("copy_file", copy_file),
          task("read_dir", read_dir),
          task("stat", stat_path),
      });
}

}  // namespace plugins
