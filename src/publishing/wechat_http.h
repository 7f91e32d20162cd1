#pragma once
// The HTTP side of the WeChat proxy: one libcurl client for the whole
// process (a share handle holding the connection pool, DNS cache and TLS
// sessions), addresses parsed once with curl's URL API and fetched from that
// same parsed handle, replies read under a size cap while they stream, and
// error texts that never carry a query or an access token. Redirects are
// never followed: a 307 would send the token request's body, AppSecret
// included, to wherever it points, and a 302 would leave the image hosts.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

using CURLU = struct Curl_URL;

namespace publishing {

// Every request ends after this long, whatever it is doing.
inline constexpr std::chrono::seconds kWechatRequestTimeout{180};
// The most bytes an uploaded or downloaded image, and any reply read as
// text, may have.
inline constexpr size_t kMediaSizeLimit = 10u * 1024 * 1024;
inline constexpr size_t kReplyTextLimit = 10u * 1024 * 1024;

// nothing, or "媒体字节超过 10MB" when `length` is above the limit.
Status<> check_media_size(uint64_t length);

// An address parsed by curl's URL API. What is checked about it is read from
// this handle, and this handle is what the request fetches.
class ParsedUrl {
 public:
  // Parses an absolute address; the error is curl's text for the failure.
  static Result<ParsedUrl> parse(const std::string& text);
  ParsedUrl(ParsedUrl&&) noexcept;
  ParsedUrl& operator=(ParsedUrl&&) noexcept;
  ~ParsedUrl();

  // Parts as curl holds them; empty when the address has none.
  std::string scheme() const;
  std::string host() const;  // ASCII lower case; "[::1]" for IPv6
  std::string port() const;  // empty for the scheme's default port
  std::string path() const;  // dot segments already removed by the parser
  bool has_user_info() const;
  // Replaces the query by form-encoded pairs (key, "=", value, joined by "&").
  Status<> set_query(const std::vector<std::pair<std::string, std::string>>& pairs);
  // The whole address as text.
  std::string text() const;
  CURLU* handle() const { return url_; }

 private:
  explicit ParsedUrl(CURLU* url) : url_(url) {}
  CURLU* url_ = nullptr;
};

// application/x-www-form-urlencoded form of a key or value: unreserved
// characters stay, a space becomes "+", every other byte %XX.
std::string form_encode(std::string_view text);

// The address without its query (and fragment).
std::string url_without_query(std::string_view address);
// The message with every occurrence of the whole address replaced by the
// address without its query.
std::string redact_url_query(std::string_view message, std::string_view address);
// What an error text may show of a failed request: redact_url_query, then
// every "access_token=..." removed and every query of any address in the
// text cut off, so nothing the request carried in its query survives.
std::string scrub_error_text(std::string_view message, std::string_view address);

// True for a host that is a loopback address literal (127.0.0.0/8, [::1]).
bool is_loopback_host(std::string_view host);

// One request to send.
struct HttpRequest {
  enum class Method { Get, PostJson, PostMedia } method = Method::Get;
  std::string json_body;  // PostJson: sent exactly as given
  // PostMedia: one multipart part "media" with these bytes, name and type.
  std::vector<uint8_t> media;
  std::string media_file_name;
  std::string media_mime;
  // The protocols the request may use ("https", or "http,https").
  std::string protocols = "https";
};

// What came back, read in full or stopped at a limit.
struct HttpReply {
  long status = 0;
  std::optional<std::string> content_type;  // absent when missing or not visible ASCII
  std::vector<uint8_t> body;
};

// How a request failed.
struct HttpFailure {
  enum class Stage {
    Client,    // the shared client could not be built
    Mime,      // the multipart part refused the MIME type
    Send,      // no reply: connection, TLS, time-out
    Read,      // the reply broke off while its body was read
    TooLarge,  // the body (or its stated length) passed the cap; reading stopped
  } stage;
  std::string text;                         // curl's text for the failure, already scrubbed
  std::optional<std::string> content_type;  // TooLarge: the reply's type, as in HttpReply
};

// Sends one request over the shared client and reads the reply, at most
// `cap` bytes of body: a stated length above it is refused before the body
// is read, and the transfer stops at the first byte past it. The call blocks
// its thread for at most kWechatRequestTimeout.
Result<HttpReply, HttpFailure> perform(const ParsedUrl& url, const HttpRequest& request, size_t cap);

// The shared client's build error, when it cannot be built (a failed build
// is not kept: the next call tries again).
Status<> shared_http_client();

}  // namespace publishing
