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
#include <string>

#include "host/host.h"

namespace plugins {

// "a/./b/../c/" -> "a/c"; "" -> "."; "/.." -> "/".
std::string normalize_posix(const std::string& path);

host::Plugin make_path_plugin();

}  // namespace plugins
