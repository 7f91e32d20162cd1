/*
 * Turns a collection name and an optional scope key into one file path, then reads, replaces,
 * deletes or lists the files kept there. Reading, writing and removing all go through target_of,
 * so they agree on the path. The one piece of shared state is the write lock: writing and removing
 * take it, while reading and listing do not and rely on the replacement being atomic. The commands
 * at the end decode their arguments, call these functions and turn the outcome into a JSON answer.
 */
#include "documents/ext_data.h"

#include <dirent.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/atomic_write.h"
#include "base/json.h"
#include "base/lock.h"
#include "base/log.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "bridge/decode.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockFailed = "poisoned lock: another task failed inside";
// Far above any list of recent workspaces; a file this large is not one of ours.
constexpr size_t kMaxCollectionBytes = 64 * 1024 * 1024;
constexpr std::string_view kJson = ".json";

// Serialises every write and removal across all windows, so that reading
// the current file, keeping it aside and replacing it happen as one step.
std::mutex& write_lock() {
  static std::mutex mu;
  return mu;
}

// Plain ranges, so the locale has no say and no code point above ASCII passes.
bool is_kept_ascii(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// CON, PRN, AUX, NUL, and COM or LPT followed by one digit.
bool is_device_name(std::string stem) {
  for (auto& ch : stem)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  // The size test limits the match to a single digit: COM1 is a device name, COM10 is not.
  return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '0' &&
         stem[3] <= '9';
}

// "~" and 16 hex digits of a BLAKE2b hash of the exact bytes of `name`. No
// name the file-name rule keeps as it is holds "~", so a marked stem never
// meets a plain one, and two names share a mark only by a 64-bit collision.
std::string name_mark(std::string_view name) {
  // The digest has 16 bytes, of which the first 8 give the 16 hex digits. BLAKE2b mixes the output
  // length into its result, so another digest size would change the marks and existing files would
  // no longer be found.
  unsigned char digest[crypto_generichash_BYTES_MIN];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(name.data()), name.size(), nullptr,
                     0);
  static const char digits[] = "0123456789abcdef";
  std::string mark = "~";
  for (size_t i = 0; i < 8; ++i) {
    mark += digits[digest[i] >> 4];
    mark += digits[digest[i] & 15];
  }
  return mark;
}

bool is_json_object(const std::string& text) {
  if (!base::is_valid_utf8(text)) return false;
  // With exceptions off, a syntax error yields a discarded value instead of a throw, so empty or
  // broken text counts as no object.
  Json parsed = Json::parse(text, nullptr, false);
  return !parsed.is_discarded() && parsed.is_object();
}

// The folder is kept beside the full path because a write has to create it first.
struct Target {
  std::string folder;
  std::string path;
};

Result<Target> target_of(const std::string& app_data_dir, std::string_view name,
                         const std::optional<std::string>& scope_key) {
  auto folder = ext_data_scope_dir(app_data_dir, scope_key);
  if (!folder) return err(folder.error());
  auto file = ext_data_collection_file(name);
  if (!file) return err(file.error());
  return Target{*folder, *folder + "/" + *file};
}

}  // namespace

Result<std::string> ext_data_file_name(std::string_view name) {
  if (base::trim_unicode_space(name).empty()) return err(kEmptyCollectionName);
  std::string out;
  for (size_t i = 0; i < name.size();) {
    // The call moves i past the whole character, so one of several bytes becomes a single
    // underscore.
    char32_t c = base::next_code_point(name, i);
    out += is_kept_ascii(c) ? static_cast<char>(c) : '_';
  }
  // The blank check above guarantees a first character here. The prefix also leaves something once
  // trailing dots go: "..." becomes "c..." and then "c".
  if (out.front() == '.') out.insert(0, "c");
  // Only the part before the first dot counts, so "con.txt" becomes "ccon.txt".
  if (is_device_name(out.substr(0, out.find('.')))) out.insert(0, "c");
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out + ".json";
}

Result<std::string> ext_data_collection_file(std::string_view name) {
  auto file = ext_data_file_name(name);
  if (!file) return err(file.error());
  // Equal length alone does not prove the name was kept: "a b" gives "a_b.json", 8 bytes for 3 +
  // 5, yet that does not start with the name.
  if (file->size() == name.size() + kJson.size() && file->starts_with(name)) return file;
  file->resize(file->size() - kJson.size());
  return *file + name_mark(name) + std::string(kJson);
}

std::string ext_data_base_dir(const std::string& app_data_dir) { return app_data_dir + "/" + kExtDataFolder; }

Result<std::string> ext_data_scope_dir(const std::string& app_data_dir, const std::optional<std::string>& scope_key) {
  // An empty folder would turn into "/ext-data" at the root of the file system.
  if (app_data_dir.empty()) return err("无法解析应用数据目录");
  const std::string root = ext_data_base_dir(app_data_dir);
  if (!scope_key || base::trim_unicode_space(*scope_key).empty()) return root;
  const std::string& key = *scope_key;
  // Slashes become underscores, so a path used as a key stays one folder: "/home/me" gives the
  // stem "_home_me" and, being changed, a mark.
  auto stem = ext_data_file_name(key);
  if (!stem) return err(stem.error());
  // A key the rule keeps as it is names its folder; any other key (one
  // whose ".json" ends would be cut off among them) gets its mark.
  const bool plain = stem->size() == key.size() + kJson.size() && stem->starts_with(key) && !key.ends_with(kJson);
  while (stem->size() > kJson.size() && stem->ends_with(kJson)) stem->resize(stem->size() - kJson.size());
  // The test for plain had to run before the loop shortened the stem. The key "a.json" goes from
  // "a.json.json" to "a", and only its mark tells it from the key "a".
  if (!plain) *stem += name_mark(key);
  return root + "/" + kExtDataScopesFolder + "/" + *stem;
}

Result<std::optional<std::string>> read_ext_data(const std::string& app_data_dir, std::string_view name,
                                                 const std::optional<std::string>& scope_key) {
  auto target = target_of(app_data_dir, name, scope_key);
  if (!target) return err(target.error());
  auto text = base::read_file_if_exists(target->path, kMaxCollectionBytes);
  if (!text) return err(text.error());
  if (*text && !base::is_valid_utf8(**text)) return err(base::os_error_text(EILSEQ));
  return text;
}

Status<> write_ext_data(const std::string& app_data_dir, std::string_view name, const std::string& content,
                        const std::optional<std::string>& scope_key) {
  auto target = target_of(app_data_dir, name, scope_key);
  if (!target) return err(target.error());
  std::error_code ec;
  fs::create_directories(target->folder, ec);
  if (ec) return err(ec.message());

  auto lock = base::lock_or_none(write_lock());
  if (!lock) return err(kLockFailed);

  // What is there now decides: a file that cannot be read is never written
  // over, and one that is not a collection is kept before it is replaced.
  auto current = base::read_file_if_exists(target->path, kMaxCollectionBytes);
  if (!current) return err(current.error());
  // The new content itself is not checked: text such as [1] is stored as given and put aside by
  // the next write. When putting aside fails, the write stops before replacing anything.
  if (*current && !is_json_object(**current)) {
    auto aside = base::keep_aside(target->path);
    if (!aside) return err(aside.error());
    base::log_line("ext-data", "集合文件不是 JSON 对象，已另存为 " + *aside);
  }
  base::AtomicWriteOptions options;
  options.mode = 0600;
  return base::write_file_atomic(
      target->path, [&](int fd) { return base::write_all(fd, content.data(), content.size()); }, options);
}

Status<> remove_ext_data(const std::string& app_data_dir, std::string_view name,
                         const std::optional<std::string>& scope_key) {
  auto target = target_of(app_data_dir, name, scope_key);
  if (!target) return err(target.error());
  // The same lock as writing, so a removal cannot fall between a write's look at the current file
  // and its replacement.
  auto lock = base::lock_or_none(write_lock());
  if (!lock) return err(kLockFailed);
  // ENOTDIR means a part of the path is not a folder, so the collection cannot exist there and
  // counts as removed.
  if (::unlink(target->path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
    return err(base::os_error_text(errno));
  return ok();
}

// Walks the base folder only, not the scopes below it. A marked file is listed by its marked stem,
// not by the name it was written under.
Result<std::vector<std::string>> ext_data_keys(const std::string& app_data_dir) {
  if (app_data_dir.empty()) return err("无法解析应用数据目录");
  const std::string root = ext_data_base_dir(app_data_dir);
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT) return std::vector<std::string>();
    return err(base::os_error_text(errno));
  }
  std::vector<std::string> stems;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, and
    // reaching the end leaves it unchanged.
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      // Saved first, because closedir may overwrite errno.
      int e = errno;
      ::closedir(dir);
      if (e != 0) return err(base::os_error_text(e));
      break;
    }
    std::string file = entry->d_name;
    // A name that starts with a dot has no extension.
    if (file.empty() || file.front() == '.') continue;
    // Only the last dot splits, so "a.b.json" gives "a.b".
    auto dot = file.rfind('.');
    if (dot == std::string::npos || file.compare(dot + 1, std::string::npos, "json") != 0) continue;
    struct stat st {};
    // Leaves out folders named like collections and entries deleted since they were listed. stat
    // follows links, so a link to a regular file counts.
    if (::stat((root + "/" + file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::string stem = file.substr(0, dot);
    if (base::is_valid_utf8(stem)) stems.push_back(std::move(stem));
  }
  std::sort(stems.begin(), stems.end());
  return stems;
}

namespace {

struct CollectionArgs {
  std::string name;
  std::optional<std::string> scope_key;
};

Result<CollectionArgs, Json> collection_args(const host::Invocation& inv) {
  auto name = bridge::text_arg(inv, "name");
  if (!name) return err(Json(name.error()));
  auto scope = bridge::opt_text_arg(inv, "scopeKey");
  if (!scope) return err(Json(scope.error()));
  return CollectionArgs{std::move(*name), std::move(*scope)};
}

bridge::Answer null_or_error(const Status<>& done) {
  if (!done) return err(done.error());
  return Json(nullptr);
}

}  // namespace

bridge::Answer cmd_ext_data_read(host::App& app, const host::Invocation& inv) {
  auto args = collection_args(inv);
  if (!args) return err(args.error());
  auto text = read_ext_data(app.app_data_dir(), args->name, args->scope_key);
  if (!text) return err(text.error());
  // null stands for a missing file, so the page can tell it from a collection that holds empty
  // text.
  if (!*text) return Json(nullptr);
  return Json(std::move(**text));
}

bridge::Answer cmd_ext_data_write(host::App& app, const host::Invocation& inv) {
  auto args = collection_args(inv);
  if (!args) return err(args.error());
  auto content = bridge::text_arg(inv, "content");
  if (!content) return err(content.error());
  return null_or_error(write_ext_data(app.app_data_dir(), args->name, *content, args->scope_key));
}

bridge::Answer cmd_ext_data_remove(host::App& app, const host::Invocation& inv) {
  auto args = collection_args(inv);
  if (!args) return err(args.error());
  return null_or_error(remove_ext_data(app.app_data_dir(), args->name, args->scope_key));
}

bridge::Answer cmd_ext_data_keys(host::App& app, const host::Invocation&) {
  auto keys = ext_data_keys(app.app_data_dir());
  if (!keys) return err(keys.error());
  return Json(*keys);
}

bridge::Answer cmd_ext_data_dir(host::App& app, const host::Invocation&) {
  if (app.app_data_dir().empty()) return err("无法解析应用数据目录");
  // A path may hold bytes that are not UTF-8, which a JSON string cannot carry. The folder need
  // not exist yet.
  return Json(base::lossy_utf8(ext_data_base_dir(app.app_data_dir())));
}
