/*
 * Answers requests for local files under the asset scheme. serve_file_asset decodes the request
 * path, asks the scope for that path's opener, opens the file and builds a whole, partial or
 * refused answer with headers to match. The scope is a mutex-guarded map from exact path text to
 * opener, while range and type are worked out from text alone. The answer hands over the open
 * descriptor with an offset and a length, and reading the body is left to the caller.
 */
#include "host/file_assets.h"

#include <sys/stat.h>

#include <array>
#include <charconv>

#include "host/asset_protocol.h"

namespace host {

namespace {

// Takes plain decimal digits: from_chars accepts no sign or leading blank here, and an overflow or
// a leftover character gives nothing, so "12x" is refused as a whole.
std::optional<uint64_t> parse_u64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

AssetAnswer refusal(int status, std::string text) {
  AssetAnswer a;
  a.status = status;
  a.text = std::move(text);
  return a;
}

}  // namespace

void AssetScope::allow_file(const std::string& path, AssetOpener open) {
  std::lock_guard<std::mutex> lock(mu_);
  files_[path] = std::move(open);
}

std::optional<AssetOpener> AssetScope::opener(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  // This is a copy, so the caller runs the opener after the lock is released.
  return it->second;
}

ByteRange parse_byte_range(std::string_view header, uint64_t size) {
  ByteRange whole;
  std::string_view h = trim(header);
  if (!starts_with_ignoring_case(h, "bytes=")) return whole;
  std::string_view spec = trim(h.substr(6));
  if (spec.find(',') != std::string_view::npos) return whole;
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  std::string_view first_text = trim(spec.substr(0, dash));
  std::string_view last_text = trim(spec.substr(dash + 1));
  ByteRange unsatisfiable{ByteRange::Kind::Unsatisfiable, 0, 0};
  if (first_text.empty()) {
    // "-n": the last n bytes.
    auto suffix = parse_u64(last_text);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return unsatisfiable;
    // Asking for more than there is gives the full file as a partial answer: "-2000" of 1000 bytes
    // becomes first 0, length 1000, while "-300" becomes first 700, length 300.
    uint64_t n = *suffix < size ? *suffix : size;
    return ByteRange{ByteRange::Kind::Partial, size - n, n};
  }
  auto first = parse_u64(first_text);
  if (!first) return whole;
  uint64_t last = size == 0 ? 0 : size - 1;
  if (!last_text.empty()) {
    auto asked = parse_u64(last_text);
    if (!asked || *asked < *first) return whole;
    // With 1000 bytes, "200-499" gives first 200 and length 300, and "900-5000" is cut to last
    // 999, length 100.
    if (*asked < last) last = *asked;
  }
  // A start at or past the end cannot be met, and in an empty file that is every start. Past this
  // check last is at least first, so the subtraction below cannot wrap.
  if (*first >= size) return unsatisfiable;
  return ByteRange{ByteRange::Kind::Partial, *first, last - *first + 1};
}

std::string media_mime_type(std::string_view path) {
  // The array size must equal the number of pairs: too many do not compile, and too few leave
  // empty pairs that a path ending in a dot would match.
  static const std::array<std::pair<std::string_view, std::string_view>, 23> kTypes = {{
      {"md", "text/markdown"}, {"markdown", "text/markdown"}, {"png", "image/png"},    {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},  {"gif", "image/gif"},          {"webp", "image/webp"},  {"svg", "image/svg+xml"},
      {"avif", "image/avif"},  {"bmp", "image/bmp"},          {"ico", "image/x-icon"}, {"mp4", "video/mp4"},
      {"m4v", "video/x-m4v"},  {"webm", "video/webm"},        {"ogv", "video/ogg"},    {"mov", "video/quicktime"},
      {"mp3", "audio/mpeg"},   {"wav", "audio/wav"},          {"ogg", "audio/ogg"},    {"m4a", "audio/mp4"},
      {"aac", "audio/aac"},    {"flac", "audio/flac"},        {"opus", "audio/ogg"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/a.b/c" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string ext(path.substr(dot + 1));
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [e, mime] : kTypes)
    if (e == ext) return std::string(mime);
  return "application/octet-stream";
}

AssetAnswer serve_file_asset(const AssetScope& scope, std::string_view url_path,
                             std::optional<std::string_view> range) {
  std::string_view raw = url_path;
  if (!raw.empty() && raw.front() == '/') raw.remove_prefix(1);
  std::string path = percent_decode(raw);
  // "/%2Fhome%2Fme%2Fa.png" loses its first slash and decodes to "/home/me/a.png"; a plain
  // "/home/me/a.png" loses its own, which is put back here. Grants are looked up by this exact
  // text.
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  auto open = scope.opener(path);
  if (!open) return refusal(403, "asset not allowed: " + path);
  auto file = (*open)();
  if (!file) return refusal(404, "asset unavailable: " + path);
  struct stat st;
  // Asked of the open descriptor, so type and size belong to the very file that is served, even if
  // the path is replaced meanwhile.
  if (::fstat(file->get(), &st) != 0 || !S_ISREG(st.st_mode)) return refusal(404, "asset unavailable: " + path);
  const uint64_t size = static_cast<uint64_t>(st.st_size);

  AssetAnswer a;
  a.mime = media_mime_type(path);
  a.headers = {{"Accept-Ranges", "bytes"}};
  ByteRange asked = range ? parse_byte_range(*range, size) : ByteRange{};
  if (asked.kind == ByteRange::Kind::Unsatisfiable) {
    AssetAnswer r = refusal(416, "range not satisfiable");
    r.headers = a.headers;
    r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return r;
  }
  if (asked.kind == ByteRange::Kind::Partial) {
    a.status = 206;
    a.offset = asked.first;
    a.length = asked.length;
    a.headers.emplace_back("Content-Range", "bytes " + std::to_string(asked.first) + "-" +
                                                std::to_string(asked.first + asked.length - 1) + "/" +
                                                std::to_string(size));
  } else {
    a.length = size;
  }
  a.headers.emplace_back("Content-Length", std::to_string(a.length));
  a.file = std::move(file.value());
  return a;
}

}  // namespace host
