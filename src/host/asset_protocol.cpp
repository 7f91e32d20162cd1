/*
 * Turns a request path into a stored asset with its content type. serve_asset tries a fixed list
 * of keys and takes the first that exists; the type comes from the key that matched, not from the
 * requested path.
 */
#include "host/asset_protocol.h"

#include <array>
#include <utility>

namespace host {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "%4" at the end is copied as written. "%2F" gives 2
    // * 16 + 15 = 47, a slash.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string mime_for_key(std::string_view key) {
  static const std::array<std::pair<std::string_view, std::string_view>, 14> kTypes = {{
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"svg", "image/svg+xml"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"json", "application/json"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"wasm", "application/wasm"},
  }};
  auto slash = key.rfind('/');
  auto dot = key.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/data" gets the default type. The match
  // is case-sensitive.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view ext = key.substr(dot + 1);
    for (const auto& [e, mime] : kTypes)
      if (e == ext) return std::string(mime);
  }
  return "application/octet-stream";
}

Result<AssetResponse> serve_asset(const AssetSource& assets, std::string_view url_path) {
  std::string_view raw = url_path;
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  // "docs" tries "/docs", "/docs.html", "/docs/index.html", "/index.html". The last answers
  // unknown paths with the start page, so the error needs a source without that key.
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
  for (const auto& key : candidates) {
    if (auto bytes = assets.get(key)) return AssetResponse{key, mime_for_key(key), std::move(*bytes)};
  }
  return err("asset not found: " + path);
}

}  // namespace host
