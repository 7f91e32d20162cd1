/*
 * Decides whether this program is the user's default opener for Markdown files, claims Markdown
 * types that have no handler yet, and launches the desktop's settings tool. Each command takes a
 * fresh snapshot of the environment into an AssocStore, which reads and edits the desktop entry
 * and mimeapps.list through KeyFile. The store caches nothing but that snapshot, so the files are
 * the only lasting state and a query after a write sees the new contents. The desktop entry has to
 * exist first: until its Exec line names the running executable, queries answer Unsupported and no
 * type is claimed.
 */
#include "shell/default_app.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "base/atomic_write.h"
#include "base/os_error.h"
#include "base/utf8.h"

namespace fs = std::filesystem;

namespace {

// Extensions without the dot. The query and the claim walk them in this order, so when both belong
// to other programs the "md" handler is the one reported.
constexpr const char* kMarkdownExtensions[] = {"md", "markdown"};
constexpr const char* kDefaultGroup = "Default Applications";
constexpr const char* kAddedGroup = "Added Associations";
constexpr const char* kEntryGroup = "Desktop Entry";

// Works on ASCII letters only and ignores the locale, so the bytes of UTF-8 sequences in paths
// pass through unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// A carriage return is dropped at the end only, which lets headers and values from files with CRLF
// line ends still match.
std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

// Keeps empty pieces: "a;b;" gives "a", "b" and "", and an empty input gives one empty string.
// Callers skip the empty ones themselves.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    out.emplace_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// Desktop entries, mimeapps.list and the MIME glob table are small; the cap
// only keeps a stray device or huge file under such a name from being read.
constexpr size_t kKeyFileMaxBytes = 8u << 20;

// Three outcomes that callers must tell apart: an error when reading fails, an empty optional when
// the file does not exist, and the text otherwise.
Result<std::optional<std::string>> read_text_file(const std::string& path) {
  return base::read_file_if_exists(path, kKeyFileMaxBytes);
}

// Temporary file beside the target, fsynced, renamed over it, folder synced.
Status<> replace_text_file(const std::string& path, const std::string& text) {
  // The parent folder may not exist yet on a new account, and the temporary file is created inside
  // it.
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) return err(ec.message());
  return base::write_file_atomic(path, [&](int fd) { return base::write_all(fd, text.data(), text.size()); });
}

// An INI-style key file (desktop entries, mimeapps.list) edited in place:
// lines it does not touch are written back as they were.
class KeyFile {
 public:
  // getline removes only the "\n", so a "\r" stays in the stored line and is written back. text()
  // ends each line with "\n", so a file whose last line lacked one gains it.
  explicit KeyFile(const std::string& text) {
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines_.push_back(line);
  }

  // The first matching key in the first matching group wins. For a missing group both bounds are
  // npos, so the loop does not run and the result is empty.
  std::optional<std::string> get(std::string_view group, std::string_view key) const {
    auto [begin, end] = group_range(group);
    for (size_t i = begin; i < end; ++i) {
      auto kv = key_value(lines_[i]);
      if (kv && kv->first == key) return kv->second;
    }
    return std::nullopt;
  }

  // Replaces the first line with this key, or adds one to the group, or appends the group when it
  // is missing. The value is written as given, so text with special characters must go through
  // escape_value first.
  void set(std::string_view group, std::string_view key, const std::string& value) {
    std::string line = std::string(key) + "=" + value;
    auto [begin, end] = group_range(group);
    if (begin == npos) {
      // Puts one blank line before the new group, unless the file is empty or already ends with a
      // blank line.
      if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
      lines_.push_back("[" + std::string(group) + "]");
      lines_.push_back(line);
      return;
    }
    size_t last_entry = begin - 1;  // the header
    for (size_t i = begin; i < end; ++i) {
      auto kv = key_value(lines_[i]);
      if (kv && kv->first == key) {
        lines_[i] = line;
        return;
      }
      if (!trim(lines_[i]).empty()) last_entry = i;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last_entry + 1), line);
  }

  std::string text() const {
    std::string out;
    for (const auto& l : lines_) out += l + "\n";
    return out;
  }

 private:
  static constexpr size_t npos = static_cast<size_t>(-1);

  // [first line after the header, next header) of the first such group.
  std::pair<size_t, size_t> group_range(std::string_view group) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (trim(lines_[i]) != "[" + std::string(group) + "]") continue;
      // Any line that starts with "[" after trimming ends the group, whether or not the bracket is
      // closed.
      size_t end = i + 1;
      while (end < lines_.size() && trim(lines_[end]).rfind('[', 0) != 0) ++end;
      return {i + 1, end};
    }
    return {npos, npos};
  }

  // Splits at the first "=", so further "=" signs stay in the value. Comments, blank lines and
  // lines without "=" give nothing and are therefore never matched or replaced.
  static std::optional<std::pair<std::string, std::string>> key_value(const std::string& line) {
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return std::make_pair(trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
  }

  std::vector<std::string> lines_;
};

// The desktop-entry string escapes, both ways.
std::string unescape_value(std::string_view v) {
  // An unknown escape, or a backslash at the very end, is copied as it stands. Skipping the second
  // character of "\\\\" keeps it from starting another escape.
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      char n = v[i + 1];
      if (n == 's') {
        out += ' ';
        ++i;
        continue;
      }
      if (n == 'n') {
        out += '\n';
        ++i;
        continue;
      }
      if (n == 't') {
        out += '\t';
        ++i;
        continue;
      }
      if (n == 'r') {
        out += '\r';
        ++i;
        continue;
      }
      if (n == '\\') {
        out += '\\';
        ++i;
        continue;
      }
    }
    out += v[i];
  }
  return out;
}

// Only a leading space is written as "\s", since key_value would trim it away on reading; spaces
// inside the value survive as they are.
std::string escape_value(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == ' ' && i == 0)
      out += "\\s";
    else
      out += c;
  }
  return out;
}

// First non-empty desktop id of a ';'-separated list.
std::optional<std::string> first_id(const std::optional<std::string>& list) {
  // Empty pieces are skipped, so ";;a.desktop;" gives "a.desktop", while a list of separators
  // alone counts as no handler.
  if (!list) return std::nullopt;
  for (auto& id : split(*list, ';')) {
    std::string t = trim(id);
    if (!t.empty()) return t;
  }
  return std::nullopt;
}

// A missing file, group or key all mean "no choice made"; only a failed read is an error.
// effective_handler depends on that difference to decide whether to look further.
Result<std::optional<std::string>> default_in(const std::string& path, const std::string& mime) {
  auto text = read_text_file(path);
  if (!text) return err(text.error());
  if (!text->has_value()) return std::optional<std::string>();
  return first_id(KeyFile(**text).get(kDefaultGroup, mime));
}

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // Relative XDG values are invalid and ignored, as the base-directory rules say.
  if (v && v[0] == '/') return v;
  return fallback;
}

// The fallback applies only when the variable is unset or empty. A value holding nothing but
// relative entries gives an empty list, because those are dropped one by one.
std::vector<std::string> env_list(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  std::string s = (v && *v) ? v : fallback;
  std::vector<std::string> out;
  for (auto& d : split(s, ':'))
    if (!d.empty() && d[0] == '/') out.push_back(d);
  return out;
}

}  // namespace

// HOME comes first and the password database second. If neither gives a folder, data_home and
// config_home stay empty unless the XDG variables are set to absolute paths.
AssocEnv AssocEnv::from_process() {
  AssocEnv env;
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  env.data_home = env_or("XDG_DATA_HOME", home.empty() ? "" : home + "/.local/share");
  env.config_home = env_or("XDG_CONFIG_HOME", home.empty() ? "" : home + "/.config");
  env.data_dirs = env_list("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  env.path_dirs = env_list("PATH", "/usr/local/bin:/usr/bin:/bin");
  std::error_code ec;
  // When the link cannot be read, exe stays unset, and the checks that need it then treat the
  // program as not installed.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) env.exe = base::lossy_utf8(exe.string());
  if (const char* d = std::getenv("XDG_CURRENT_DESKTOP")) env.current_desktop = d;
  return env;
}

Json default_handler_state_json(const DefaultHandlerState& state) {
  using K = DefaultHandlerState::Kind;
  switch (state.kind) {
    case K::AlreadyDefault: return Json{{"state", "alreadyDefault"}};
    case K::NotDefault: return Json{{"state", "notDefault"}};
    case K::NeedsUserAction: return Json{{"state", "needsUserAction"}, {"current", state.detail}};
    case K::Unsupported: return Json{{"state", "unsupported"}, {"reason", state.detail}};
  }
  // Reached only by a kind outside the enum, since the cases above all return.
  return Json{{"state", "notDefault"}};
}

std::string handler_display_name(std::string_view handler) {
  size_t slash = handler.rfind('\\');
  std::string_view name = slash == std::string_view::npos ? handler : handler.substr(slash + 1);
  for (std::string_view suffix : {std::string_view(".exe"), std::string_view(".desktop")}) {
    // The match is case-sensitive, and the break means at most one suffix goes:
    // "org.example.Editor.desktop" becomes "org.example.Editor".
    if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  return std::string(name);
}

// A plain substring test, so the quotes and field code around the path in the open command do not
// matter.
bool command_names_exe(std::string_view command, std::string_view exe) {
  return ascii_fold(command).find(ascii_fold(exe)) != std::string::npos;
}

std::string expected_open_command(std::string_view exe) {
  // Exec quoting: inside double quotes, ", `, $ and \ take a backslash, and
  // a literal % is doubled so it is not read as a field code.
  std::string out = "\"";
  // The path /opt/100%/app becomes "/opt/100%%/app" %F, with the quotes part of the result. %F
  // stays outside them because it is a field code to be expanded into the file list.
  for (char c : exe) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += "\" %F";
  return out;
}

// Two layers of escaping apply in this order: Exec quoting first, then the key file's own. A "$"
// in the path becomes "\$" and is stored as "\\$"; read_open_command undoes only the outer layer,
// which gives back the form expected_open_command builds.
std::string desktop_entry_text(std::string_view exe) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=ravloMD\n"
         "Comment=Markdown editor\n"
         "Exec=" +
         escape_value(expected_open_command(exe)) +
         "\n"
         "MimeType=text/markdown;text/x-markdown;\n"
         "Terminal=false\n"
         "Categories=Office;TextEditor;\n";
}

std::string AssocStore::desktop_entry_path() const { return env_.data_home + "/applications/" + kDesktopId; }

std::string AssocStore::user_mimeapps_path() const { return env_.config_home + "/mimeapps.list"; }

// Looks in the user's data folder before the system ones, and the first folder with a match
// decides, even if a later one has a heavier rule. Unreadable or missing tables are skipped, and
// text/markdown is the answer when no table knows the extension.
std::string AssocStore::mime_type_of(std::string_view ext) const {
  const std::string glob = "*." + std::string(ext);
  std::vector<std::string> dirs;
  if (!env_.data_home.empty()) dirs.push_back(env_.data_home);
  dirs.insert(dirs.end(), env_.data_dirs.begin(), env_.data_dirs.end());
  for (const auto& dir : dirs) {
    auto text = read_text_file(dir + "/mime/globs2");
    if (!text || !text->has_value()) continue;
    std::istringstream in(**text);
    std::string line, best;
    long best_weight = -1;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      auto fields = split(line, ':');  // weight:type:glob[:flags]
      // For "50:text/markdown:*.md" the weight is 50 and the type text/markdown. The glob must
      // equal "*.md" exactly; broader patterns are not evaluated.
      if (fields.size() < 3 || fields[2] != glob) continue;
      long weight = std::strtol(fields[0].c_str(), nullptr, 10);
      // Strictly greater, so the earlier line wins a tie. Starting from -1 lets a rule of weight 0
      // count.
      if (weight > best_weight) {
        best_weight = weight;
        best = fields[1];
      }
    }
    if (!best.empty()) return best;
  }
  return "text/markdown";
}

std::optional<std::string> AssocStore::read_open_command() const {
  if (env_.data_home.empty()) return std::nullopt;
  auto text = read_text_file(desktop_entry_path());
  if (!text || !text->has_value()) return std::nullopt;
  auto exec = KeyFile(**text).get(kEntryGroup, "Exec");
  if (!exec) return std::nullopt;
  return unescape_value(*exec);
}

// A missing entry is reported as ENOENT rather than created, so only install_desktop_entry brings
// one into being. The other lines of the entry are kept.
Status<> AssocStore::write_open_command(const std::string& command) {
  auto text = read_text_file(desktop_entry_path());
  if (!text) return err(text.error());
  if (!text->has_value()) return err(base::os_error_text(ENOENT));
  KeyFile file(**text);
  file.set(kEntryGroup, "Exec", escape_value(command));
  return replace_text_file(desktop_entry_path(), file.text());
}

// The second file is consulted only when the first was readable, or absent, and names no handler.
// A read error ends the search, so an unreadable choice is never mistaken for an unclaimed type.
Result<std::optional<std::string>> AssocStore::effective_handler(std::string_view ext) const {
  const std::string mime = mime_type_of(ext);
  auto choice = default_in(user_mimeapps_path(), mime);
  if (!choice) return err(choice.error());
  if (choice->has_value()) return choice;
  return default_in(env_.data_home + "/applications/mimeapps.list", mime);
}

// Writes without checking for an existing choice, replacing whatever the type's default list held.
// Callers must first see effective_handler return no value, as set_default_handler does.
Status<> AssocStore::claim(std::string_view ext) {
  const std::string mime = mime_type_of(ext);
  auto text = read_text_file(user_mimeapps_path());
  if (!text) return err(text.error());
  // A missing mimeapps.list starts as empty text, and set then creates the groups it needs.
  KeyFile file(text->value_or(""));
  file.set(kDefaultGroup, mime, std::string(kDesktopId) + ";");
  // Also listed among the programs that can open the type, as "Open with"
  // menus read it.
  auto added = file.get(kAddedGroup, mime);
  bool listed = false;
  if (added)
    for (auto& id : split(*added, ';'))
      if (trim(id) == kDesktopId) listed = true;
  // Goes in front and keeps the others: "a.desktop;" becomes this program's id, then
  // ";a.desktop;". If the id is already listed, the line and its order stay untouched.
  if (!listed) file.set(kAddedGroup, mime, std::string(kDesktopId) + ";" + (added ? *added : std::string()));
  return replace_text_file(user_mimeapps_path(), file.text());
}

Status<> AssocStore::install_desktop_entry(std::string_view exe) {
  // With an empty data_home the path would begin at "/applications", at the root of the file
  // system.
  if (env_.data_home.empty()) return err("无法确定 XDG_DATA_HOME");
  return replace_text_file(desktop_entry_path(), desktop_entry_text(exe));
}

std::optional<std::string> AssocStore::find_tool(std::string_view name) const {
  for (const auto& dir : env_.path_dirs) {
    std::string candidate = dir + "/" + std::string(name);
    struct stat st {};
    // stat follows symbolic links, so a linked tool counts. The regular-file test is needed
    // because a directory can also pass the X_OK check.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

bool current_exe_matches_progid_command(const AssocStore& store) {
  if (!store.env().exe) return false;
  auto command = store.read_open_command();
  if (!command) return false;
  return command_names_exe(*command, *store.env().exe);
}

DefaultHandlerState query_default_handler_state(const AssocStore& store) {
  using K = DefaultHandlerState::Kind;
  // Comes before any look at handlers: a type may already name this desktop id, but without an
  // entry that starts this executable the association is of no use.
  if (!current_exe_matches_progid_command(store)) return {K::Unsupported, "notInstalled"};
  bool unclaimed = false;
  for (const char* ext : kMarkdownExtensions) {
    auto handler = store.effective_handler(ext);
    if (!handler) return {K::Unsupported, "noPermission"};
    if (!handler->has_value()) {
      // Only noted, not returned, because the next extension may belong to another program, and
      // that result takes precedence. With .md unclaimed and .markdown held by another editor, the
      // answer is NeedsUserAction.
      unclaimed = true;
    } else if (**handler != kDesktopId) {
      return {K::NeedsUserAction, handler_display_name(**handler) + " (." + ext + ")"};
    }
  }
  return unclaimed ? DefaultHandlerState{K::NotDefault, ""} : DefaultHandlerState{K::AlreadyDefault, ""};
}

DefaultHandlerState set_default_handler(AssocStore& store, host::Desktop* desktop) {
  using K = DefaultHandlerState::Kind;
  DefaultHandlerState state = query_default_handler_state(store);
  // Only NotDefault goes on to write. The other states are returned as they are, so nothing is
  // changed when another program holds either type.
  if (state.kind != K::NotDefault) return state;
  std::error_code ec;
  // The folder is created before the access test, which would fail on a missing one.
  fs::create_directories(store.env().config_home, ec);
  if (ec || ::access(store.env().config_home.c_str(), W_OK) != 0) return {K::Unsupported, "noPermission"};
  std::vector<std::string> written_types;
  for (const char* ext : kMarkdownExtensions) {
    // Read again: another program may have claimed the type since the query.
    auto handler = store.effective_handler(ext);
    // Also skips the second extension when both map to the same type, since the first claim has
    // already given it a handler. That keeps written_types free of repeats.
    if (!handler || handler->has_value()) continue;
    // One failed claim does not stop the loop. The result is noPermission only if none succeeded.
    if (!store.claim(ext)) continue;
    written_types.push_back(store.mime_type_of(ext));
  }
  if (written_types.empty()) return {K::Unsupported, "noPermission"};
  // A null desktop skips the notifications. The files are already written by now, so a tool that
  // is missing or fails to start changes nothing in them and its result is dropped.
  if (desktop) {
    // Argument vectors only: the paths and types never pass through a shell.
    if (auto tool = store.find_tool("update-desktop-database"))
      (void)desktop->spawn({*tool, store.env().data_home + "/applications"});
    if (auto tool = store.find_tool("xdg-mime"))
      for (const auto& mime : written_types) (void)desktop->spawn({*tool, "default", kDesktopId, mime});
  }
  // Reads the files again instead of assuming success, so a type whose claim failed still shows up
  // in the returned state.
  return query_default_handler_state(store);
}

// Does nothing without a known executable or an existing Exec line, and skips the write when the
// command is already the expected one. A failed rewrite is ignored and leaves the old command in
// place.
void repair_open_command(AssocStore& store) {
  if (!store.env().exe) return;
  const std::string expected = expected_open_command(*store.env().exe);
  auto command = store.read_open_command();
  if (!command || *command == expected) return;
  // A command naming another program is that program's business.
  if (!command_names_exe(*command, *store.env().exe)) return;
  (void)store.write_open_command(expected);
}

Status<> open_default_apps_settings(const AssocStore& store, host::Desktop& desktop) {
  struct Tool {
    const char* desktop;
    std::vector<std::string> argv;
  };
  // The order matters for the second pass below, which takes the first of these tools found on
  // PATH.
  const std::vector<Tool> tools = {
      {"GNOME", {"gnome-control-center", "default-apps"}},
      {"KDE", {"systemsettings", "kcm_componentchooser"}},
      {"XFCE", {"xfce4-mime-settings"}},
      {"X-Cinnamon", {"cinnamon-settings", "default"}},
      {"MATE", {"mate-default-applications-properties"}},
  };
  // An empty result means the tool is not on PATH and the search goes on. A Status means it was
  // found, and the loops return it even when the start failed, so no second tool is tried.
  auto launch = [&](const Tool& tool) -> std::optional<Status<>> {
    auto path = store.find_tool(tool.argv[0]);
    if (!path) return std::nullopt;
    std::vector<std::string> argv = tool.argv;
    argv[0] = *path;
    return desktop.spawn(argv);
  };
  // The running desktop's own tool first, then any known one.
  for (const auto& desktop_name : split(store.env().current_desktop, ':'))
    for (const auto& tool : tools)
      if (desktop_name == tool.desktop)
        if (auto started = launch(tool)) return *started;
  for (const auto& tool : tools)
    if (auto started = launch(tool)) return *started;
  return err("未找到可打开默认应用设置的系统工具");
}

bridge::Answer cmd_get_default_handler_state(host::App&, const host::Invocation&) {
  AssocStore store(AssocEnv::from_process());
  return default_handler_state_json(query_default_handler_state(store));
}

bridge::Answer cmd_set_default_handler(host::App& app, const host::Invocation&) {
  AssocStore store(AssocEnv::from_process());
  return default_handler_state_json(set_default_handler(store, &app.desktop()));
}

bridge::Answer cmd_open_default_apps_settings(host::App& app, const host::Invocation&) {
  AssocStore store(AssocEnv::from_process());
  auto started = open_default_apps_settings(store, app.desktop());
  if (!started) return err(started.error());
  // Success carries no data, so the answer is a JSON null.
  return Json(nullptr);
}
