#pragma once
// The one file a start was handed, given to the page with its text before
// the page's own scripts run: a first start's copy of the frame then shows
// the file's first screen in the engine's first frame, without waiting for
// the page to ask for the file and read it.
#include <cstddef>
#include <optional>
#include <string>

// The longest file handed with its text; the page reads a longer one itself.
constexpr std::size_t kStartFileMaxBytes = 64 * 1024;

// The name of the page's global the script sets.
constexpr const char* kStartFileGlobal = "__ravloStartFile";

// A script setting the page's global to {"path": path, "text": the file's
// whole text}; none where the file cannot be read, is longer than
// `max_bytes` or is not UTF-8 text.
std::optional<std::string> start_file_script(const std::string& path, std::size_t max_bytes = kStartFileMaxBytes);
