#pragma once
// The WeChat Official Account proxy: the page reaches the WeChat API and its
// image hosts only through these two commands. The proxy knows nothing of
// tokens, credentials or what a reply means; it guards what leaves the
// machine: eight API paths under the configured base, whitelisted image types
// up to 10 MiB, downloads only from the image hosts, no redirect followed,
// and no query (so no access token) in any error text. It logs nothing: the
// query and the JSON body (the token request carries the AppSecret) never
// reach a log.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "host/host.h"
#include "publishing/wechat_http.h"

namespace publishing {

// Where WeChat traffic may go (managed state, registered once at start-up
// from the built-in configuration; the tests register one that points at a
// fake on loopback).
struct WechatEndpoints {
  // Scheme and host of the API, no path: "https://api.weixin.qq.com". An
  // "http" base is accepted only for a loopback address literal.
  std::string api_base;
  // Image hosts accepted for any path (a host matches a domain when it
  // equals it or ends with "." and the domain).
  std::vector<std::string> image_domains;
  // The platform's own domain, accepted only for paths under "/mmplugin".
  std::string platform_domain;
};

// The error answer of both commands.
struct WechatError {
  enum class Kind { Network, Rejected, Upstream } kind;
  std::string message;
};
// {kind, message}, kind "network", "rejected" or "upstream".
Json serialize_wechat_error(const WechatError& error);

// One route of the API.
struct WechatRoute {
  std::string_view name;
  std::string_view path;
  bool media;  // an image upload (multipart) rather than a JSON body
};
// The route of this exact (case-sensitive) name, or none.
const WechatRoute* find_wechat_route(std::string_view name);

// The image file to upload, as the page sends it.
struct WechatMedia {
  std::string filename;
  std::string mime;
  std::string data;  // standard Base64
};
Result<WechatMedia> read_wechat_media(const Json& v);

// At most 64 characters: ASCII letters and digits, "-", "." and "_" and the
// CJK characters U+4E00..U+9FA5 stay, everything else becomes "_"; an empty
// result is "image".
std::string sanitize_media_file_name(std::string_view name);

// Decodes standard Base64 image data: the decoder's refusal, "图片数据为空",
// or "媒体字节超过 10MB" (known from the text's length, before decoding).
Result<std::vector<uint8_t>> decode_media_data(std::string_view data);

// Sends one API call: the reply body as text, whatever its status.
Result<std::string, WechatError> wechat_api(const WechatEndpoints& endpoints, const std::string& route,
                                            const std::vector<std::pair<std::string, std::string>>& query,
                                            const std::optional<std::string>& json_body,
                                            const std::optional<WechatMedia>& media);

// Checks an image address against the image-host table: the parsed address
// to fetch, or the refusal.
Result<ParsedUrl, WechatError> check_image_address(const WechatEndpoints& endpoints, const std::string& url);

// Downloads one image from the image hosts: its bytes.
Result<std::vector<uint8_t>, WechatError> wechat_image_bytes(const WechatEndpoints& endpoints, const std::string& url);

// The commands, as tasks of the runtime that hand their call over to its
// network lane at once: `wechat_api` {route, query, jsonBody, media} and
// `wechat_image_bytes` {url}.
void cmd_wechat_api(host::App& app, host::Invocation& call);
void cmd_wechat_image_bytes(host::App& app, host::Invocation& call);

}  // namespace publishing
