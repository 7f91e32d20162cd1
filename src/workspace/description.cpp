/*
 * Turns a workspace description, a .json file holding an id, root folders and free-form settings,
 * into a resolved configuration and writes one back to disk. Reading goes from bytes to UTF-8 text
 * to a bounded JSON parse, with a watcher on the parser's events, then to typed records whose
 * folder paths are resolved against the folder holding the file. Writing goes the other way:
 * folders are checked and stored relative to that folder, and the text reaches its final name
 * through a temporary file and a rename. Equality helpers compare two configurations by the value
 * of their settings, not by their JSON text.
 */
#include "workspace/description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

#include "base/atomic_write.h"
#include "base/bounded_json.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "bridge/decode.h"
#include "workspace/names.h"

namespace workspace {

namespace {

uint64_t now_nanos() {
  auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives a negative count; it becomes 0 instead of wrapping to a huge
  // unsigned number.
  return ns < 0 ? 0 : static_cast<uint64_t>(ns);
}

// Shared by syntax faults, repeated fields and wrong shapes, which are all invalidConfig; a file
// that can't be read or isn't UTF-8 is operationFailed instead.
const char* const kFormatError = "工作区描述格式非法（调试期旧文件请删掉重建）：";

// Settings are kept as they are, whatever their shape.
Result<Json> read_any_json(const Json& v) { return v; }

// Watches the parser's events for a known field of the file's records that
// appears twice in one object; the DOM keeps only one of them, so this is
// the only place the repetition can be seen.
class DuplicateFieldWatch {
 public:
  // Keeps one frame per open object or array. For {"folders":[{"path":"a","path":"b"}]} the frames
  // become File, Folders and Folder, and the second "path" is reported. Unknown fields and keys
  // inside settings are not reported, because their frames or names match no known record.
  void on_event(base::JsonEvent event, std::string_view key) {
    using E = base::JsonEvent;
    switch (event) {
      case E::ObjectStart: push(true); break;
      case E::ArrayStart: push(false); break;
      case E::ObjectEnd:
      case E::ArrayEnd:
        // The container is popped first, so that the advance below counts it as one finished
        // element of its parent array.
        if (!frames_.empty()) frames_.pop_back();
        advance();
        break;
      case E::Key: {
        if (frames_.empty()) break;
        Frame& f = frames_.back();
        f.key = std::string(key);
        bool known = (f.record == Record::File && (f.key == "id" || f.key == "folders" || f.key == "settings")) ||
                     (f.record == Record::Folder && (f.key == "path" || f.key == "name"));
        // The insert fails on a name this object already had. Only the first repetition is kept,
        // so the error names the earliest one in the text.
        if (known && !f.seen.insert(f.key).second && !duplicate) duplicate = f.key;
        break;
      }
      case E::Value: advance(); break;
    }
  }
  // Empty as long as no known field was repeated; read it once parsing has ended.
  std::optional<std::string> duplicate;

 private:
  // The role of an open container. FileArray is a top-level array, in which the fields are told
  // apart by position instead of by key.
  enum class Record { None, File, FileArray, Folders, Folder };
  struct Frame {
    bool object;
    Record record;
    std::string key;
    // Finished elements so far, which is also the position of the element now starting; it stays 0
    // for objects.
    size_t index = 0;
    std::set<std::string> seen;
  };
  // The role follows from the parent frame alone, so this must run before the new frame is pushed.
  // Anything not recognised gets None, and so does all that is nested in it.
  void push(bool object) {
    Record r = Record::None;
    if (frames_.empty()) {
      r = object ? Record::File : Record::FileArray;
    } else {
      const Frame& parent = frames_.back();
      if (!object && parent.record == Record::File && parent.key == "folders") r = Record::Folders;
      // Position 1 is the second element: in ["x", [...]] the value "x" moves the index from 0 to
      // 1, and the array that starts next is the folder list.
      if (!object && parent.record == Record::FileArray && parent.index == 1) r = Record::Folders;
      if (object && parent.record == Record::Folders) r = Record::Folder;
    }
    frames_.push_back(Frame{object, r, {}, 0, {}});
  }
  void advance() {
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
  }
  std::vector<Frame> frames_;
};

struct FileContent {
  std::string id;
  std::vector<ConfigFolder> folders;
  std::optional<Json> settings;
};

// DuplicateFieldWatch repeats these field names and relies on folders being second, so a change to
// the names or their order must be made there too.
Result<FileContent> read_file_content(const Json& v) {
  static const std::vector<bridge::Field<FileContent>> fields = {
      bridge::field<FileContent, std::string>("id", &FileContent::id, bridge::read_text),
      bridge::field<FileContent, std::vector<ConfigFolder>>("folders", &FileContent::folders, read_config_folders),
      bridge::opt_field<FileContent, Json>("settings", &FileContent::settings, read_any_json),
  };
  return bridge::read_record<FileContent>(v, "WorkspaceConfigFile", fields, true);
}

// A description holds a few folders and the page's settings; the cap only
// keeps a huge file under a description's name from being read.
constexpr size_t kDescriptionMaxBytes = 4u << 20;

Result<std::string> read_all(const std::string& path) {
  // Non-blocking and regular files only: a FIFO or a device under a
  // description's name can neither hang the call nor fill the memory.
  auto data = base::read_file_if_exists(path, kDescriptionMaxBytes);
  if (!data) return err(data.error());
  // A missing file gets the usual system text for ENOENT, so callers handle it like every other
  // read failure.
  if (!data->has_value()) return err(base::os_error_text(ENOENT));
  return std::move(**data);
}

bool is_absolute(std::string_view p) { return !p.empty() && p[0] == '/'; }

// Splits a Windows-form path into its prefix ("C:") and names.
bool split_windows(std::string_view p, std::string& prefix, std::vector<std::string>& names) {
  std::string s(p);
  for (auto& c : s)
    if (c == '\\') c = '/';
  // Needs a drive letter and a colon. A path such as \\host\share is refused, and the caller then
  // keeps it absolute.
  if (s.size() < 2 || s[1] != ':' || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  prefix = s.substr(0, 2);
  size_t i = 2;
  while (i < s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    if (j > i) names.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return true;
}

std::vector<std::string> split_posix(std::string_view p) {
  std::vector<std::string> names;
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    if (j > i) names.emplace_back(p.substr(i, j - i));
    i = j + 1;
  }
  return names;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Climbs out of what is left of base after the shared leading names, then descends into the rest
// of folder. Base /w/a with folder /w/b/c shares w and gives ../b/c; folder /w/a/src gives ./src;
// equal paths give a single dot.
std::string relative_text(const std::vector<std::string>& base, const std::vector<std::string>& folder,
                          PathFlavour flavour) {
  size_t common = 0;
  while (common < base.size() && common < folder.size() &&
         path_compare_key(base[common], flavour) == path_compare_key(folder[common], flavour))
    ++common;
  std::string out;
  for (size_t i = common; i < base.size(); ++i) out += out.empty() ? ".." : "/..";
  for (size_t i = common; i < folder.size(); ++i) {
    if (!out.empty()) out += '/';
    out += folder[i];
  }
  if (out.empty()) return ".";
  // A result that already starts with a dot is left alone, be it ../b or a hidden folder such as
  // .cfg; both still read back as relative.
  if (out[0] != '.') out = "./" + out;
  return out;
}

// Integer-against-float equality without rounding a 64-bit integer.
bool integer_equals_float(const Json& i, double f) {
  // Infinities, NaN and fractions equal no integer, and casting the first two to an integer would
  // be undefined.
  if (!std::isfinite(f) || std::trunc(f) != f) return false;
  if (i.is_number_unsigned()) {
    // The bound is 2^64, one above the largest uint64_t, so the cast below stays in range. Casting
    // the float is what keeps this exact: 9007199254740993 turned into a double would round to
    // 9007199254740992 and wrongly match it.
    if (f < 0 || f >= 18446744073709551616.0) return false;
    return static_cast<uint64_t>(f) == i.get<uint64_t>();
  }
  // The range is uneven because -2^63 fits into int64_t while 2^63 does not.
  if (f < -9223372036854775808.0 || f >= 9223372036854775808.0) return false;
  return static_cast<int64_t>(f) == i.get<int64_t>();
}

bool integers_equal(const Json& a, const Json& b) {
  if (a.is_number_unsigned() && b.is_number_unsigned()) return a.get<uint64_t>() == b.get<uint64_t>();
  if (a.is_number_unsigned() || b.is_number_unsigned()) {
    const Json& u = a.is_number_unsigned() ? a : b;
    const Json& s = a.is_number_unsigned() ? b : a;
    int64_t sv = s.get<int64_t>();
    // The sign is tested before the cast; otherwise -1 would equal 18446744073709551615.
    return sv >= 0 && static_cast<uint64_t>(sv) == u.get<uint64_t>();
  }
  return a.get<int64_t>() == b.get<int64_t>();
}

}  // namespace

Json to_json(const ConfigFolder& folder) {
  Json j = Json::object();
  j["path"] = folder.path;
  // A folder without a name is written with an explicit null, so the key is present either way.
  j["name"] = folder.name ? Json(*folder.name) : Json(nullptr);
  return j;
}

Json to_json(const ResolvedWorkspaceConfig& config) {
  Json j = Json::object();
  j["configPath"] = config.configPath;
  j["id"] = config.id;
  Json folders = Json::array();
  for (const auto& f : config.folders) folders.push_back(to_json(f));
  j["folders"] = std::move(folders);
  j["settings"] = config.settings ? *config.settings : Json(nullptr);
  return j;
}

Result<ConfigFolder> read_config_folder(const Json& v) {
  static const std::vector<bridge::Field<ConfigFolder>> fields = {
      bridge::field<ConfigFolder, std::string>("path", &ConfigFolder::path, bridge::read_text),
      bridge::opt_field<ConfigFolder, std::string>("name", &ConfigFolder::name, bridge::read_text),
  };
  return bridge::read_record<ConfigFolder>(v, "ConfigFolder", fields, true);
}

Result<std::vector<ConfigFolder>> read_config_folders(const Json& v) {
  return bridge::read_list<ConfigFolder>(v, read_config_folder);
}

// Reads back the shape that to_json writes. Only the shape is looked at: the path, link and
// empty-id checks of read_workspace_config are not repeated here.
Result<ResolvedWorkspaceConfig> read_resolved_config(const Json& v) {
  using R = ResolvedWorkspaceConfig;
  static const std::vector<bridge::Field<R>> fields = {
      bridge::field<R, std::string>("configPath", &R::configPath, bridge::read_text),
      bridge::field<R, std::string>("id", &R::id, bridge::read_text),
      bridge::field<R, std::vector<ConfigFolder>>("folders", &R::folders, read_config_folders),
      bridge::opt_field<R, Json>("settings", &R::settings, read_any_json),
  };
  return bridge::read_record<R>(v, "ResolvedWorkspaceConfig", fields, true);
}

// Answers the path as it was given, not the normalized form, which serves only as a check. The
// ending is compared case-sensitively, so a.JSON is refused.
WsResult<std::string> require_json_config_path(std::string_view path) {
  auto guarded = normalize_path(path);
  if (!guarded) return guarded;
  std::string name = last_component(path);
  if (!base::is_valid_utf8(name) || name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0)
    return ws_err("invalidConfig", "工作区描述文件必须是 .json 文件");
  return std::string(path);
}

// Checks run from the outside in: path, bytes, syntax, repeated fields, record shape, then each
// folder. The first failure ends the read, so no partly filled configuration is returned.
WsResult<ResolvedWorkspaceConfig> read_workspace_config(const std::string& path) {
  auto checked = require_json_config_path(path);
  if (!checked) return err(checked.error());
  auto data = read_all(path);
  if (!data) return ws_err("operationFailed", "读取工作区描述失败：" + data.error());
  if (!base::is_valid_utf8(*data))
    return ws_err("operationFailed", "读取工作区描述失败：stream did not contain valid UTF-8");
  std::string_view text(*data);
  // A byte order mark is valid UTF-8 and passes the check above, but it is not part of JSON. On a
  // text shorter than three bytes substr just gives what there is.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  // Must outlive the parse, since the callback holds a reference to it.
  DuplicateFieldWatch watch;
  auto parsed = base::parse_json_bounded(text, base::JsonLimits{kDescriptionMaxBytes},
                                         [&watch](base::JsonEvent e, std::string_view key) { watch.on_event(e, key); });
  if (!parsed) return ws_err("invalidConfig", std::string(kFormatError) + parsed.error().message);
  const Json& doc = parsed.value();
  if (watch.duplicate)
    return ws_err("invalidConfig", std::string(kFormatError) + "duplicate field `" + *watch.duplicate + "`");
  auto content = read_file_content(doc);
  if (!content) return ws_err("invalidConfig", std::string(kFormatError) + content.error());

  auto base = parent_path(path);
  if (!base) return ws_err("operationFailed", "描述文件路径没有父目录");
  // Refused here because an empty list has the right shape and passes the record reader.
  if (content->folders.empty()) return ws_err("invalidConfig", "工作区至少要有一个根文件夹");

  ResolvedWorkspaceConfig config;
  for (const auto& folder : content->folders) {
    if (folder.name) {
      auto named = validate_entry_name(*folder.name);
      if (!named) return err(named.error());
    }
    // A relative path counts from the folder holding the description, not from the process's
    // working directory: src in /w/a/x.json means /w/a/src.
    std::string joined = is_absolute(folder.path) ? folder.path : path_join(*base, folder.path);
    std::string resolved = lexical_normalize(joined);
    auto guarded = normalize_path(resolved);
    if (!guarded) return err(guarded.error());
    auto chain = reject_symlink_chain(resolved, false);
    if (!chain) return err(chain.error());
    config.folders.push_back(ConfigFolder{resolved, folder.name});
  }
  if (content->id.empty()) return ws_err("invalidConfig", "工作区描述缺少 id（旧格式调试文件请直接删除）");
  auto chain = reject_symlink_chain(path, false);
  if (!chain) return err(chain.error());
  config.configPath = path;
  config.id = std::move(content->id);
  config.settings = std::move(content->settings);
  return config;
}

// The inverse of the path resolution in read_workspace_config: folders are stored relative to the
// description's folder, so both can be moved together. Where no relative form exists, such as D:\x
// seen from C:\w, the folder stays absolute, with forward slashes as D:/x.
std::string stored_folder_path(std::string_view folder, std::string_view base, PathFlavour flavour) {
  if (flavour == PathFlavour::Windows) {
    std::string bp, fp;
    std::vector<std::string> bn, fn;
    if (split_windows(base, bp, bn) && split_windows(folder, fp, fn) && ascii_iequal(bp, fp))
      return relative_text(bn, fn, flavour);
    std::string out(folder);
    for (auto& c : out)
      if (c == '\\') c = '/';
    return out;
  }
  if (is_absolute(base) && is_absolute(folder)) return relative_text(split_posix(base), split_posix(folder), flavour);
  return std::string(folder);
}

std::string description_text(const std::string& id, const std::vector<ConfigFolder>& stored_folders,
                             const std::optional<Json>& settings) {
  Json j = Json::object();
  j["id"] = id;
  Json folders = Json::array();
  for (const auto& f : stored_folders) folders.push_back(to_json(f));
  j["folders"] = std::move(folders);
  j["settings"] = settings ? *settings : Json(nullptr);
  // dump throws on a string that is not valid UTF-8, so callers must be ready for Json::exception.
  return j.dump(2);
}

// For a.json, process 42 and time 1000 this gives .a.json.tmp-42-1000. The prefix must stay the
// same as in is_description_temp_name, which recognises these names.
std::string description_temp_name(std::string_view file_name, long pid, uint64_t nanos) {
  return "." + std::string(file_name) + ".tmp-" + std::to_string(pid) + "-" + std::to_string(nanos);
}

bool is_description_temp_name(std::string_view name, std::string_view file_name) {
  std::string prefix = "." + std::string(file_name) + ".tmp-";
  // Something must follow the prefix, but it need not be digits.
  return name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix;
}

// Replaces or creates the description in one step: the full text is written and flushed under a
// temporary name in the same folder, then renamed. Readers of the final name see the old file or
// the complete new one. Failures after the temporary file is created try to remove it.
WsStatus write_workspace_config(WorkspaceModel& model, const std::string& path, const std::string& id,
                                const std::vector<ConfigFolder>& folders, const std::optional<Json>& settings,
                                WriteMode mode, std::string_view exists_message) {
  if (folders.empty()) return ws_err("invalidConfig", "工作区至少要有一个根文件夹");
  auto base = parent_path(path);
  if (!base) return ws_err("operationFailed", "描述文件没有父目录");
  std::vector<ConfigFolder> stored;
  // All folders are checked before the lock is taken and anything is created, so a refused folder
  // leaves the disk untouched.
  for (const auto& folder : folders) {
    auto guarded = normalize_path(folder.path);
    if (!guarded) return err(guarded.error());
    auto chain = reject_symlink_chain(folder.path, false);
    if (!chain) return err(chain.error());
    if (folder.name) {
      auto named = validate_entry_name(*folder.name);
      if (!named) return err(named.error());
    }
    stored.push_back(ConfigFolder{stored_folder_path(folder.path, *base), folder.name});
  }

  auto lock = model.description_write_lock.lock();
  if (!lock) return err(lock.error());

  std::string file_name = last_component(path);
  // The fallback serves the temporary name only; the rename below uses target_name, which keeps
  // the path's own last component.
  if (file_name.empty() || !base::is_valid_utf8(file_name)) file_name = "cfg";
  const std::string target_name = last_component(path);
  const std::string temp_name = description_temp_name(file_name, static_cast<long>(::getpid()), now_nanos());
  std::string text;
  try {
    text = description_text(id, stored, settings);
  } catch (const Json::exception& e) {
    return ws_err("operationFailed", std::string("序列化描述文件失败：") + e.what());
  }

  // Everything below acts on the folder's descriptor, so the file lands in
  // the folder that was checked even if a link is swapped in on the way.
  int dir = ::open(base->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return ws_err("operationFailed", "创建临时文件失败：" + base::os_error_text(errno));
  UniqueFd dir_fd(dir);
  // O_EXCL fails on any existing entry, links included, so a leftover or planted name is never
  // written through. The renamed file is this new one, so its mode comes from 0644 and the umask,
  // not from the file it replaces.
  int fd = ::openat(dir, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return ws_err("operationFailed", "创建临时文件失败：" + base::os_error_text(errno));
  auto discard = [&](int file) {
    if (file >= 0) ::close(file);
    ::unlinkat(dir, temp_name.c_str(), 0);
  };
  if (auto written = base::write_all(fd, text.data(), text.size()); !written) {
    discard(fd);
    return ws_err("operationFailed", "写入临时文件失败：" + written.error());
  }
  // Flushed before the rename; otherwise a crash could leave the final name pointing at missing or
  // partial bytes.
  if (::fsync(fd) != 0) {
    // Saved first, because the close and unlink in discard may overwrite errno.
    int e = errno;
    discard(fd);
    return ws_err("operationFailed", "同步临时文件失败：" + base::os_error_text(e));
  }
  ::close(fd);

  // RENAME_NOREPLACE lets the kernel test and rename in one step, so a file that appears at the
  // last moment is kept and reported as EEXIST. A separate existence check would leave a gap.
  int rc = mode == WriteMode::MustBeNew
               ? ::renameat2(dir, temp_name.c_str(), dir, target_name.c_str(), RENAME_NOREPLACE)
               : ::renameat(dir, temp_name.c_str(), dir, target_name.c_str());
  if (rc != 0) {
    int e = errno;
    // The descriptor is already closed, and its number may belong to another open file by now, so
    // only the name is removed.
    discard(-1);
    if (mode == WriteMode::MustBeNew && e == EEXIST) return ws_err("targetExists", fill(exists_message, path));
    return ws_err("operationFailed", "替换描述文件失败：" + base::os_error_text(e));
  }
  ::fsync(dir);
  return ok();
}

// Compares by value. Numbers come first because the library gives signed, unsigned and float
// numbers different types, and the type test below would make 1 and 1.0 unequal. Arrays must match
// in order.
bool json_values_equal(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    bool af = a.is_number_float(), bf = b.is_number_float();
    if (af && bf) return a.get<double>() == b.get<double>();
    if (af) return integer_equals_float(b, a.get<double>());
    if (bf) return integer_equals_float(a, b.get<double>());
    return integers_equal(a, b);
  }
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::null: return true;
    case Json::value_t::boolean: return a.get<bool>() == b.get<bool>();
    case Json::value_t::string: return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case Json::value_t::array:
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (!json_values_equal(a[i], b[i])) return false;
      return true;
    case Json::value_t::object:
      // With equal sizes, finding each key of one object in the other proves the key sets are the
      // same, so one direction is enough; key order plays no part.
      if (a.size() != b.size()) return false;
      for (auto it = a.begin(); it != a.end(); ++it) {
        auto other = b.find(it.key());
        if (other == b.end() || !json_values_equal(*it, *other)) return false;
      }
      return true;
    default: return false;
  }
}

// Folder order counts, and absent settings differ from settings that hold a JSON null.
bool same_config(const ResolvedWorkspaceConfig& a, const ResolvedWorkspaceConfig& b) {
  if (a.configPath != b.configPath || a.id != b.id || a.folders != b.folders) return false;
  if (a.settings.has_value() != b.settings.has_value()) return false;
  return !a.settings || json_values_equal(*a.settings, *b.settings);
}

}  // namespace workspace
