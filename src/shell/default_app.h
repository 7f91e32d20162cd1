#pragma once
// Whether ravloMD is the user's handler of Markdown files, and taking over
// the Markdown types no program claims. On the Linux desktop the
// association is a desktop entry under $XDG_DATA_HOME/applications (its Exec
// line is the open command) and the user's choice of a handler per MIME
// type in mimeapps.list. The user's choice of another program is never
// written over: that is left to the desktop's settings.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/dispatcher.h"
#include "host/host.h"

inline constexpr const char* kProgId = "com.ravlo.md.markdown";
inline constexpr const char* kDesktopId = "com.ravlo.md.markdown.desktop";

// Where the store looks; from_process() reads HOME, XDG_*, PATH and the
// running executable.
struct AssocEnv {
  std::string data_home;               // $XDG_DATA_HOME, else ~/.local/share
  std::string config_home;             // $XDG_CONFIG_HOME, else ~/.config
  std::vector<std::string> data_dirs;  // $XDG_DATA_DIRS, for the MIME globs
  std::vector<std::string> path_dirs;  // $PATH, for the desktop's tools
  std::optional<std::string> exe;      // the running program's path
  std::string current_desktop;         // $XDG_CURRENT_DESKTOP
  static AssocEnv from_process();
};

struct DefaultHandlerState {
  enum class Kind { AlreadyDefault, NotDefault, NeedsUserAction, Unsupported };
  Kind kind = Kind::NotDefault;
  // `current` for NeedsUserAction, `reason` for Unsupported.
  std::string detail;
  bool operator==(const DefaultHandlerState&) const = default;
};

// {"state": ...} with `current` or `reason`, keys in this order.
Json default_handler_state_json(const DefaultHandlerState& state);

// The handler's name as shown: the part after the last backslash, without
// a final ".exe" (or, for a desktop entry id, ".desktop").
std::string handler_display_name(std::string_view handler);
// ASCII-case-insensitive: the open command names the executable.
bool command_names_exe(std::string_view command, std::string_view exe);
// The open command of the association for this executable, in Exec form:
// the quoted path and the file-list field code.
std::string expected_open_command(std::string_view exe);
// The text of a desktop entry whose Exec line opens files with `exe`.
std::string desktop_entry_text(std::string_view exe);

// The association store over the freedesktop files of one environment.
class AssocStore {
 public:
  explicit AssocStore(AssocEnv env) : env_(std::move(env)) {}
  const AssocEnv& env() const { return env_; }

  std::string desktop_entry_path() const;
  std::string user_mimeapps_path() const;
  // The MIME type the desktop gives files with this extension.
  std::string mime_type_of(std::string_view ext) const;
  // The open command (the desktop entry's Exec value); none when the entry
  // or the line is missing or unreadable.
  std::optional<std::string> read_open_command() const;
  // Rewrites the Exec line of the existing desktop entry.
  Status<> write_open_command(const std::string& command);
  // The handler the extension's type opens with: the user's choice, else
  // the older per-user default. An error when a file cannot be read.
  Result<std::optional<std::string>> effective_handler(std::string_view ext) const;
  // Records ravloMD as the user's choice for the extension's type.
  Status<> claim(std::string_view ext);
  // Writes the desktop entry (for installing; the store never creates it
  // on its own).
  Status<> install_desktop_entry(std::string_view exe);
  // A program of that name on PATH.
  std::optional<std::string> find_tool(std::string_view name) const;

 private:
  AssocEnv env_;
};

bool current_exe_matches_progid_command(const AssocStore& store);
DefaultHandlerState query_default_handler_state(const AssocStore& store);
// Takes over the unclaimed Markdown types in state NotDefault; the desktop
// is told through `desktop` (update-desktop-database, xdg-mime) when those
// tools exist.
DefaultHandlerState set_default_handler(AssocStore& store, host::Desktop* desktop);
// Set-up's repair: an Exec line that names this program in another form is
// rewritten to the expected command; anything else is left alone.
void repair_open_command(AssocStore& store);
// Opens the desktop's default-applications settings.
Status<> open_default_apps_settings(const AssocStore& store, host::Desktop& desktop);

// Commands.
bridge::Answer cmd_get_default_handler_state(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_set_default_handler(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_open_default_apps_settings(host::App& app, const host::Invocation& inv);
