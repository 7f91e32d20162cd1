/*
 * Runs single HTTP requests through libcurl under fixed limits and wraps curl's URL parser.
 * perform sets up an easy handle per request, attaches the shared client, and lets on_header and
 * on_body fill a Transfer, which becomes either the reply or a failure marked with the stage it
 * reached. ParsedUrl owns a parsed address that perform uses directly, without turning it back
 * into text. The text helpers strip queries from messages before curl's error text leaves perform.
 * The shared client is the only state that outlives a request, and it is built on first use under
 * a mutex.
 */
#include "publishing/wechat_http.h"

#include <curl/curl.h>

#include <array>
#include <cctype>
#include <mutex>

namespace publishing {

namespace {

// The process's one client: a share handle through which every request
// reuses connections, resolved names and TLS sessions. Built once and kept
// until the process ends.
struct SharedClient {
  CURLSH* share = nullptr;
  // One mutex for each kind of data curl can lock. curl keeps a pointer to this object as its
  // callback argument, so the object must stay at one address while the share exists.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

// curl names the kind of data it is about to touch, and that value is the index of the mutex.
// Requests using different kinds of shared data therefore do not wait for each other.
void lock_shared(CURL*, curl_lock_data data, curl_lock_access, void* client) {
  static_cast<SharedClient*>(client)->locks[data].lock();
}

void unlock_shared(CURL*, curl_lock_data data, void* client) {
  static_cast<SharedClient*>(client)->locks[data].unlock();
}

std::mutex client_mu;
SharedClient* client = nullptr;

// The mutex is held while building, so simultaneous first calls create one client. client is set
// only after every step succeeded; after a failure it stays null and the next call tries again.
Result<SharedClient*> get_client() {
  std::lock_guard lock(client_mu);
  if (client != nullptr) return client;
  if (CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
    return err("HTTP 客户端初始化失败：" + std::string(curl_easy_strerror(rc)));
  auto built = std::make_unique<SharedClient>();
  built->share = curl_share_init();
  if (built->share == nullptr) return err("HTTP 客户端初始化失败：curl_share_init 失败");
  CURLSHcode sc = curl_share_setopt(built->share, CURLSHOPT_LOCKFUNC, lock_shared);
  if (sc == CURLSHE_OK) sc = curl_share_setopt(built->share, CURLSHOPT_UNLOCKFUNC, unlock_shared);
  if (sc == CURLSHE_OK) sc = curl_share_setopt(built->share, CURLSHOPT_USERDATA, built.get());
  // Once one option fails, sc keeps that first error and the remaining options are skipped, so the
  // message below names the real cause.
  for (curl_lock_data data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION})
    if (sc == CURLSHE_OK) sc = curl_share_setopt(built->share, CURLSHOPT_SHARE, data);
  if (sc != CURLSHE_OK) {
    // The share must be cleaned up by hand, because SharedClient has no destructor that does it.
    curl_share_cleanup(built->share);
    return err("HTTP 客户端初始化失败：" + std::string(curl_share_strerror(sc)));
  }
  // Ownership leaves the unique_ptr here, so the client is not destroyed when this function
  // returns.
  client = built.release();
  return client;
}

// Copies curl's string and frees the original. A part the address lacks comes back as an empty
// string, so callers cannot tell a missing part from an empty one or from a failed read.
std::string url_part(CURLU* url, CURLUPart part) {
  char* out = nullptr;
  if (curl_url_get(url, part, &out, 0) != CURLUE_OK || out == nullptr) return {};
  std::string text(out);
  curl_free(out);
  return text;
}

bool is_visible_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  return true;
}

// Reply state shared with curl's callbacks.
struct Transfer {
  // cap is the largest body accepted, in bytes. too_large records that a callback stopped the
  // transfer itself, which curl's result code alone does not say.
  size_t cap = 0;
  bool headers_done = false;
  bool too_large = false;
  HttpReply reply;
  CURL* easy = nullptr;
};

// Called by curl for each header line. Ordinary lines are passed over; at the blank line that ends
// the block, status, type and length are read from the easy handle, which must therefore be set in
// Transfer before the transfer starts.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line != "\r\n" && line != "\n") return n;
  // The end of a header block; interim (1xx) blocks are followed by another.
  long status = 0;
  curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return n;
  t->headers_done = true;
  t->reply.status = status;
  char* type = nullptr;
  if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr && is_visible_ascii(type))
    t->reply.content_type = std::string(type);
  curl_off_t length = -1;
  // A declared length over the cap ends the transfer before any body is downloaded. curl gives -1
  // when the length is unknown, and then on_body enforces the cap while data arrives.
  if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0 &&
      static_cast<uint64_t>(length) > t->cap) {
    t->too_large = true;
    return 0;
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Tested before appending, so the stored body never exceeds cap; a body of exactly cap bytes is
  // accepted.
  if (t->reply.body.size() + n > t->cap) {
    t->too_large = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  t->reply.body.insert(t->reply.body.end(), data, data + n);
  return n;
}

// Owns what one request allocates, so each early return in perform releases it. The header list
// and the form must stay alive until the transfer is over, because curl only holds pointers to
// them.
struct EasyHandle {
  CURL* easy = curl_easy_init();
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  ~EasyHandle() {
    if (mime != nullptr) curl_mime_free(mime);
    if (headers != nullptr) curl_slist_free_all(headers);
    if (easy != nullptr) curl_easy_cleanup(easy);
  }
};

}  // namespace

Status<> check_media_size(uint64_t length) {
  if (length > kMediaSizeLimit) return err("媒体字节超过 10MB");
  return ok();
}

Status<> shared_http_client() {
  auto c = get_client();
  if (!c) return err(c.error());
  return ok();
}

// Without flags, curl neither guesses a scheme nor adds a default one, so "example.com/a" fails.
// On success the ParsedUrl takes over the handle and frees it in its destructor.
Result<ParsedUrl> ParsedUrl::parse(const std::string& text) {
  CURLU* url = curl_url();
  if (url == nullptr) return err("内存不足");
  if (CURLUcode rc = curl_url_set(url, CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK) {
    curl_url_cleanup(url);
    return err(std::string(curl_url_strerror(rc)));
  }
  return ParsedUrl(url);
}

// The source is left with a null handle, so only one of the two objects frees it.
ParsedUrl::ParsedUrl(ParsedUrl&& other) noexcept : url_(other.url_) { other.url_ = nullptr; }

ParsedUrl& ParsedUrl::operator=(ParsedUrl&& other) noexcept {
  if (this != &other) {
    if (url_ != nullptr) curl_url_cleanup(url_);
    url_ = other.url_;
    other.url_ = nullptr;
  }
  return *this;
}

ParsedUrl::~ParsedUrl() {
  if (url_ != nullptr) curl_url_cleanup(url_);
}

std::string ParsedUrl::scheme() const { return url_part(url_, CURLUPART_SCHEME); }

// Lowered because host names ignore case while callers compare them as plain text.
std::string ParsedUrl::host() const {
  std::string host = url_part(url_, CURLUPART_HOST);
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

std::string ParsedUrl::port() const { return url_part(url_, CURLUPART_PORT); }
std::string ParsedUrl::path() const { return url_part(url_, CURLUPART_PATH); }
bool ParsedUrl::has_user_info() const {
  return !url_part(url_, CURLUPART_USER).empty() || !url_part(url_, CURLUPART_PASSWORD).empty();
}
std::string ParsedUrl::text() const { return url_part(url_, CURLUPART_URL); }

// Replaces any existing query. The pairs are encoded here and set without curl's encoding flag, so
// "%" signs are not escaped a second time. Order and repeated keys are kept, and an empty list
// removes the query.
Status<> ParsedUrl::set_query(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string query;
  for (const auto& [key, value] : pairs) {
    if (!query.empty()) query += '&';
    query += form_encode(key) + "=" + form_encode(value);
  }
  CURLUcode rc = curl_url_set(url_, CURLUPART_QUERY, query.empty() ? nullptr : query.c_str(), 0);
  if (rc != CURLUE_OK) return err(std::string(curl_url_strerror(rc)));
  return ok();
}

// Encodes byte by byte, so a non-ASCII character becomes one escape per UTF-8 byte. "a b&c"
// becomes "a+b%26c"; for "&" (0x26) the high four bits pick "2" and the low four "6".
std::string form_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string url_without_query(std::string_view address) {
  return std::string(address.substr(0, address.find_first_of("?#")));
}

std::string redact_url_query(std::string_view message, std::string_view address) {
  std::string out(message);
  if (address.empty()) return out;
  const std::string bare = url_without_query(address);
  // The search resumes after the replacement. Without that, an address that has no query would be
  // replaced by itself and found again forever.
  for (size_t at = out.find(address); at != std::string::npos; at = out.find(address, at + bare.size()))
    out.replace(at, address.size(), bare);
  return out;
}

std::string scrub_error_text(std::string_view message, std::string_view address) {
  std::string text = redact_url_query(message, address);
  auto token_end = [&](size_t from) {
    size_t end = from;
    while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end])) == 0 && text[end] != '"' &&
           text[end] != '\'' && text[end] != '<' && text[end] != '>')
      ++end;
    return end;
  };
  // Tokens as curl might quote them: an access token with its value, or any
  // query of an address.
  static constexpr std::string_view kToken = "access_token=";
  // The search restarts at the same position because the text behind it has moved up. Each round
  // erases at least the marker itself, so the loop ends.
  for (size_t at = text.find(kToken); at != std::string::npos; at = text.find(kToken, at)) {
    size_t end = at + kToken.size();
    while (end < text.size() && std::string_view("&\"',;()<>").find(text[end]) == std::string_view::npos &&
           std::isspace(static_cast<unsigned char>(text[end])) == 0)
      ++end;
    text.erase(at, end - at);
  }
  for (size_t q = text.find('?'); q != std::string::npos; q = text.find('?', q + 1)) {
    // A "?" at the start or after white space does not follow an address, so it is left as
    // punctuation.
    if (q == 0 || std::isspace(static_cast<unsigned char>(text[q - 1])) != 0) continue;
    const size_t end = token_end(q);
    text.erase(q, end - q);
    if (q >= text.size()) break;
  }
  return text;
}

bool is_loopback_host(std::string_view host) {
  if (host == "[::1]" || host == "::1") return true;
  if (host.substr(0, 4) != "127.") return false;
  int dots = 0;
  for (char c : host.substr(4)) {
    if (c == '.') {
      ++dots;
    } else if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
      return false;
    }
  }
  return dots == 2 && host.back() != '.';
}

// Blocks until the transfer ends or times out. url and request must outlive the call, since curl
// reads from both during it. An HTTP error status is not a failure here: it comes back in the
// reply for the caller to judge.
Result<HttpReply, HttpFailure> perform(const ParsedUrl& url, const HttpRequest& request, size_t cap) {
  const std::string address = url.text();
  auto shared = get_client();
  if (!shared) return err(HttpFailure{HttpFailure::Stage::Client, shared.error(), std::nullopt});
  EasyHandle h;
  if (h.easy == nullptr)
    return err(HttpFailure{HttpFailure::Stage::Client, "HTTP 客户端初始化失败：curl_easy_init 失败", {}});

  Transfer transfer;
  transfer.cap = cap;
  transfer.easy = h.easy;
  char error_buffer[CURL_ERROR_SIZE] = {0};
  CURL* e = h.easy;
  curl_easy_setopt(e, CURLOPT_SHARE, shared.value()->share);
  // Hands over the parsed handle itself, so the address curl uses is the one the caller checked,
  // not a second parse of its text.
  curl_easy_setopt(e, CURLOPT_CURLU, url.handle());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(
      e, CURLOPT_TIMEOUT_MS,
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(kWechatRequestTimeout).count()));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);

  switch (request.method) {
    case HttpRequest::Method::Get: curl_easy_setopt(e, CURLOPT_HTTPGET, 1L); break;
    case HttpRequest::Method::PostJson:
      h.headers = curl_slist_append(h.headers, "Content-Type: application/json");
      // No "100 Continue" round trip before the body.
      h.headers = curl_slist_append(h.headers, "Expect:");
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);
      // curl does not copy this body, it keeps the pointer. The size is given separately, so a
      // zero byte inside the text does not cut it short.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.json_body.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json_body.size()));
      break;
    case HttpRequest::Method::PostMedia: {
      h.mime = curl_mime_init(e);
      curl_mimepart* part = curl_mime_addpart(h.mime);
      curl_mime_name(part, "media");
      curl_mime_data(part, reinterpret_cast<const char*>(request.media.data()), request.media.size());
      curl_mime_filename(part, request.media_file_name.c_str());
      if (CURLcode rc = curl_mime_type(part, request.media_mime.c_str()); rc != CURLE_OK)
        return err(HttpFailure{HttpFailure::Stage::Mime, curl_easy_strerror(rc), std::nullopt});
      h.headers = curl_slist_append(h.headers, "Expect:");
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);
      curl_easy_setopt(e, CURLOPT_MIMEPOST, h.mime);
      break;
    }
  }

  const CURLcode rc = curl_easy_perform(e);
  // Tested before rc, because a callback that stops the transfer also makes curl report a write
  // error, which would hide the real reason.
  if (transfer.too_large)
    return err(HttpFailure{HttpFailure::Stage::TooLarge, "回应超过 10MB", transfer.reply.content_type});
  if (rc != CURLE_OK) {
    // The buffer holds the detailed message when curl wrote one. The general text for the code is
    // put in front unless the detail already contains it.
    std::string text = error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(rc));
    if (error_buffer[0] != '\0' && text.find(curl_easy_strerror(rc)) == std::string::npos)
      text = std::string(curl_easy_strerror(rc)) + ": " + text;
    // Once the final headers have arrived the server was reached, so the failure belongs to
    // reading the reply; before that it counts as sending. The text is scrubbed because curl may
    // quote the address with its query.
    auto stage = transfer.headers_done ? HttpFailure::Stage::Read : HttpFailure::Stage::Send;
    return err(HttpFailure{stage, scrub_error_text(text, address), std::nullopt});
  }
  return std::move(transfer.reply);
}

}  // namespace publishing
