#pragma once
// The asset scheme: local files the page loads as images, audio and video,
// at "asset://localhost/" followed by the file's absolute path, percent-
// encoded. Nothing is served before the program allowed that one file at
// run time; every request opens the file afresh through the opener given
// with the grant (so a file replaced by a save is served as it is now, and
// the opener decides how it is reached), and byte ranges are answered so
// that audio and video can seek.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.h"
#include "host/owned_fd.h"

namespace host {

inline constexpr const char* kAssetScheme = "asset";

// Opens a granted file for reading, or answers the errno.
using AssetOpener = std::function<Result<OwnedFd, int>()>;

// The files the asset scheme may serve; grants last until the process ends.
class AssetScope {
 public:
  void allow_file(const std::string& path, AssetOpener open);
  std::optional<AssetOpener> opener(const std::string& path) const;

 private:
  mutable std::mutex mu_;
  std::unordered_map<std::string, AssetOpener> files_;
};

// What a "Range" header asks of a file of a given size.
struct ByteRange {
  enum class Kind { Whole, Partial, Unsatisfiable };
  Kind kind = Kind::Whole;
  uint64_t first = 0;
  uint64_t length = 0;
};
// One "bytes=" range ("a-b", "a-", "-n"); anything else, several ranges
// included, is answered whole.
ByteRange parse_byte_range(std::string_view header, uint64_t size);

// The answer to one request. A body is `length` bytes of `file` from
// `offset`; refusals carry a short text instead.
struct AssetAnswer {
  int status = 200;
  std::string mime = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;
  OwnedFd file;
  uint64_t offset = 0;
  uint64_t length = 0;
  std::string text;
};

// `url_path` is the request's path ("/%2Fhome%2Fme%2Fa.png"); `range` the
// request's Range header when it has one.
AssetAnswer serve_file_asset(const AssetScope& scope, std::string_view url_path, std::optional<std::string_view> range);
// The content type of a media file by its extension.
std::string media_mime_type(std::string_view path);

}  // namespace host
