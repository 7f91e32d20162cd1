/*
 * Wraps libcurl in a blocking request call and a URL parser, both used by the updater.
 * http_request builds a fresh handle per call and lends on_body a Transfer on its own stack,
 * through which the callback collects the body and reports why it stopped. Addresses go through
 * parse_url first; its lower-case parts are what origin_of and is_fetchable compare. http_request
 * does not apply is_fetchable itself, so callers must do that beforehand. Each public function
 * that touches libcurl runs global_init first.
 */
#include "shell/updater_http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace updates {

namespace {

// curl_global_init has to run before other libcurl use; call_once lets several threads arrive here
// at the same time.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared by http_request and on_body for one transfer. It borrows the request and the handle, so
// both must outlive curl_easy_perform.
struct Transfer {
  const HttpRequest* request = nullptr;
  CURL* handle = nullptr;
  std::vector<uint8_t> body;
  bool too_long = false;
};

// libcurl reports -1 when the server announced no length, and that becomes an empty optional.
std::optional<uint64_t> announced_length(CURL* handle) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
    return std::nullopt;
  return static_cast<uint64_t>(length);
}

// Returning anything but `n` makes libcurl end the transfer with CURLE_WRITE_ERROR; http_request
// then tells the deliberate stops from real failures.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Stopping the transfer is how the body is left unread.
  if (t->request->discard_body) return 0;
  // Tested before appending, so the buffer never exceeds the limit: with max_body 100 and 90 bytes
  // held, a chunk of 10 fits and one of 11 stops the transfer.
  if (t->body.size() + n > t->request->max_body) {
    t->too_long = true;
    return 0;
  }
  t->body.insert(t->body.end(), data, data + n);
  if (t->request->on_chunk) t->request->on_chunk(n, announced_length(t->handle));
  return n;
}

struct HandleDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// libcurl allocates the returned text, so it is copied and then released with curl_free. A part
// the URL lacks gives an empty optional.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out = value;
  curl_free(value);
  return out;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The parser answers an explicit port before the default, so the default
// is read from the scheme alone.
std::optional<std::string> default_port_of(const std::string& scheme) {
  std::unique_ptr<CURLU, UrlDeleter> probe(curl_url());
  if (!probe ||
      curl_url_set(probe.get(), CURLUPART_URL, (scheme + "://x/").c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  return url_part(probe.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

}  // namespace

Status<> http_client_available() {
  global_init();
  std::unique_ptr<CURL, HandleDeleter> handle(curl_easy_init());
  if (!handle) return err("curl_easy_init failed");
  return ok();
}

// Any HTTP status counts as success here, 404 included; callers must look at `status` themselves.
Result<HttpResponse> http_request(const HttpRequest& request) {
  global_init();
  std::unique_ptr<CURL, HandleDeleter> handle(curl_easy_init());
  if (!handle) return err("curl_easy_init failed");
  CURL* h = handle.get();
  Transfer transfer;
  transfer.request = &request;
  transfer.handle = h;
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& header : request.headers) {
    // The append answers the head of the same list, so ownership is released before the reset; a
    // plain reset could free the list it has just been given. On failure the old list is still
    // owned and gets freed.
    curl_slist* next = curl_slist_append(headers.get(), header.c_str());
    if (!next) return err("out of memory");
    (void)headers.release();
    headers.reset(next);
  }
  // libcurl writes here during the transfer, so the buffer must live until after
  // curl_easy_perform. It may stay empty, hence the fallback to curl_easy_strerror below.
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for time-outs, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Covers the whole transfer, not a pause within it; libcurl takes 0 as no limit.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl does not copy these bytes, so request.body must stay unchanged until the transfer
    // ends. The explicit size allows zero bytes inside the body.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  CURLcode code = curl_easy_perform(h);
  HttpResponse response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.content_length = announced_length(h);
  // With discard_body, on_body's refusal is the expected ending; a non-zero status shows that the
  // answer's headers had arrived.
  if (code == CURLE_WRITE_ERROR && request.discard_body && response.status != 0) return response;
  // Comes before the general check, because on_body's stop also sets CURLE_WRITE_ERROR and its
  // generic message would hide the real cause.
  if (transfer.too_long) return err("应答超过 " + std::to_string(request.max_body) + " 字节上限");
  if (code != CURLE_OK) return err(std::string(error_text[0] ? error_text : curl_easy_strerror(code)));
  response.body = std::move(transfer.body);
  return response;
}

Result<UrlParts> parse_url(const std::string& text) {
  global_init();
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return err("out of memory");
  // Schemes libcurl cannot fetch are still parsed, which leaves the decision about them to
  // is_fetchable.
  CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) return err(std::string(curl_url_strerror(code)));
  UrlParts parts;
  parts.scheme = lower(url_part(url.get(), CURLUPART_SCHEME, 0).value_or(""));
  parts.host = lower(url_part(url.get(), CURLUPART_HOST, 0).value_or(""));
  parts.port = url_part(url.get(), CURLUPART_PORT, 0);
  parts.default_port = default_port_of(parts.scheme);
  parts.path = url_part(url.get(), CURLUPART_PATH, 0).value_or("/");
  return parts;
}

std::string origin_of(const UrlParts& url) {
  std::string out = url.scheme + "://" + url.host;
  if (url.port && url.port != url.default_port) out += ":" + *url.port;
  return out;
}

bool is_fetchable(const UrlParts& url) {
  if (url.scheme == "https") return !url.host.empty();
  return url.scheme == "http" && (url.host == "127.0.0.1" || url.host == "[::1]" || url.host == "localhost");
}

}  // namespace updates
