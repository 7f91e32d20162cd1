#include "workspace/names.h"

#include <cstring>
#include <string>

#include <unicode/uchar.h>

namespace workspace {

char32_t next_code_point(std::string_view s, size_t& i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size();
  unsigned char c = p[i];
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
    min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + static_cast<size_t>(len) > n) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    unsigned char cc = p[i + static_cast<size_t>(k)];
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<size_t>(len);
  return cp;
}

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  const char* d = s.data();
  while (i < n) {
    // Eight ASCII bytes at a time: most Markdown is ASCII.
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, d + i, 8);
      if ((w & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(d[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t before = i;
    char32_t cp = next_code_point(s, i);
    if (cp == 0xFFFD) {
      // A real U+FFFD is three bytes EF BF BD; anything else was invalid.
      if (i - before != 3) return false;
    }
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  size_t i = 0;
  while (i < s.size()) {
    size_t before = i;
    char32_t cp = next_code_point(s, i);
    if (cp == 0xFFFD && i - before != 3) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(before, i - before));
    }
  }
  return out;
}

bool is_unicode_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

std::string_view trim_unicode_space(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    size_t i = start;
    char32_t cp = next_code_point(s, i);
    if (!is_unicode_space(cp)) break;
    start = i;
  }
  size_t end = s.size();
  while (end > start) {
    // Step back to the start of the last code point.
    size_t b = end - 1;
    while (b > start && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
    size_t i = b;
    char32_t cp = next_code_point(s, i);
    if (!is_unicode_space(cp)) break;
    end = b;
  }
  return s.substr(start, end - start);
}

WsStatus validate_entry_name(std::string_view name) {
  if (name.empty() || trim_unicode_space(name).size() != name.size())
    return ws_err("nameInvalid", "名称不能为空或含首尾空格");
  size_t chars = 0;
  bool control = false;
  for (size_t i = 0; i < name.size();) {
    char32_t cp = next_code_point(name, i);
    ++chars;
    if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) control = true;
  }
  if (chars > 128) return ws_err("nameInvalid", "名称不能超过 128 个字符");
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos || name == "." ||
      name == "..")
    return ws_err("nameInvalid", "名称不能含路径分隔符或为 . / ..：" + std::string(name));
  if (control) return ws_err("nameInvalid", "名称不能含控制字符");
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

std::string os_error_text(int error_number) { return std::strerror(error_number); }

std::string fill(std::string_view pattern, std::string_view value) {
  std::string out(pattern);
  auto at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace workspace
