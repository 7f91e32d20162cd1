/*
 * Answers path questions from pages by working on text; the file system is not consulted, apart
 * from asking for the current directory. Each command first reads its arguments through helpers
 * that enforce the size limits, then joins or splits, and relies on normalize_posix for a
 * canonical form. That form has no empty or "." pieces and no trailing slash except for the root,
 * which is what lets the splitting code look just for the last slash. Known folders come from the
 * environment, with defaults under the home folder, and from the application itself.
 */
#include "plugins/path_plugin.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "bridge/decode.h"
#include "plugins/plugin_table.h"

namespace plugins {

namespace {

using bridge::Answer;

// Accepts a variable only when it holds an absolute path. Unset, empty and relative values all
// give the fallback, so XDG_CACHE_HOME="cache" is ignored.
std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? std::string(v) : fallback;
}

// Falls back to the root, so the folders derived from it are still absolute paths.
std::string home() { return env_or("HOME", "/"); }

// An absolute b replaces a, and an empty b leaves a untouched: "/a" with "b" gives "/a/b", "/a"
// with "/b" gives "/b".
std::string join2(const std::string& a, const std::string& b) {
  if (b.empty()) return a;
  if (b[0] == '/' || a.empty()) return b;
  return a.back() == '/' ? a + b : a + "/" + b;
}

// Appends b to a in place, as join2 would join them: each part costs its
// own length, never the length of what was joined before it.
void append_part(std::string& a, const std::string& b, bool absolute_restarts) {
  if (b.empty()) return;
  // Without absolute_restarts a leading slash in b is kept as text: "/a" and "/b" become "/a//b",
  // which normalize_posix later reduces to "/a/b".
  if (a.empty() || (absolute_restarts && b[0] == '/')) {
    a = b;
    return;
  }
  if (a.back() != '/') a += '/';
  a += b;
}

std::string too_long(size_t bytes) {
  return "path too long: " + std::to_string(bytes) + " bytes (limit " + std::to_string(kPathTextMaxBytes) + ")";
}

// The path argument `key`, within the length limit.
Result<std::string> path_arg(const host::Invocation& call, std::string_view key) {
  // The limit counts bytes, not characters, and a text of exactly 65536 bytes still passes.
  auto path = bridge::text_arg(call, key);
  if (!path) return err(path.error());
  if (path->size() > kPathTextMaxBytes) return err(too_long(path->size()));
  return path;
}

// The list argument `paths`, within the part and length limits.
Result<std::vector<std::string>> parts_arg(const host::Invocation& call) {
  auto value = bridge::arg_value(call, "paths", false);
  if (!value) return err(value.error());
  // Counted before the list is decoded, so a huge list costs nothing.
  if (value.value()->is_array() && value.value()->size() > kPathPartsMax)
    return err("too many path parts: " + std::to_string(value.value()->size()) + " (limit " +
               std::to_string(kPathPartsMax) + ")");
  // A value that isn't an array skips the count above and is left to this decoder.
  auto parts = bridge::text_list_arg(call, "paths");
  if (!parts) return err(parts.error());
  size_t total = 0;
  // The extra byte per part stands for its separator, so the total bounds the joined text. Two
  // parts of 32767 bytes make 65536 and pass; one byte more is refused.
  for (const auto& p : *parts) total += p.size() + 1;
  if (total > kPathTextMaxBytes) return err(too_long(total));
  return parts;
}

// The last name of a normalised path, none for "/" and ".".
std::optional<std::string> last_name(const std::string& path) {
  std::string n = normalize_posix(path);
  // Normalising can leave nothing to name: "a/.." becomes "." and has no last name.
  if (n == "/" || n == "." || n == "..") return std::nullopt;
  auto slash = n.rfind('/');
  std::string name = slash == std::string::npos ? n : n.substr(slash + 1);
  // A relative path may keep several leading "..", so "../.." ends in one that isn't a name.
  if (name == "..") return std::nullopt;
  return name;
}

// Maps a directory name to its base path. With HOME=/home/u, no XDG_CONFIG_HOME and the identifier
// "app.x", "appConfig" gives "/home/u/.config/app.x". An unknown name is an error, not a default.
Result<std::string> directory_base(host::App& app, const std::string& name) {
  const std::string id = app.context().identifier;
  const std::string config = env_or("XDG_CONFIG_HOME", join2(home(), ".config"));
  const std::string data = env_or("XDG_DATA_HOME", join2(home(), ".local/share"));
  const std::string cache = env_or("XDG_CACHE_HOME", join2(home(), ".cache"));
  if (name == "appData" || name == "appLocalData") return app.app_data_dir();
  if (name == "appConfig") return join2(config, id);
  if (name == "appCache") return join2(cache, id);
  if (name == "appLog") return join2(app.app_data_dir(), "logs");
  if (name == "home") return home();
  if (name == "temp") return env_or("TMPDIR", "/tmp");
  if (name == "config") return config;
  if (name == "data" || name == "localData") return data;
  if (name == "cache") return cache;
  return err("unknown directory `" + name + "`");
}

Answer basename(host::App&, const host::Invocation& call) {
  auto path = path_arg(call, "path");
  if (!path) return err(path.error());
  auto ext = bridge::opt_text_arg(call, "ext");
  if (!ext) return err(ext.error());
  // Trailing slashes are gone after normalising, so "/a/b/" has the name "b".
  auto name = last_name(*path);
  if (!name) return err("path has no file name: " + *path);
  // The extension is compared as a plain suffix, dot included only if the caller sent it: "n.txt"
  // loses ".txt" to become "n", but loses "txt" to become "n.". The name must be longer than the
  // suffix, so ".txt" is never cut down to nothing.
  if (*ext && !(*ext)->empty() && name->size() > (*ext)->size() &&
      name->compare(name->size() - (*ext)->size(), std::string::npos, **ext) == 0)
    name->resize(name->size() - (*ext)->size());
  return Json(*name);
}

Answer dirname(host::App&, const host::Invocation& call) {
  auto path = path_arg(call, "path");
  if (!path) return err(path.error());
  std::string n = normalize_posix(*path);
  // Paths that end in ".." or reduce to "." have no parent that text alone could give.
  if (n == "/" || !last_name(n)) return err("path has no parent: " + *path);
  auto slash = n.rfind('/');
  // In normal form, no slash means a single relative name, whose parent is ".". A slash at
  // position 0 is the root itself and must be kept: "/a" gives "/", while "/a/b" gives "/a".
  if (slash == std::string::npos) return Json(".");
  return Json(slash == 0 ? std::string("/") : n.substr(0, slash));
}

Answer extname(host::App&, const host::Invocation& call) {
  auto path = path_arg(call, "path");
  if (!path) return err(path.error());
  auto name = last_name(*path);
  // npos also stands in for a missing name, so name is not dereferenced when it is empty.
  auto dot = name ? name->rfind('.') : std::string::npos;
  // A leading dot starts a hidden name, not an extension.
  if (!name || dot == std::string::npos || dot == 0 || dot + 1 == name->size())
    return err("path has no extension: " + *path);
  // Only the text after the last dot counts: "a.tar.gz" gives "gz", while "a." was refused above.
  return Json(name->substr(dot + 1));
}

// A leading slash in a later part doesn't restart the path: ["/a", "/b"] gives "/a/b". An empty
// list gives ".".
Answer join(host::App&, const host::Invocation& call) {
  auto parts = parts_arg(call);
  if (!parts) return err(parts.error());
  std::string out;
  for (const auto& p : *parts) append_part(out, p, false);
  return Json(normalize_posix(out));
}

// Unlike join, starts from the process's current directory and lets an absolute part start over:
// ["/a", "/b", "c"] gives "/b/c".
Answer resolve(host::App&, const host::Invocation& call) {
  auto parts = parts_arg(call);
  if (!parts) return err(parts.error());
  std::vector<char> buf(4096);
  // If getcwd fails, for example because the path doesn't fit the buffer, the root serves as the
  // base.
  std::string out = getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string("/");
  for (const auto& p : *parts) append_part(out, p, true);
  return Json(normalize_posix(out));
}

}  // namespace

// Works on text alone, so a symbolic link before ".." is not followed. For "/a/../../b", "a" is
// pushed and popped, the second ".." is dropped at the root, and "b" remains: "/b".
std::string normalize_posix(const std::string& path) {
  bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  // The bound is inclusive so that an empty path or a trailing slash yields one last empty piece,
  // which is discarded; i then passes size() and ends the loop.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string piece = path.substr(i, j - i);
    if (piece == "..") {
      // A ".." cancels a real name but not an earlier "..", so "../../a" stays as it is.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(piece);
      }
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  // Happens only for relative paths whose pieces all vanished, since an absolute one keeps its
  // "/".
  if (out.empty()) return ".";
  return out;
}

host::Plugin make_path_plugin() {
  return make_table_plugin("path",
                           {
                               bridge::inline_command("basename", basename),
                               bridge::inline_command("dirname", dirname),
                               bridge::inline_command("extname", extname),
                               bridge::inline_command("is_absolute",
                                                      [](host::App&, const host::Invocation& call) -> Answer {
                                                        auto path = path_arg(call, "path");
                                                        if (!path) return err(path.error());
                                                        // Tests the text as sent, without normalising it; an
                                                        // empty path is not absolute.
                                                        return Json(!path->empty() && (*path)[0] == '/');
                                                      }),
                               bridge::inline_command("join", join),
                               bridge::inline_command("normalize",
                                                      [](host::App&, const host::Invocation& call) -> Answer {
                                                        auto path = path_arg(call, "path");
                                                        if (!path) return err(path.error());
                                                        return Json(normalize_posix(*path));
                                                      }),
                               bridge::inline_command("resolve", resolve),
                               bridge::inline_command("resolve_directory",
                                                      [](host::App& app, const host::Invocation& call) -> Answer {
                                                        auto directory = bridge::text_arg(call, "directory");
                                                        if (!directory) return err(directory.error());
                                                        auto rest = bridge::opt_text_arg(call, "path");
                                                        if (!rest) return err(rest.error());
                                                        if (*rest && (*rest)->size() > kPathTextMaxBytes)
                                                          return err(too_long((*rest)->size()));
                                                        auto base = directory_base(app, *directory);
                                                        if (!base) return err(base.error());
                                                        // Without a path, join2 gets "" and returns the base
                                                        // unchanged.
                                                        return Json(normalize_posix(join2(*base, rest->value_or(""))));
                                                      }),
                           });
}

}  // namespace plugins
