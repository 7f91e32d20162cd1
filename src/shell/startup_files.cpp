#include "shell/startup_files.h"

#include <fstream>
#include <iterator>

#include "shell/window_router.h"

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with_ascii_nocase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  std::string_view tail = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i)
    if (ascii_lower(tail[i]) != suffix[i]) return false;
  return true;
}

// Length of the UTF-8 sequence starting at p, or 0 when it is not valid.
size_t valid_sequence_length(const unsigned char* p, size_t left) {
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (left < n) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < n; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return n;
}

}  // namespace

bool is_startup_markdown_arg(std::string_view arg, ArgPathRules rules) {
  if (!arg.empty() && arg[0] == '-') return false;
  if (!ends_with_ascii_nocase(arg, ".md") && !ends_with_ascii_nocase(arg, ".markdown")) return false;
  return path_flavour::is_absolute(rules, arg);
}

std::vector<std::string> startup_markdown_args(const std::vector<std::string>& args, ArgPathRules rules) {
  std::vector<std::string> out;
  auto it = args.begin();
  while (auto next = next_startup_markdown_arg(it, args.end(), rules)) out.push_back(std::move(*next));
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t n = valid_sequence_length(p + i, bytes.size() - i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::vector<std::string> process_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(utf8_lossy(std::string_view(all).substr(start, end - start)));
    start = end + 1;
  }
  return args;
}

void on_second_instance(host::App& app, const std::vector<std::string>& args, const std::string& /*cwd*/) {
  std::vector<std::string> paths = startup_markdown_args(args, kRuntimeArgPathRules);
  if (host::Window* target = find_router_window(app)) focus_window(*target);
  route_open_files(app, paths);
}
