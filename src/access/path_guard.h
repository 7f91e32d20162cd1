#pragma once
// The one check every path from the page passes before it is handed to the
// operating system or granted to the page: it refuses relative paths, roots,
// spellings that could name something other than what they show, a fixed
// list of system locations and the places below the home folder that keep
// secrets or that the system runs. Text work: nothing touches the file system; the home folder comes
// from the environment and the user database.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/path_flavour.h"
#include "base/result.h"

namespace path_guard {

using path_flavour::Flavour;

// Refusal messages; `path` is the text exactly as the page sent it.
std::string not_absolute_message(std::string_view path);
std::string root_message(std::string_view path);
std::string sensitive_location_message(std::string_view path, std::string_view row);
std::string verbatim_or_unc_message(std::string_view path);
std::string dot_or_doubled_separator_message(std::string_view path);
std::string alternate_data_stream_message(std::string_view path);
std::string alias_message(std::string_view path);
std::string parent_component_message(std::string_view path);
// Control characters are shown escaped, so the message itself stays plain.
std::string control_character_message(std::string_view path);

// The first row of the sensitive-location table that equals the key or
// begins it followed by "/"; the key is lower case without a drive.
std::optional<std::string_view> match_sensitive_location(std::string_view key);
// Where a path of this machine lies in a sensitive location or in a
// protected place of the user's (the location steps alone): the row, and
// how many leading components of the path name that location
// ("/usr/share/x" gives "/usr" and 1, "/home/me/.ssh/k" gives "~/.ssh" and
// 3). None when it lies elsewhere. The protected places are the user's
// secret stores (~/.ssh, ~/.aws, ~/.netrc, …) and what the system runs
// (~/.bashrc, ~/.config/autostart, ~/.local/share/applications, …), below
// the home folder and the configuration and data folders; the home folder
// itself passes.
struct SensitiveLocation {
  std::string row;
  size_t components = 0;
};
std::optional<SensitiveLocation> sensitive_location_of(std::string_view path);

// The verdict of the form-and-location half of the guard.
struct PathForm {
  enum class Outcome { Accepted, Refused, SensitiveLocation };
  Outcome outcome = Outcome::Accepted;
  // Refused: the message. SensitiveLocation: the matching row ("/windows").
  std::string text;
};

// Refuses control characters, then the guard's form and location steps
// (UNC and verbatim forms, "." pieces and doubled separators, streams and
// aliases where the flavour has them, "..", sensitive locations). Callers
// that check a destination they chose themselves use it without the
// absolute and root steps.
PathForm check_path_form(std::string_view path, Flavour flavour = path_flavour::runtime_flavour());

// The whole guard: the path unchanged, or the refusal message.
Result<std::string> guard_grant_path(std::string_view path, Flavour flavour = path_flavour::runtime_flavour());

}  // namespace path_guard
