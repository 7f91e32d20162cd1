#pragma once
// The path plugin: path text work in the POSIX form the program runs with
// ("/" separates, an absolute path begins with "/"), and the folders the
// application knows.
//
//   basename {path, ext?} -> text; dirname {path} -> text;
//   extname {path} -> text (without the dot); is_absolute {path} -> bool
//   join {paths: [text]}, resolve {paths: [text]}, normalize {path} -> text
//   resolve_directory {directory, path?} -> text, where directory is one of
//     "appData", "appLocalData", "appConfig", "appCache", "appLog", "home",
//     "temp", "config", "data", "localData", "cache"
//
// Path texts are held to kPathTextMaxBytes and path lists to kPathPartsMax
// parts, far above any real path: the commands run within the call, and a
// longer input is refused with an error instead of holding the window.
#include <cstddef>
#include <string>

#include "host/host.h"

namespace plugins {

inline constexpr size_t kPathTextMaxBytes = 64u << 10;
inline constexpr size_t kPathPartsMax = 4096;

// "a/./b/../c/" -> "a/c"; "" -> "."; "/.." -> "/".
std::string normalize_posix(const std::string& path);

host::Plugin make_path_plugin();

}  // namespace plugins
