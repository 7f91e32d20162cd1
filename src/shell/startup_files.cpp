/*
 * Picks the Markdown paths out of a command line and passes those of a later start to the window
 * router. The process's own arguments are read from /proc and split at NUL bytes, while
 * handed-over ones arrive as a list; startup_markdown_args filters such a list.
 */
#include "shell/startup_files.h"

#include <fstream>
#include <iterator>

#include "base/utf8.h"
#include "shell/window_router.h"

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text is lowered, so the suffix must be given in lower case.
bool ends_with_ascii_nocase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  std::string_view tail = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i)
    if (ascii_lower(tail[i]) != suffix[i]) return false;
  return true;
}

}  // namespace

bool is_startup_markdown_arg(std::string_view arg, ArgPathRules rules) {
  if (!arg.empty() && arg[0] == '-') return false;
  if (!ends_with_ascii_nocase(arg, ".md") && !ends_with_ascii_nocase(arg, ".markdown")) return false;
  return path_flavour::is_absolute(rules, arg);
}

std::vector<std::string> startup_markdown_args(const std::vector<std::string>& args, ArgPathRules rules) {
  std::vector<std::string> out;
  // Each call moves this iterator past the argument it returns, so the loop resumes there and ends
  // at the first empty result.
  auto it = args.begin();
  while (auto next = next_startup_markdown_arg(it, args.end(), rules)) out.push_back(std::move(*next));
  return out;
}

std::vector<std::string> process_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    // Empty arguments are kept: "a\0\0b\0" yields "a", "" and "b". An unreadable file yields an
    // empty list.
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(base::lossy_utf8(std::string_view(all).substr(start, end - start)));
    start = end + 1;
  }
  return args;
}

void on_second_instance(host::App& app, const std::vector<std::string>& args, const std::string& /*cwd*/) {
  std::vector<std::string> paths = startup_markdown_args(args, kRuntimeArgPathRules);
  // Focus comes even when no path was accepted.
  if (host::Window* target = find_router_window(app)) focus_window(*target);
  route_open_files(app, paths);
}
