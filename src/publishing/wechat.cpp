/*
 * Carries two kinds of request for the page: an API call by route name, and the download of an
 * image from an allowed host. Each command reads its arguments, fetches the WechatEndpoints from
 * the app's state and calls a function that checks everything it can before perform touches the
 * network. Failures at the HTTP level are then sorted into a WechatError kind, which is serialized
 * for the page. The endpoints must be registered as state before a command runs, otherwise the
 * call is rejected. Nothing here changes between calls, since the tables are constant.
 */
#include "publishing/wechat.h"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "bridge/decode.h"
#include "bridge/dispatcher.h"

namespace publishing {

namespace {

// Each path begins with "/" because it is appended to the configured base with no separator. The
// last value decides which body wechat_api demands, so a wrong flag makes every call on that route
// fail its body check.
constexpr std::array<WechatRoute, 8> kRoutes = {{
    {"token", "/cgi-bin/stable_token", false},
    {"image", "/cgi-bin/media/uploadimg", true},
    {"material", "/cgi-bin/material/add_material", true},
    {"draft", "/cgi-bin/draft/add", false},
    {"draftUpdate", "/cgi-bin/draft/update", false},
    {"draftList", "/cgi-bin/draft/batchget", false},
    {"draftGet", "/cgi-bin/draft/get", false},
    {"materialList", "/cgi-bin/material/batchget_material", false},
}};

// Matched exactly against the text the page sends: "image/JPEG" or a type followed by parameters
// is refused.
constexpr std::array<std::string_view, 5> kMimeWhitelist = {"image/jpeg", "image/png", "image/gif", "image/webp",
                                                            "image/bmp"};

// Rejected covers refusals and failures on this side, Network a failed exchange, and Upstream a
// reply that arrived but is not the image asked for. Only wechat_image_bytes produces Upstream;
// wechat_api hands the reply text back instead.
WechatError rejected(std::string message) { return WechatError{WechatError::Kind::Rejected, std::move(message)}; }
WechatError network(std::string message) { return WechatError{WechatError::Kind::Network, std::move(message)}; }
WechatError upstream(std::string message) { return WechatError{WechatError::Kind::Upstream, std::move(message)}; }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A host name as the image-host table compares it: plain ASCII letters,
// digits, "-" and "." only, so nothing (an IDN, an escape) can turn into
// another name between this check and the connection.
bool is_plain_host(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
  return true;
}

// Expects host in lower case already, as ParsedUrl::host returns it; only the domain is lowered
// here. The character before the suffix must be a dot: for "example.com", "img.example.com"
// matches and "myexample.com" does not. An empty domain matches nothing, so an unset entry does
// not admit every host.
bool host_matches(std::string_view host, std::string_view domain) {
  const std::string d = ascii_lower(domain);
  if (d.empty()) return false;
  if (host == d) return true;
  return host.size() > d.size() && host.substr(host.size() - d.size()) == d && host[host.size() - d.size() - 1] == '.';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path as a server would read it (escapes decoded), or none when it
// could mean something else there: a backslash, a "." or ".." segment.
std::optional<std::string> normalised_path(std::string_view path) {
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    // "%2F" becomes 2 * 16 + 15 = 47, which is "/". A "%" without two hex digits after it is kept
    // as it stands.
    if (path[i] == '%' && i + 2 < path.size() && hex_value(path[i + 1]) >= 0 && hex_value(path[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2]));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  // Tested after decoding, so "%5C" is refused just like a literal backslash.
  if (decoded.find('\\') != std::string::npos) return std::nullopt;
  size_t start = 0;
  // Using <= also visits the empty segment after a trailing slash; start then becomes size + 1 and
  // the loop ends. "/a/.." is seen as "", "a" and "..", and the last one refuses the path.
  while (start <= decoded.size()) {
    size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    std::string_view segment(decoded.data() + start, end - start);
    if (segment == "." || segment == "..") return std::nullopt;
    start = end + 1;
  }
  return decoded;
}

// "/mmplugin" followed by the end of the path or by "/".
bool under_mmplugin(std::string_view path) {
  auto plain = normalised_path(path);
  if (!plain) return false;
  static constexpr std::string_view kPrefix = "/mmplugin";
  // A path shorter than the prefix compares unequal here, so the index in the next line stays in
  // range. "/mmplugin/x" passes, "/mmpluginx" does not.
  if (plain->compare(0, kPrefix.size(), kPrefix) != 0) return false;
  return plain->size() == kPrefix.size() || (*plain)[kPrefix.size()] == '/';
}

// Values must be strings: a number or null fails the whole query instead of being converted. An
// empty object gives an empty list, for which wechat_api leaves the address without a query.
Result<std::vector<std::pair<std::string, std::string>>> read_query(const Json& v) {
  if (!v.is_object()) return err(bridge::invalid_type(v, "a map"));
  std::vector<std::pair<std::string, std::string>> pairs;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!it.value().is_string()) return err(bridge::invalid_type(it.value(), "a string"));
    pairs.emplace_back(it.key(), it.value().get<std::string>());
  }
  return pairs;
}

void answer_error(host::Invocation& call, const WechatError& e) { call.responder->reject(serialize_wechat_error(e)); }

}  // namespace

Json serialize_wechat_error(const WechatError& error) {
  const char* kind = error.kind == WechatError::Kind::Network    ? "network"
                     : error.kind == WechatError::Kind::Rejected ? "rejected"
                                                                 : "upstream";
  Json out = Json::object();
  out["kind"] = kind;
  out["message"] = error.message;
  return out;
}

// The pointer refers to the constant table, so it stays valid for the life of the program and must
// not be freed.
const WechatRoute* find_wechat_route(std::string_view name) {
  for (const auto& route : kRoutes)
    if (route.name == name) return &route;
  return nullptr;
}

Result<WechatMedia> read_wechat_media(const Json& v) {
  static const std::vector<bridge::Field<WechatMedia>> fields = {
      bridge::field<WechatMedia, std::string>("filename", &WechatMedia::filename, bridge::read_text),
      bridge::field<WechatMedia, std::string>("mime", &WechatMedia::mime, bridge::read_text),
      bridge::field<WechatMedia, std::string>("data", &WechatMedia::data, bridge::read_text),
  };
  return bridge::read_record<WechatMedia>(v, "WechatMedia", fields, true);
}

std::string sanitize_media_file_name(std::string_view name) {
  std::string out;
  size_t emitted = 0;
  // The limit counts characters, not bytes, so 64 CJK characters yield 192 bytes of UTF-8.
  // next_code_point moves i past the character it reads; the loop itself only advances the count.
  // "图 1.png" becomes "图_1.png".
  for (size_t i = 0; i < name.size() && emitted < 64; ++emitted) {
    const char32_t c = base::next_code_point(name, i);
    const bool ascii_kept =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (ascii_kept) {
      out += static_cast<char>(c);
    } else if (c >= 0x4E00 && c <= 0x9FA5) {
      base::append_utf8(out, c);
    } else {
      out += '_';
    }
  }
  return out.empty() ? "image" : out;
}

Result<std::vector<uint8_t>> decode_media_data(std::string_view data) {
  // The decoded length is known from the text's length: a text that can only
  // decode to more than the limit is refused before anything is decoded.
  size_t padding = 0;
  // Padding is counted only when the length is a multiple of four, since other lengths are not
  // complete padded Base64 and the decoder refuses them later.
  if (data.size() % 4 == 0) {
    if (!data.empty() && data.back() == '=') ++padding;
    if (data.size() > 1 && data[data.size() - 2] == '=') ++padding;
  }
  // An upper bound that is exact for well-formed text: "TWFu" gives 1 * 3 = 3 and "TQ==" gives 3 -
  // 2 = 1. An incomplete last group counts as 3 bytes, so the buffer allocated from this number
  // cannot be too small.
  const uint64_t longest = static_cast<uint64_t>(data.size() / 4) * 3 + (data.size() % 4 == 0 ? 0 : 3) - padding;
  if (auto size = check_media_size(longest); !size) return err(size.error());
  // sodium_init may be called repeatedly; it returns 1 when the library is already set up, so only
  // a negative value is a failure.
  if (sodium_init() < 0) return err("图片数据解码失败：解码器初始化失败");
  std::vector<uint8_t> bytes(longest);
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), data.data(), data.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    // end points at the character where decoding stopped. The offset counts from 0 and the message
    // from 1. If the whole text was consumed, no single character is to blame and the text is
    // reported as incomplete, as with "TWF", which lacks its padding.
    const size_t at = end == nullptr ? 0 : static_cast<size_t>(end - data.data());
    if (at < data.size()) return err("图片数据解码失败：第 " + std::to_string(at + 1) + " 个字符不是 Base64");
    return err(std::string("图片数据解码失败：Base64 文本不完整"));
  }
  // Because an end pointer is passed, sodium reports success even when it stops early at a foreign
  // character. For "TWFu!" it decodes three bytes and stops at offset 4, so this check refuses
  // character 5.
  if (end != data.data() + data.size())
    return err("图片数据解码失败：第 " + std::to_string(end - data.data() + 1) + " 个字符不是 Base64");
  bytes.resize(length);
  if (bytes.empty()) return err("图片数据为空");
  return bytes;
}

// Checks run from cheap to costly: the route, the kind of body, the image, then the address. The
// reply's HTTP status is not examined, so an error the API describes in its body reaches the
// caller as a success holding that text.
Result<std::string, WechatError> wechat_api(const WechatEndpoints& endpoints, const std::string& route_name,
                                            const std::vector<std::pair<std::string, std::string>>& query,
                                            const std::optional<std::string>& json_body,
                                            const std::optional<WechatMedia>& media) {
  const WechatRoute* route = find_wechat_route(route_name);
  if (route == nullptr) return err(rejected("未知的微信路由：" + route_name));
  // Exactly one body must be present, and it must be the kind the route takes. Past these two
  // tests, json_body or media can be dereferenced without another check.
  if (!route->media && (!json_body || media)) return err(rejected("该路由只接受 JSON 体，不接受图片字节"));
  if (route->media && (!media || json_body)) return err(rejected("该路由只接受一份图片字节，不接受 JSON 体"));

  HttpRequest request;
  if (route->media) {
    if (std::find(kMimeWhitelist.begin(), kMimeWhitelist.end(), media->mime) == kMimeWhitelist.end())
      return err(rejected("不支持的图片格式：" + media->mime));
    // Decoding also enforces the size limit, so an oversized image is refused before a request
    // exists. The bytes are moved into the request to avoid a second copy of a large buffer.
    auto bytes = decode_media_data(media->data);
    if (!bytes) return err(rejected(bytes.error()));
    request.method = HttpRequest::Method::PostMedia;
    request.media = std::move(bytes.value());
    request.media_mime = media->mime;
    request.media_file_name = sanitize_media_file_name(media->filename);
  } else {
    request.method = HttpRequest::Method::PostJson;
    request.json_body = *json_body;
  }

  auto base = ParsedUrl::parse(endpoints.api_base);
  if (!base) return err(rejected("构造请求地址失败：" + base.error()));
  const std::string scheme = base->scheme();
  // The real API is https; a plain http base is taken only on loopback,
  // where the tests run their fake of it.
  if (scheme != "https" && !(scheme == "http" && is_loopback_host(base->host())))
    return err(rejected("微信接口地址只接受 https：" + url_without_query(endpoints.api_base)));
  // curl is limited to the scheme just checked, so the transfer cannot use another protocol.
  request.protocols = scheme;

  auto url = ParsedUrl::parse(endpoints.api_base + std::string(route->path));
  if (!url) return err(rejected("构造请求地址失败：" + url.error()));
  if (!query.empty())
    if (auto set = url->set_query(query); !set) return err(rejected("构造请求地址失败：" + set.error()));
  // The finished address must still have the base's scheme, host and port. A base that carries a
  // user name or password is refused here as well, since the earlier checks do not look at it.
  if (url->scheme() != scheme || url->host() != base->host() || url->port() != base->port() || url->has_user_info())
    return err(rejected("请求地址越界，已拒绝：" + url_without_query(url->text())));

  if (auto client = shared_http_client(); !client) return err(rejected(client.error()));
  auto reply = perform(url.value(), request, kReplyTextLimit);
  if (!reply) {
    const HttpFailure& f = reply.error();
    // The stage tells how far the exchange got. Client and Mime fail before anything is sent and
    // count as rejected; the rest are network failures, including a reply over the limit.
    switch (f.stage) {
      case HttpFailure::Stage::Client: return err(rejected(f.text));
      case HttpFailure::Stage::Mime: return err(rejected("图片类型不合微信要求：" + f.text));
      case HttpFailure::Stage::Send: return err(network("本机没能连上微信：" + f.text));
      case HttpFailure::Stage::Read:
      case HttpFailure::Stage::TooLarge: return err(network("微信回应读不出来：" + f.text));
    }
  }
  const auto& body = reply->body;
  return base::lossy_utf8(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

// Decides whether an address may be fetched, without any network access. The caller must fetch the
// returned ParsedUrl and not parse the text again, so that what was checked is what curl receives.
// The refusal quotes the address without its query.
Result<ParsedUrl, WechatError> check_image_address(const WechatEndpoints& endpoints, const std::string& url) {
  auto parsed = ParsedUrl::parse(url);
  if (!parsed) return err(rejected("图片地址读不出来：" + parsed.error()));
  const std::string scheme = parsed->scheme();
  const std::string host = parsed->host();
  bool allowed = (scheme == "http" || scheme == "https") && is_plain_host(host);
  if (allowed) {
    bool on_image_host = false;
    for (const auto& domain : endpoints.image_domains) on_image_host = on_image_host || host_matches(host, domain);
    // A listed image domain is accepted with any path; the platform's domain needs the path check
    // too, unless it is also listed as an image domain.
    allowed = on_image_host || (host_matches(host, endpoints.platform_domain) && under_mmplugin(parsed->path()));
  }
  if (!allowed) return err(rejected("该地址不在微信图床上，已拒绝：" + url_without_query(url)));
  return std::move(parsed.value());
}

Result<std::vector<uint8_t>, WechatError> wechat_image_bytes(const WechatEndpoints& endpoints, const std::string& url) {
  auto parsed = check_image_address(endpoints, url);
  if (!parsed) return err(parsed.error());
  if (auto client = shared_http_client(); !client) return err(rejected(client.error()));
  HttpRequest request;
  request.protocols = "http,https";
  auto reply = perform(parsed.value(), request, kMediaSizeLimit);
  // Recognises replies that are messages and not pictures, such as "application/json;
  // charset=utf-8" or "text/html". A missing type counts as not textual, so such a reply is
  // treated as image bytes.
  auto textual = [](const std::optional<std::string>& type) {
    if (!type) return false;
    const std::string t = ascii_lower(*type);
    return t.find("json") != std::string::npos || t.rfind("text/", 0) == 0;
  };
  if (!reply) {
    const HttpFailure& f = reply.error();
    switch (f.stage) {
      case HttpFailure::Stage::Client:
      case HttpFailure::Stage::Mime: return err(rejected(f.text));
      case HttpFailure::Stage::Send: return err(network("本机没能连上图床：" + f.text));
      case HttpFailure::Stage::Read: return err(network("图片回应读不出来：" + f.text));
      case HttpFailure::Stage::TooLarge:
        // An oversized textual reply was never an image, so it is reported as an unreadable reply;
        // the message about media size is kept for other types.
        if (textual(f.content_type)) return err(network("图片回应读不出来：" + f.text));
        return err(rejected("媒体字节超过 10MB"));
    }
  }
  // A redirect is not followed, and its body is no image.
  if (reply->status >= 300 && reply->status < 400)
    return err(upstream("图床要求跳转（HTTP " + std::to_string(reply->status) + "），未跟随"));
  // A message sent in place of the picture becomes the error text, with invalid UTF-8 replaced so
  // that it can be carried in JSON.
  if (textual(reply->content_type)) {
    const auto& body = reply->body;
    return err(upstream(base::lossy_utf8(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()))));
  }
  return std::move(reply->body);
}

namespace {

// Each path answers the responder once and then returns. Unreadable arguments are rejected with
// the reader's own error, while failures from wechat_api and missing endpoints use the {kind,
// message} object, so the page can meet both forms.
void wechat_api_call(host::App& app, host::Invocation& call) {
  auto route = bridge::text_arg(call, "route");
  if (!route) return call.responder->reject(Json(route.error()));
  auto query = bridge::arg<std::vector<std::pair<std::string, std::string>>>(call, "query", read_query);
  if (!query) return call.responder->reject(Json(query.error()));
  auto json_body = bridge::opt_text_arg(call, "jsonBody");
  if (!json_body) return call.responder->reject(Json(json_body.error()));
  auto media = bridge::opt_arg<WechatMedia>(call, "media", read_wechat_media);
  if (!media) return call.responder->reject(Json(media.error()));
  const WechatEndpoints* endpoints = app.state<WechatEndpoints>();
  if (endpoints == nullptr) return answer_error(call, rejected("微信接口地址未配置"));
  auto reply = wechat_api(*endpoints, *route, *query, *json_body, *media);
  if (!reply) return answer_error(call, reply.error());
  call.responder->resolve(Json(std::move(reply.value())));
}

// Success is answered with raw bytes through resolve_bytes, not with Json; errors take the same
// two forms as in wechat_api_call.
void wechat_image_bytes_call(host::App& app, host::Invocation& call) {
  auto url = bridge::text_arg(call, "url");
  if (!url) return call.responder->reject(Json(url.error()));
  const WechatEndpoints* endpoints = app.state<WechatEndpoints>();
  if (endpoints == nullptr) return answer_error(call, rejected("微信图床地址未配置"));
  auto bytes = wechat_image_bytes(*endpoints, *url);
  if (!bytes) return answer_error(call, bytes.error());
  call.responder->resolve_bytes(std::move(bytes.value()));
}

}  // namespace

// Both wait on the network for up to three minutes: their calls go on on
// the runtime's network lane, never holding a worker.
void cmd_wechat_api(host::App& app, host::Invocation& call) { bridge::continue_on_network(app, call, wechat_api_call); }

void cmd_wechat_image_bytes(host::App& app, host::Invocation& call) {
  bridge::continue_on_network(app, call, wechat_image_bytes_call);
}

}  // namespace publishing
