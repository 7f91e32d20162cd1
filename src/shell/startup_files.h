#pragma once
// Which command-line arguments name Markdown documents to open, at start and
// when a later start of the program hands its arguments over.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/path_flavour.h"
#include "host/host.h"

using ArgPathRules = path_flavour::Flavour;
constexpr ArgPathRules kRuntimeArgPathRules = path_flavour::runtime_flavour();

// The test for one argument: not an option, ends in ".md" or ".markdown"
// (ASCII case-insensitive) and is an absolute path under the flavour's
// rules. Existence is not tested.
bool is_startup_markdown_arg(std::string_view arg, ArgPathRules rules = kRuntimeArgPathRules);

// Consumes arguments from `it` until one passes the test and yields it
// unchanged; none when the arguments are used up.
template <class It>
std::optional<std::string> next_startup_markdown_arg(It& it, It end, ArgPathRules rules = kRuntimeArgPathRules) {
  while (it != end) {
    std::string_view arg = *it;
    ++it;
    if (is_startup_markdown_arg(arg, rules)) return std::string(arg);
  }
  return std::nullopt;
}

// Every accepted argument, in command-line order.
std::vector<std::string> startup_markdown_args(const std::vector<std::string>& args,
                                               ArgPathRules rules = kRuntimeArgPathRules);

// This process's command line, the program's own path first, as text.
std::vector<std::string> process_command_line();

// A later start of the program handed over its arguments: bring the router's
// target to the front and route the Markdown arguments. The working folder
// is not used: relative paths have already been turned away.
void on_second_instance(host::App& app, const std::vector<std::string>& args, const std::string& cwd);
