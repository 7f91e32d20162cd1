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

// The places below the home folder that keep secrets, or whose files the
// system runs or reads as commands: never granted to the page, never
// listed, watched or searched in a workspace (the home folder itself, where
// the user's documents live, is none of them). The program's own writes
// there (its desktop entry, its default-handler choice) are native and do
// not pass this guard. One row each, with why it is here; the rows under
// the configuration and data folders also apply below $XDG_CONFIG_HOME and
// $XDG_DATA_HOME when those are set elsewhere.
enum class Base { Home, Config, Data };
struct ProtectedPlace {
  Base base;
  std::string_view row;  // below the base, beginning with "/"
  std::string_view reason;
};
constexpr ProtectedPlace kProtectedPlaces[] = {
    // Secrets.
    {Base::Home, "/.ssh", "SSH keys and the hosts and keys they trust"},
    {Base::Home, "/.gnupg", "OpenPGP keys"},
    {Base::Home, "/.pki", "certificates and their keys"},
    {Base::Data, "/keyrings", "the desktop's key ring"},
    {Base::Home, "/.password-store", "a password manager's store"},
    {Base::Home, "/.aws", "cloud access keys"},
    {Base::Home, "/.azure", "cloud access tokens"},
    {Base::Config, "/gcloud", "cloud access tokens"},
    {Base::Home, "/.docker", "container registry passwords"},
    {Base::Home, "/.kube", "cluster certificates and tokens"},
    {Base::Home, "/.netrc", "passwords for hosts, read by transfer tools"},
    {Base::Home, "/.git-credentials", "stored version-control passwords"},
    {Base::Config, "/git", "version-control credentials, and settings that name programs to run"},
    {Base::Home, "/.gitconfig", "version-control settings that name programs to run"},
    {Base::Config, "/gh", "a code-hosting client's access tokens"},
    {Base::Home, "/.npmrc", "package registry tokens"},
    {Base::Home, "/.pypirc", "package registry passwords"},
    {Base::Home, "/.cargo/credentials.toml", "package registry tokens"},
    {Base::Home, "/.cargo/credentials", "package registry tokens"},
    // Run at log-in, by the service manager, or by every shell.
    {Base::Config, "/autostart", "desktop entries started at log-in"},
    {Base::Config, "/systemd", "user services and timers the service manager runs"},
    {Base::Config, "/environment.d", "the environment of every user service"},
    {Base::Data, "/applications", "desktop entries menus and file managers start"},
    {Base::Config, "/mimeapps.list", "which program opens which kind of file"},
    {Base::Home, "/.bashrc", "run by every interactive shell"},
    {Base::Home, "/.bash_profile", "run by every log-in shell"},
    {Base::Home, "/.bash_login", "run by every log-in shell"},
    {Base::Home, "/.bash_logout", "run when a log-in shell ends"},
    {Base::Home, "/.profile", "run by every log-in shell and session"},
    {Base::Home, "/.zshrc", "run by every interactive shell"},
    {Base::Home, "/.zshenv", "run by every shell"},
    {Base::Home, "/.zprofile", "run by every log-in shell"},
    {Base::Home, "/.xprofile", "run at the start of a graphical session"},
    {Base::Home, "/.xsessionrc", "run at the start of a graphical session"},
    {Base::Config, "/fish", "run by every shell"},
    // Programs found by name before the system's own.
    {Base::Home, "/.local/bin", "programs run by name before the system's"},
    {Base::Home, "/bin", "programs run by name before the system's"},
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

// Where one protected place lies, as a lower-case key, and the row it is
// reported as ("~/.ssh", "~/.config/autostart").
struct PlaceKey {
  std::string key;
  std::string row;
};

// Every protected place of the user running the program: below each home
// folder, and below the configuration and data folders the environment
// names. Made again only when the environment changed.
const std::vector<PlaceKey>& protected_place_keys() {
  struct Cache {
    bool made = false;
    std::string home, config, data;
    std::vector<PlaceKey> keys;
  };
  thread_local Cache cache;
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  auto same = [](const std::string& seen, const char* now) { return seen == (now ? now : ""); };
  if (cache.made && same(cache.home, home) && same(cache.config, config) && same(cache.data, data)) return cache.keys;
  cache.made = true;
  cache.home = home ? home : "";
  cache.config = config ? config : "";
  cache.data = data ? data : "";
  cache.keys.clear();
  const auto homes = user_home_keys();
  const auto config_key = home_key(config);
  const auto data_key = home_key(data);
  for (const auto& place : kProtectedPlaces) {
    std::string below_home;
    const std::optional<std::string>* xdg = nullptr;
    switch (place.base) {
      case Base::Home: break;
      case Base::Config:
        below_home = "/.config";
        xdg = &config_key;
        break;
      case Base::Data:
        below_home = "/.local/share";
        xdg = &data_key;
        break;
    }
    const std::string row = "~" + below_home + std::string(place.row);
    for (const auto& h : homes) cache.keys.push_back({h + below_home + base::unicode_lower(place.row), row});
    if (xdg && *xdg && !xdg->value().empty()) {
      std::string key = **xdg + std::string(place.row);
      bool known = false;
      for (const auto& k : cache.keys) known = known || k.key == key;
      if (!known) cache.keys.push_back({std::move(key), row});
    }
  }
  return cache.keys;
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

// The protected place that holds the key, with the number of components
// of the key's prefix that names it.
std::optional<SensitiveLocation> protected_place_of(std::string_view key, const std::vector<PlaceKey>& places) {
  for (const auto& place : places) {
    if (matches_row(key, place.key))
      return SensitiveLocation{place.row, static_cast<size_t>(std::count(place.key.begin(), place.key.end(), '/'))};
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
  if (flavour == path_flavour::runtime_flavour()) return protected_place_of(lowered, protected_place_keys());
  return std::nullopt;
}

}  // namespace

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
