#pragma once
// Answers the web view's requests for the program's own content from the
// asset table: trailing "/" dropped, percent-decoded, then the exact key,
// "<path>.html", "<path>/index.html" and finally "index.html".
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "host/host.h"

namespace host {

struct AssetResponse {
  std::string key;
  std::string mime;
  std::vector<uint8_t> body;
};

// Percent-decodes a URL path; malformed escapes stay as written.
std::string percent_decode(std::string_view text);
// The content type for a key, by its extension.
std::string mime_for_key(std::string_view key);
// The asset for a request path, or "asset not found: <path>".
Result<AssetResponse> serve_asset(const AssetSource& assets, std::string_view url_path);

}  // namespace host
