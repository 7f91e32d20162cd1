#pragma once
// The path rules of the two platforms, kept in one place. The Windows rules
// (drive and UNC prefixes, backslash separators, alternate data streams,
// short-name and trailing-dot aliases) are text rules, exercised on
// Windows-form text; the program itself runs on the POSIX flavour, where an
// absolute path begins with "/", "/" is the only separator and "\" is an
// ordinary character.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace path_flavour {

enum class Flavour { Windows, Posix };

// The flavour of the machine the program runs on.
constexpr Flavour runtime_flavour() {
#ifdef _WIN32
  return Flavour::Windows;
#else
  return Flavour::Posix;
#endif
}

// Whether c separates path components.
bool is_separator(Flavour flavour, char c);

// The text with every separator written as "/".
std::string with_forward_slashes(Flavour flavour, std::string_view text);

enum class PrefixKind { None, Disk, Unc, Verbatim, VerbatimDisk, VerbatimUnc, Device };
enum class ComponentKind { Normal, CurDir, ParentDir };

struct Component {
  ComponentKind kind;
  size_t offset;  // into the parsed text
  std::string_view text;
};

// A path split the way the platform reads it.
struct ParsedPath {
  PrefixKind prefix = PrefixKind::None;
  size_t prefix_len = 0;
  bool physical_root = false;  // a separator right after the prefix
  size_t root_end = 0;         // where the first component may start
  // Ordinary names, ".." and (only where the platform keeps them) "."; empty
  // pieces from doubled or trailing separators are not components.
  std::vector<Component> components;
};

// Views into `text`: it must outlive the result.
ParsedPath parse(Flavour flavour, std::string_view text);

// Windows: a prefix followed by a root (C:/x, //server/share/x; C:x and /x
// are relative). POSIX: a leading "/".
bool is_absolute(Flavour flavour, std::string_view text);

// False for a root ("C:/", "//server/share", "/") or an empty text.
bool has_parent(Flavour flavour, std::string_view text);

// The text of the parent folder (lexical), or none when there is no parent.
std::optional<std::string> parent(Flavour flavour, std::string_view text);

// True for the root of the file system ("/" on POSIX; a drive or share root
// on Windows).
bool is_root(Flavour flavour, std::string_view text);

// Windows: the text without a leading drive ("C:" when the second character
// is ":"); POSIX has no drives and answers the text unchanged.
std::string_view strip_drive_prefix(Flavour flavour, std::string_view text);

// Windows-only rules; POSIX has neither streams nor name aliases.
bool has_alternate_data_streams(Flavour flavour);
bool has_name_aliases(Flavour flavour);

// Windows: a name that the file system reaches under another spelling: one
// ending in spaces or dots (trimmed on access), or a short name whose part
// after the first "~" is only ASCII digits ("PROGRA~1").
bool is_name_alias(std::string_view name);

// True when the text holds U+0000 or another C0 control character. Such a
// path is cut short by the system interfaces or names something other than
// what it shows, on every platform.
bool has_control_character(std::string_view text);

// The text with C0 control characters written as \u00XX, for messages.
std::string escape_control_characters(std::string_view text);

}  // namespace path_flavour
