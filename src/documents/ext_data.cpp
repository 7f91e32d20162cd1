#include "documents/ext_data.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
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
constexpr off_t kMaxCollectionBytes = 64 * 1024 * 1024;

// Serialises every write and removal across all windows; the temporary-name
// counter is read and advanced only while it is held.
struct WriteState {
  std::mutex mu;
  uint64_t next_temp = 0;
};

WriteState& write_state() {
  static WriteState state;
  return state;
}

bool is_kept_ascii(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// CON, PRN, AUX, NUL, and COM or LPT followed by one digit.
bool is_device_name(std::string stem) {
  for (auto& ch : stem)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '0' &&
         stem[3] <= '9';
}

struct FileText {
  std::string bytes;
  bool valid_utf8 = true;
};

// The whole file; none when it does not exist. Only a regular file of a
// sensible size is read, and opening never waits (a FIFO in its place).
Result<std::optional<FileText>> read_collection_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<FileText>();
    return err(base::os_error_text(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return err(base::os_error_text(e));
  }
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxCollectionBytes) {
    ::close(fd);
    return err(base::os_error_text(S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EINVAL : EFBIG));
  }
  FileText text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return err(base::os_error_text(e));
    }
    if (n == 0) break;
    text.bytes.append(buf, static_cast<size_t>(n));
    if (static_cast<off_t>(text.bytes.size()) > kMaxCollectionBytes) {
      ::close(fd);
      return err(base::os_error_text(EFBIG));
    }
  }
  ::close(fd);
  text.valid_utf8 = base::is_valid_utf8(text.bytes);
  return std::optional<FileText>(std::move(text));
}

bool is_json_object(const FileText& text) {
  if (!text.valid_utf8) return false;
  Json parsed = Json::parse(text.bytes, nullptr, false);
  return !parsed.is_discarded() && parsed.is_object();
}

long long unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A copy that never replaces an existing file, for file systems without
// hard links.
Status<> copy_to_new(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return err(base::os_error_text(errno));
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return err(base::os_error_text(e));
  }
  auto copied = base::copy_fd(in, out);
  if (copied && ::fsync(out) != 0) copied = err(base::os_error_text(errno));
  ::close(in);
  ::close(out);
  if (!copied) ::unlink(to.c_str());
  return copied;
}

// Gives the current file a second name "<file>.corrupt-<unix seconds>" (a
// suffix when that is taken) before anything replaces it.
Result<std::string> keep_aside(const std::string& path) {
  const std::string stamp = path + ".corrupt-" + std::to_string(std::max(0LL, unix_seconds()));
  for (int n = 0; n < 1000; ++n) {
    std::string aside = n == 0 ? stamp : stamp + "-" + std::to_string(n);
    if (::link(path.c_str(), aside.c_str()) == 0) return aside;
    if (errno == EEXIST) continue;
    // No hard links here: an exclusive copy keeps it as well.
    if (auto copied = copy_to_new(path, aside); !copied) return err(copied.error());
    return aside;
  }
  return err(base::os_error_text(EEXIST));
}

Status<> sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return err(base::os_error_text(errno));
  int rc = ::fsync(fd);
  int e = errno;
  ::close(fd);
  return rc == 0 ? Status<>(ok()) : err(base::os_error_text(e));
}

// A temporary file beside `path` that did not exist before: "<path>.tmp.<n>"
// with the next counter value, skipping names left by an earlier run.
Result<std::pair<std::string, int>> create_temp(const std::string& path, uint64_t& counter) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string temp = path + ".tmp." + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return std::pair<std::string, int>(std::move(temp), fd);
    if (errno != EEXIST) return err(base::os_error_text(errno));
  }
  return err(base::os_error_text(EEXIST));
}

struct Target {
  std::string folder;
  std::string path;
};

Result<Target> target_of(const std::string& app_data_dir, std::string_view name,
                         const std::optional<std::string>& scope_key) {
  auto folder = ext_data_scope_dir(app_data_dir, scope_key);
  if (!folder) return err(folder.error());
  auto file = ext_data_file_name(name);
  if (!file) return err(file.error());
  return Target{*folder, *folder + "/" + *file};
}

}  // namespace

Result<std::string> ext_data_file_name(std::string_view name) {
  if (base::trim_unicode_space(name).empty()) return err(kEmptyCollectionName);
  std::string out;
  for (size_t i = 0; i < name.size();) {
    char32_t c = base::next_code_point(name, i);
    out += is_kept_ascii(c) ? static_cast<char>(c) : '_';
  }
  if (out.front() == '.') out.insert(0, "c");
  if (is_device_name(out.substr(0, out.find('.')))) out.insert(0, "c");
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out + ".json";
}

std::string ext_data_base_dir(const std::string& app_data_dir) { return app_data_dir + "/" + kExtDataFolder; }

Result<std::string> ext_data_scope_dir(const std::string& app_data_dir, const std::optional<std::string>& scope_key) {
  if (app_data_dir.empty()) return err("无法解析应用数据目录");
  const std::string root = ext_data_base_dir(app_data_dir);
  if (!scope_key || base::trim_unicode_space(*scope_key).empty()) return root;
  auto stem = ext_data_file_name(*scope_key);
  if (!stem) return err(stem.error());
  static constexpr std::string_view kJson = ".json";
  while (stem->size() > kJson.size() && stem->ends_with(kJson)) stem->resize(stem->size() - kJson.size());
  return root + "/" + kExtDataScopesFolder + "/" + *stem;
}

Result<std::optional<std::string>> read_ext_data(const std::string& app_data_dir, std::string_view name,
                                                 const std::optional<std::string>& scope_key) {
  auto target = target_of(app_data_dir, name, scope_key);
  if (!target) return err(target.error());
  auto text = read_collection_file(target->path);
  if (!text) return err(text.error());
  if (!*text) return std::optional<std::string>();
  if (!(*text)->valid_utf8) return err(base::os_error_text(EILSEQ));
  return std::optional<std::string>(std::move((*text)->bytes));
}

Status<> write_ext_data(const std::string& app_data_dir, std::string_view name, const std::string& content,
                        const std::optional<std::string>& scope_key) {
  auto target = target_of(app_data_dir, name, scope_key);
  if (!target) return err(target.error());
  std::error_code ec;
  fs::create_directories(target->folder, ec);
  if (ec) return err(ec.message());

  WriteState& state = write_state();
  auto lock = base::lock_or_none(state.mu);
  if (!lock) return err(kLockFailed);

  // What is there now decides: a file that cannot be read is never written
  // over, and one that is not a collection is kept before it is replaced.
  auto current = read_collection_file(target->path);
  if (!current) return err(current.error());
  if (*current && !is_json_object(**current)) {
    auto aside = keep_aside(target->path);
    if (!aside) return err(aside.error());
    base::log_line("ext-data", "集合文件不是 JSON 对象，已另存为 " + *aside);
  }

  auto temp = create_temp(target->path, state.next_temp);
  if (!temp) return err(temp.error());
  auto [temp_path, fd] = std::move(*temp);
  auto written = base::write_all(fd, content.data(), content.size());
  if (written && ::fsync(fd) != 0) written = err(base::os_error_text(errno));
  if (::close(fd) != 0 && written) written = err(base::os_error_text(errno));
  if (written && ::rename(temp_path.c_str(), target->path.c_str()) != 0) written = err(base::os_error_text(errno));
  if (!written) {
    ::unlink(temp_path.c_str());
    return written;
  }
  return sync_folder(target->folder);
}

Status<> remove_ext_data(const std::string& app_data_dir, std::string_view name,
                         const std::optional<std::string>& scope_key) {
  auto target = target_of(app_data_dir, name, scope_key);
  if (!target) return err(target.error());
  auto lock = base::lock_or_none(write_state().mu);
  if (!lock) return err(kLockFailed);
  if (::unlink(target->path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
    return err(base::os_error_text(errno));
  return ok();
}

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
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      int e = errno;
      ::closedir(dir);
      if (e != 0) return err(base::os_error_text(e));
      break;
    }
    std::string file = entry->d_name;
    // A name that starts with a dot has no extension.
    if (file.empty() || file.front() == '.') continue;
    auto dot = file.rfind('.');
    if (dot == std::string::npos || file.compare(dot + 1, std::string::npos, "json") != 0) continue;
    struct stat st {};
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
  return Json(base::lossy_utf8(ext_data_base_dir(app.app_data_dir())));
}
