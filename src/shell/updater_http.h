#pragma once
// HTTP to the update server (update manifest, package download, update
// events). Every request verifies TLS certificates and host names, follows
// no redirect (a 3xx is answered as the status it is), speaks only http and
// https, reads at most a set number of bytes, and has a total time-out.
// Addresses are never logged: a query may carry what is nobody's business.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace updates {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  std::chrono::milliseconds timeout{10000};
  // The most body bytes kept; a longer answer fails the request, unless
  // `discard_body`, where the body is not read at all.
  size_t max_body = 1 << 20;
  bool discard_body = false;
  // Called as body bytes arrive, with the length the server announced.
  std::function<void(size_t chunk, std::optional<uint64_t> announced)> on_chunk;
};

struct HttpResponse {
  long status = 0;
  std::vector<uint8_t> body;
  std::optional<uint64_t> content_length;
};

// Performs the request; an error is the client's own message (no
// connection, TLS failure, time-out, answer too long).
Result<HttpResponse> http_request(const HttpRequest& request);

// Whether a request client can be made at all.
Status<> http_client_available();

// The parts of an absolute URL, as the URL parser reads them.
struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // empty when the URL has none
  std::optional<std::string> port;
  std::optional<std::string> default_port;  // of the scheme, when it has one
  std::string path;
};

// Parses an absolute URL; an error is the parser's message.
Result<UrlParts> parse_url(const std::string& url);

// "scheme://host[:port]", the port only when it differs from the default.
std::string origin_of(const UrlParts& url);

// Where the program fetches from: https, or plain http to this machine's
// loopback address (nothing in between can change what it reads).
bool is_fetchable(const UrlParts& url);

}  // namespace updates
