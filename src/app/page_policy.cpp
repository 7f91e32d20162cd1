/*
 * Keeps the list of service origins the page may connect to and adds it to the page's
 * Content-Security-Policy as the page is served. Lists arrive from the saved file through load or
 * from the page's command through replace, and both pass entries through canonical_origin, so the
 * stored ones are in one form and without duplicates. PolicyAssetSource takes a copy for each
 * request for the index page, so a new list takes effect when that page is next fetched.
 */
#include "app/page_policy.h"

#include <algorithm>
#include <charconv>

#include "base/atomic_write.h"
#include "base/json.h"
#include "base/log.h"
#include "bridge/decode.h"

namespace {

constexpr size_t kMaxFileBytes = 64u << 10;
// Matched byte for byte, including case and quotes; a page that spells it differently is served
// unchanged.
constexpr std::string_view kMetaMarker = "http-equiv=\"Content-Security-Policy\"";
constexpr std::string_view kConnectDirective = "connect-src ";

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Expects lower-case text. The characters let through include no space, quote or semicolon, so a
// host cannot end the directive or the attribute it is later inserted into.
bool host_name_ok(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[') {
    if (host.size() < 4 || host.back() != ']') return false;
    return std::all_of(host.begin() + 1, host.end() - 1,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
  }
  if (host.front() == '.' || host.front() == '-' || host.back() == '.') return false;
  return std::all_of(host.begin(), host.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; });
}

std::string file_of(const std::string& app_data_dir) { return app_data_dir + "/" + kConnectOriginsFile; }

}  // namespace

Result<std::string> canonical_origin(std::string_view text) {
  const std::string refused =
      "不是可连接的服务地址（仅 http 或 https 的源，不含路径）：" + std::string(text.substr(0, 200));
  std::string value = lower(text);
  std::string scheme;
  if (value.rfind("https://", 0) == 0)
    scheme = "https";
  else if (value.rfind("http://", 0) == 0)
    scheme = "http";
  else
    return err(refused);
  std::string_view rest = std::string_view(value).substr(scheme.size() + 3);
  std::string_view host = rest;
  std::string_view port;
  const size_t bracket = rest.rfind(']');
  const size_t colon = rest.rfind(':');
  // A colon inside brackets belongs to an IPv6 address. In "[::1]:8080" the last colon follows the
  // bracket and splits off the port; in "[::1]" it comes before, so there is no port.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (!host_name_ok(host)) return err(refused);
  std::string out = scheme + "://" + std::string(host);
  if (!port.empty()) {
    unsigned number = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars stops at the first non-digit, so the end test is what refuses "80a".
    if (ec != std::errc() || end != port.data() + port.size() || number == 0 || number > 65535) return err(refused);
    const bool default_port = (scheme == "https" && number == 443) || (scheme == "http" && number == 80);
    if (!default_port) out += ":" + std::to_string(number);
  }
  return out;
}

std::string admit_connect_origins(std::string html, const std::vector<std::string>& origins) {
  if (origins.empty()) return html;
  const size_t meta = html.find(kMetaMarker);
  if (meta == std::string::npos) return html;
  const size_t content = html.find("content=\"", meta);
  // Skips the 9 characters of content=" so that the search finds the closing quote, not the
  // opening one.
  const size_t content_end = content == std::string::npos ? content : html.find('"', content + 9);
  if (content_end == std::string::npos) return html;
  const size_t directive = html.find(kConnectDirective, content);
  if (directive == std::string::npos || directive > content_end) return html;
  // The last directive may have no semicolon, and one found beyond the attribute belongs to other
  // markup; in both cases the closing quote marks the end.
  size_t end = html.find(';', directive);
  if (end == std::string::npos || end > content_end) end = content_end;
  std::string added;
  for (const auto& origin : origins) added += " " + origin;
  html.insert(end, added);
  return html;
}

// Drops unusable entries one by one, where replace refuses the whole list. A missing file or text
// that is not a JSON array gives an empty list without a log line; only a failed read is logged.
void ConnectOrigins::load(const std::string& app_data_dir) {
  auto text = base::read_file_if_exists(file_of(app_data_dir), kMaxFileBytes, false);
  std::vector<std::string> loaded;
  if (text && text->has_value()) {
    Json list = Json::parse(**text, nullptr, false);
    if (list.is_array()) {
      for (const auto& entry : list) {
        if (!entry.is_string()) continue;
        if (auto origin = canonical_origin(entry.get<std::string>());
            origin && loaded.size() < kMaxConnectOrigins &&
            std::find(loaded.begin(), loaded.end(), *origin) == loaded.end())
          loaded.push_back(*origin);
      }
    }
  } else if (!text) {
    base::log_line("page-policy", "读取可连接地址失败：" + text.error());
  }
  std::lock_guard lock(mu_);
  origins_ = std::move(loaded);
}

Status<> ConnectOrigins::replace(const std::string& app_data_dir, const std::vector<std::string>& origins) {
  std::vector<std::string> checked;
  for (const auto& text : origins) {
    auto origin = canonical_origin(text);
    if (!origin) return err(origin.error());
    if (std::find(checked.begin(), checked.end(), *origin) == checked.end()) checked.push_back(*origin);
  }
  if (checked.size() > kMaxConnectOrigins) return err("可连接的服务地址过多");
  const std::string text = Json(checked).dump();
  // Held across the file write, so two concurrent calls cannot leave one list on disk and the
  // other in memory.
  std::lock_guard lock(mu_);
  if (checked == origins_) return ok();
  auto written = base::write_file_atomic(file_of(app_data_dir),
                                         [&](int fd) { return base::write_all(fd, text.data(), text.size()); });
  if (!written) return err("保存可连接的服务地址失败：" + written.error());
  // Reached only after the write succeeded; a failed save keeps the old list in force.
  origins_ = std::move(checked);
  return ok();
}

std::vector<std::string> ConnectOrigins::current() const {
  // The caller gets a copy, which it can use after the lock is released.
  std::lock_guard lock(mu_);
  return origins_;
}

PolicyAssetSource::PolicyAssetSource(std::shared_ptr<const host::AssetSource> inner,
                                     std::shared_ptr<const ConnectOrigins> origins)
    : inner_(std::move(inner)), origins_(std::move(origins)) {}

std::optional<std::vector<uint8_t>> PolicyAssetSource::get(std::string_view key) const {
  auto bytes = inner_->get(key);
  if (!bytes || key != "/index.html" || !origins_) return bytes;
  auto origins = origins_->current();
  if (origins.empty()) return bytes;
  std::string html = admit_connect_origins(std::string(bytes->begin(), bytes->end()), origins);
  return std::vector<uint8_t>(html.begin(), html.end());
}

bridge::Answer cmd_set_connect_origins(host::App& app, const host::Invocation& inv) {
  auto origins = bridge::text_list_arg(inv, "origins");
  if (!origins) return err(origins.error());
  ConnectOrigins* state = app.state<ConnectOrigins>();
  if (state == nullptr) return err("可连接地址表未注册");
  if (auto replaced = state->replace(app.app_data_dir(), *origins); !replaced) return err(replaced.error());
  return Json(nullptr);
}
