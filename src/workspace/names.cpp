/*
 * Checks one entry name against naming rules and fills one-place message patterns. The checks run
 * in a fixed order and return at the first broken rule, so a name that breaks several is told only
 * the earliest one.
 */
#include "workspace/names.h"

#include <string>

#include "base/utf8.h"

namespace workspace {

WsStatus validate_entry_name(std::string_view name) {
  if (name.empty() || base::trim_unicode_space(name).size() != name.size())
    return ws_err("nameInvalid", "名称不能为空或含首尾空格");
  size_t chars = 0;
  // Remembered rather than returned at once, so length and path separators are reported before
  // control characters.
  bool control = false;
  for (size_t i = 0; i < name.size();) {
    // Moves i past a whole code point, so the limit counts characters, not bytes: 128 three-byte
    // characters (384 bytes) pass.
    char32_t cp = base::next_code_point(name, i);
    ++chars;
    if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) control = true;
  }
  if (chars > 128) return ws_err("nameInvalid", "名称不能超过 128 个字符");
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos || name == "." ||
      name == "..")
    return ws_err("nameInvalid", "名称不能含路径分隔符或为 . / ..：" + std::string(name));
  if (control) return ws_err("nameInvalid", "名称不能含控制字符");
  // Cut at the first dot, so "con.tar.gz" gives "CON" and is refused, while "console" passes.
  std::string stem(name.substr(0, name.find('.')));
  for (auto& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                        "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                        "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  bool reserved = name.find(':') != std::string_view::npos;
  for (const char* d : devices) reserved = reserved || stem == d;
  if (reserved) return ws_err("nameInvalid", "名称含系统保留字或非法字符：" + std::string(name));
  if (name.back() == '.' || name.back() == ' ') return ws_err("nameInvalid", "名称不能以点或空格结尾");
  return ok();
}

std::string fill(std::string_view pattern, std::string_view value) {
  std::string out(pattern);
  auto at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace workspace
