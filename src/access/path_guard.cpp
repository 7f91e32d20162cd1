#include "access/path_guard.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "base/utf8.h"

namespace path_guard {
namespace {

using path_flavour::ComponentKind;

// Top-level system locations of both platforms, lower case, tried in order.
// A row matches only as whole components, which is what lets
// "/program files (x86)/x" pass "/program files" and hit its own row. The
// rows after "/private" are the Linux places of the system's libraries,
// add-on programs and program data.
constexpr std::array<std::string_view, 22> kSensitiveLocations = {
    "/windows",     "/program files", "/program files (x86)",
    "/programdata", "/system32",      "/system",
    "/bin",         "/sbin",          "/usr",
    "/etc",         "/boot",          "/dev",
    "/proc",        "/sys",           "/library",
    "/private",     "/lib",           "/lib32",
    "/lib64",       "/libx32",        "/opt",
    "/var/lib",
};

// The user's secret stores, below the home folder (never the home folder
// itself, where the user's documents live): keys, key rings, certificates.
constexpr std::array<std::string_view, 4> kSecretStores = {
    "/.ssh",
    "/.gnupg",
    "/.pki",
    "/.local/share/keyrings",
};

bool matches_row(std::string_view key, std::string_view row) {
  if (key == row) return true;
  return key.size() > row.size() && key.substr(0, row.size()) == row && key[row.size()] == '/';
}

// A home folder as a key: lower case, without trailing separators.
std::optional<std::string> home_key(const char* home) {
  if (home == nullptr || home[0] != '/') return std::nullopt;
  std::string key = base::unicode_lower(home);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  if (key == "/") key.clear();
  return key;
}

// The home folders of the user running the program: $HOME and the one the
// user database names, which differ when HOME was changed.
std::vector<std::string> user_home_keys() {
  static const std::optional<std::string> database_home = [] {
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr)
      return std::optional<std::string>();
    return home_key(found->pw_dir);
  }();
  std::vector<std::string> homes;
  if (auto env = home_key(std::getenv("HOME"))) homes.push_back(*env);
  if (database_home && (homes.empty() || homes[0] != *database_home)) homes.push_back(*database_home);
  return homes;
}

std::string with_path(const char* lead, std::string_view path) {
  std::string out(lead);
  out += path;
  return out;
}

PathForm refused(std::string message) { return {PathForm::Outcome::Refused, std::move(message)}; }

}  // namespace

std::string not_absolute_message(std::string_view path) { return with_path("拒绝授权非绝对路径: ", path); }
std::string root_message(std::string_view path) { return with_path("拒绝授权文件系统根目录: ", path); }
std::string sensitive_location_message(std::string_view path, std::string_view row) {
  std::string out = with_path("拒绝授权系统敏感位置: ", path);
  out += "（命中 ";
  out += row;
  out += "）";
  return out;
}
std::string verbatim_or_unc_message(std::string_view path) {
  return with_path("拒绝 verbatim / UNC 形式的路径：", path);
}
std::string dot_or_doubled_separator_message(std::string_view path) {
  return with_path("拒绝路径点组件或重复分隔符：", path);
}
std::string alternate_data_stream_message(std::string_view path) {
  return with_path("拒绝 Windows 备用数据流写法：", path);
}
std::string alias_message(std::string_view path) { return with_path("拒绝 Windows 路径别名写法：", path); }
std::string parent_component_message(std::string_view path) { return with_path("拒绝含 .. 的路径：", path); }
std::string control_character_message(std::string_view path) {
  return with_path("拒绝含控制字符的路径：", path_flavour::escape_control_characters(path));
}

std::optional<std::string_view> match_sensitive_location(std::string_view key) {
  for (std::string_view row : kSensitiveLocations)
    if (matches_row(key, row)) return row;
  return std::nullopt;
}

namespace {

// The secret store that holds the key, with the key's prefix that names it.
std::optional<SensitiveLocation> secret_store_of(std::string_view key, const std::vector<std::string>& home_keys) {
  for (const auto& home : home_keys) {
    for (std::string_view store : kSecretStores) {
      const std::string prefix = home + std::string(store);
      if (matches_row(key, prefix))
        return SensitiveLocation{"~" + std::string(store),
                                 static_cast<size_t>(std::count(prefix.begin(), prefix.end(), '/'))};
    }
  }
  return std::nullopt;
}

// The location steps on a path with forward slashes.
std::optional<SensitiveLocation> location_of(Flavour flavour, std::string_view forward) {
  const std::string lowered = base::unicode_lower(forward);
  if (auto row = match_sensitive_location(path_flavour::strip_drive_prefix(flavour, lowered)))
    return SensitiveLocation{std::string(*row), static_cast<size_t>(std::count(row->begin(), row->end(), '/'))};
  // The home folder is this machine's: only paths of the platform the
  // program runs on can lie in it.
  if (flavour == path_flavour::runtime_flavour()) return secret_store_of(lowered, user_home_keys());
  return std::nullopt;
}

}  // namespace

std::optional<std::string> match_secret_store(std::string_view key, const std::vector<std::string>& home_keys) {
  auto hit = secret_store_of(key, home_keys);
  if (!hit) return std::nullopt;
  return hit->row;
}

std::optional<SensitiveLocation> sensitive_location_of(std::string_view path) {
  constexpr Flavour flavour = path_flavour::runtime_flavour();
  return location_of(flavour, path_flavour::with_forward_slashes(flavour, path));
}

PathForm check_path_form(std::string_view path, Flavour flavour) {
  // A NUL cuts the path short at the system interface, and other control
  // characters make it show one thing and name another: refused first.
  if (path_flavour::has_control_character(path)) return refused(control_character_message(path));

  const std::string s1 = path_flavour::with_forward_slashes(flavour, path);
  if (s1.size() > 1 && s1.compare(0, 2, "//") == 0) return refused(verbatim_or_unc_message(path));

  const std::string_view rest = path_flavour::strip_drive_prefix(flavour, s1);
  if (rest.find("//") != std::string_view::npos) return refused(dot_or_doubled_separator_message(path));
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    if (rest.substr(start, end - start) == ".") return refused(dot_or_doubled_separator_message(path));
    start = end + 1;
  }

  if (path_flavour::has_alternate_data_streams(flavour) && rest.find(':') != std::string_view::npos)
    return refused(alternate_data_stream_message(path));

  const path_flavour::ParsedPath parsed = path_flavour::parse(flavour, path);
  if (path_flavour::has_name_aliases(flavour)) {
    for (const auto& c : parsed.components) {
      if (c.kind == ComponentKind::Normal && path_flavour::is_name_alias(c.text)) return refused(alias_message(path));
    }
  }
  for (const auto& c : parsed.components) {
    if (c.kind == ComponentKind::ParentDir) return refused(parent_component_message(path));
  }

  if (auto hit = location_of(flavour, s1)) return {PathForm::Outcome::SensitiveLocation, hit->row};
  return {};
}

Result<std::string> guard_grant_path(std::string_view path, Flavour flavour) {
  if (path_flavour::has_control_character(path)) return err(control_character_message(path));
  if (!path_flavour::is_absolute(flavour, path)) return err(not_absolute_message(path));
  if (!path_flavour::has_parent(flavour, path)) return err(root_message(path));
  PathForm form = check_path_form(path, flavour);
  switch (form.outcome) {
    case PathForm::Outcome::Accepted: return std::string(path);
    case PathForm::Outcome::Refused: return err(std::move(form.text));
    case PathForm::Outcome::SensitiveLocation: return err(sensitive_location_message(path, form.text));
  }
  return err(not_absolute_message(path));
}

}  // namespace path_guard
