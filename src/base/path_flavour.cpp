/*
 * Splits a path into prefix, root and components without touching the file system, and answers
 * questions about it from that split. parse() is the centre: on Windows it reads the prefix first,
 * which also decides which characters separate the rest. is_absolute, has_parent and parent work
 * from its result, and is_root combines the first two. The name and control-character checks at
 * the end work on plain text.
 */
#include "base/path_flavour.h"

#include <cstdio>

namespace path_flavour {
namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_win_separator(char c) { return c == '/' || c == '\\'; }

// End of the piece that starts at `from`: the next separator or the end.
size_t piece_end(std::string_view t, size_t from, bool verbatim) {
  size_t i = from;
  while (i < t.size() && !(verbatim ? t[i] == '\\' : is_win_separator(t[i]))) ++i;
  return i;
}

// Reads the prefix of a Windows path. Verbatim forms are recognised only
// when spelt with backslashes ("\\?\"): with a forward slash the system
// treats "//?/C:/x" as a share named "C:" on a server named "?".
void parse_windows_prefix(std::string_view t, ParsedPath& out, bool& verbatim) {
  verbatim = false;
  if (t.size() >= 2 && is_win_separator(t[0]) && is_win_separator(t[1])) {
    if (t.size() >= 4 && t.substr(0, 4) == "\\\\?\\") {
      verbatim = true;
      std::string_view rest = t.substr(4);
      // The server name starts at 8, after "\\?\" and "UNC\". For "\\?\UNC\server\share\x" the
      // server ends at 14 and the share at 20, which is the prefix length. Without a separator
      // after the server the prefix ends with it.
      if (rest.substr(0, 4) == "UNC\\") {
        size_t server_end = piece_end(t, 8, true);
        size_t share_end = server_end < t.size() ? piece_end(t, server_end + 1, true) : server_end;
        out.prefix = PrefixKind::VerbatimUnc;
        out.prefix_len = share_end;
      } else if (rest.size() >= 2 && is_ascii_alpha(rest[0]) && rest[1] == ':' &&
                 (rest.size() == 2 || rest[2] == '\\')) {
        out.prefix = PrefixKind::VerbatimDisk;
        // Four characters of "\\?\" and two of "C:".
        out.prefix_len = 6;
      } else {
        out.prefix = PrefixKind::Verbatim;
        out.prefix_len = piece_end(t, 4, true);
      }
      return;
    }
    // In "//./pipe/x" the device name belongs to the prefix, which is "//./pipe" with length 8.
    if (t.size() >= 4 && t[2] == '.' && is_win_separator(t[3])) {
      out.prefix = PrefixKind::Device;
      out.prefix_len = piece_end(t, 4, false);
      return;
    }
    size_t server_end = piece_end(t, 2, false);
    // An empty or unfinished server ("///x", "//server") is no share. The prefix stays None, and
    // parse() reads the first separator as an ordinary root.
    if (server_end == 2 || server_end >= t.size()) return;
    size_t share_end = piece_end(t, server_end + 1, false);
    // An empty share name, as in "//server//x", is no share either.
    if (share_end == server_end + 1) return;
    out.prefix = PrefixKind::Unc;
    // In "//server/share/x" the server ends at 8 and the share at 14.
    out.prefix_len = share_end;
    return;
  }
  if (t.size() >= 2 && is_ascii_alpha(t[0]) && t[1] == ':') {
    out.prefix = PrefixKind::Disk;
    out.prefix_len = 2;
  }
}

}  // namespace

bool is_separator(Flavour flavour, char c) { return flavour == Flavour::Windows ? is_win_separator(c) : c == '/'; }

std::string with_forward_slashes(Flavour flavour, std::string_view text) {
  std::string out(text);
  if (flavour == Flavour::Windows) {
    for (char& c : out)
      if (c == '\\') c = '/';
  }
  return out;
}

ParsedPath parse(Flavour flavour, std::string_view t) {
  ParsedPath out;
  bool verbatim = false;
  if (flavour == Flavour::Windows) parse_windows_prefix(t, out, verbatim);
  // After a verbatim prefix "/" is an ordinary character and may be part of a name.
  auto is_sep = [&](char c) { return verbatim ? c == '\\' : is_separator(flavour, c); };
  size_t i = out.prefix_len;
  if (i < t.size() && is_sep(t[i])) {
    // Only one separator counts as the root; further ones give empty pieces, which the loop drops.
    out.physical_root = true;
    ++i;
  }
  out.root_end = i;
  while (i < t.size()) {
    size_t end = i;
    while (end < t.size() && !is_sep(t[end])) ++end;
    std::string_view piece = t.substr(i, end - i);
    if (piece == "..") {
      out.components.push_back({ComponentKind::ParentDir, i, piece});
    } else if (piece == ".") {
      // Verbatim paths are taken literally; elsewhere "." names nothing.
      if (verbatim) out.components.push_back({ComponentKind::CurDir, i, piece});
    } else if (!piece.empty()) {
      out.components.push_back({ComponentKind::Normal, i, piece});
    }
    // Steps over the separator. After the last piece this passes the end of the text, which ends
    // the loop.
    i = end + 1;
  }
  return out;
}

bool is_absolute(Flavour flavour, std::string_view text) {
  if (flavour == Flavour::Posix) return !text.empty() && text[0] == '/';
  ParsedPath p = parse(flavour, text);
  if (p.prefix == PrefixKind::None) return false;
  // Shares, verbatim and device paths carry their root in the prefix.
  return p.physical_root || p.prefix != PrefixKind::Disk;
}

bool has_parent(Flavour flavour, std::string_view text) { return !parse(flavour, text).components.empty(); }

std::optional<std::string> parent(Flavour flavour, std::string_view text) {
  ParsedPath p = parse(flavour, text);
  if (p.components.empty()) return std::nullopt;
  // The parent of a lone component is what precedes it: "/" for "/a", "C:" for "C:x", and an empty
  // text for "a".
  if (p.components.size() == 1) return std::string(text.substr(0, p.root_end));
  const Component& before = p.components[p.components.size() - 2];
  // Cutting at the end of the previous component drops doubled and trailing separators: "/a/b//c/"
  // gives "/a/b". A ".." counts as a component and is not resolved, so the parent of "a/.." is
  // "a".
  return std::string(text.substr(0, before.offset + before.text.size()));
}

bool is_root(Flavour flavour, std::string_view text) {
  return is_absolute(flavour, text) && !has_parent(flavour, text);
}

std::string_view strip_drive_prefix(Flavour flavour, std::string_view text) {
  if (flavour == Flavour::Windows && text.size() >= 2 && text[1] == ':') return text.substr(2);
  return text;
}

bool has_alternate_data_streams(Flavour flavour) { return flavour == Flavour::Windows; }
bool has_name_aliases(Flavour flavour) { return flavour == Flavour::Windows; }

bool is_name_alias(std::string_view name) {
  if (!name.empty() && (name.back() == ' ' || name.back() == '.')) return true;
  // The first "~" decides, so "a~b~1" is no alias: "b~1" is not all digits.
  size_t tilde = name.find('~');
  if (tilde == std::string_view::npos) return false;
  std::string_view after = name.substr(tilde + 1);
  if (after.empty()) return false;
  for (char c : after)
    if (c < '0' || c > '9') return false;
  return true;
}

bool has_control_character(std::string_view text) {
  // The bytes must be unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative
  // and pass for control characters.
  for (unsigned char c : text)
    if (c < 0x20) return true;
  return false;
}

std::string escape_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace path_flavour
