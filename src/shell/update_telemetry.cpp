/*
 * Derives the telemetry address from the updater configuration and posts update reports to it. The
 * two commands at the end are the bridge's way in: one returns the derived address, the other
 * takes an address and a body back from the caller. The address received is not taken on trust:
 * report_update_event derives its own again and requires the same origin. Body checks, address
 * checks and the size limit all come before the request, so a refused report causes no network
 * traffic.
 */
#include "shell/update_telemetry.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/log.h"
#include "base/utf8.h"
#include "bridge/decode.h"
#include "shell/updater_http.h"

namespace {

constexpr const char* kTelemetryPath = "/api/telemetry/update";

// The keys a report may hold; the first five are required texts.
const std::vector<std::string>& known_keys() {
  // Order matters: the required keys must stay in front, because report_update_event checks the
  // first kRequiredKeys entries by index.
  static const std::vector<std::string> keys = {"app",           "installId",  "version",   "platform", "event",
                                                "targetVersion", "errorStage", "errorCode", "seenAt"};
  return keys;
}
constexpr size_t kRequiredKeys = 5;

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty, or the loop would not end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string filled(std::string endpoint, const UpdatePlatform& platform) {
  replace_all(endpoint, "{{target}}", platform.target);
  replace_all(endpoint, "{{arch}}", platform.arch);
  return endpoint;
}

// Same scheme, host and port; a missing port is the scheme's default.
bool same_origin(const updates::UrlParts& a, const updates::UrlParts& b) {
  if (a.scheme != b.scheme || a.host != b.host) return false;
  auto port = [](const updates::UrlParts& u) { return u.port ? u.port : u.default_port; };
  return port(a) == port(b);
}

Result<std::string> first_endpoint(const Json& plugin_config) {
  if (!plugin_config.is_object() || !plugin_config.contains("updater")) return err("配置文件缺少 updater 插件段");
  const Json& updater = plugin_config["updater"];
  // The order of these tests matters: each one guards the next, and indexing a missing key or an
  // empty array of a const Json is undefined behaviour.
  if (!updater.is_object() || !updater.contains("endpoints") || !updater["endpoints"].is_array() ||
      updater["endpoints"].empty() || !updater["endpoints"][0].is_string())
    return err("updater 的 endpoints 列表为空");
  return updater["endpoints"][0].get<std::string>();
}

UpdatePlatform platform_of(host::App& app) {
  // Without a registered UpdateSource the platform is default-constructed, and its values then go
  // into the placeholders.
  if (auto* source = app.state<UpdateSource>()) return source->platform;
  return {};
}

}  // namespace

Result<std::string> updater_endpoint_from_config(const Json& plugin_config, const UpdatePlatform& platform) {
  auto endpoint = first_endpoint(plugin_config);
  if (!endpoint) return endpoint;
  // Placeholders are filled before parsing, so the check covers the address as it will be used.
  // With target "linux", "/{{target}}/latest" becomes "/linux/latest". Parsing only validates; the
  // filled text itself is returned.
  std::string url = filled(*endpoint, platform);
  if (auto parsed = updates::parse_url(url); !parsed) return err("更新端点不是合法 URL：" + parsed.error());
  return url;
}

Result<std::string> update_telemetry_endpoint(const Json& plugin_config, const UpdatePlatform& platform) {
  auto endpoint = updater_endpoint_from_config(plugin_config, platform);
  if (!endpoint) return endpoint;
  auto parsed = updates::parse_url(filled(*endpoint, platform));
  if (!parsed || parsed->host.empty()) return err("推导不出遥测端点");
  // The port stays: a report must reach the very origin the updates come from.
  return updates::origin_of(*parsed) + kTelemetryPath;
}

Status<> report_update_event(const Json& plugin_config, const UpdatePlatform& platform, const std::string& endpoint,
                             const Json& body, std::chrono::milliseconds timeout) {
  if (!body.is_object()) return err("遥测体必须是 JSON 对象");
  // Unknown keys are collected rather than refused one at a time, so a single error names them
  // all; sorting makes its text independent of the body's key order.
  std::vector<std::string> unknown;
  for (auto it = body.begin(); it != body.end(); ++it) {
    const auto& keys = known_keys();
    if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) unknown.push_back(it.key());
  }
  if (!unknown.empty()) {
    std::sort(unknown.begin(), unknown.end());
    return err("遥测体含未知字段：" + base::format_id_list(unknown));
  }
  for (size_t i = 0; i < kRequiredKeys; ++i) {
    const std::string& key = known_keys()[i];
    auto it = body.find(key);
    // A text of nothing but whitespace counts as missing. The optional keys are not checked for
    // type or content.
    if (it == body.end() || !it->is_string() || base::trim_unicode_space(it->get_ref<const std::string&>()).empty())
      return err("遥测体缺字段 " + key);
  }

  auto derived = update_telemetry_endpoint(plugin_config, platform);
  if (!derived) return err(derived.error());
  auto expected = updates::parse_url(*derived);
  if (!expected) return err("推导不出遥测端点");
  auto given = updates::parse_url(endpoint);
  if (!given) return err("遥测地址不合法：" + given.error());
  if (!same_origin(*expected, *given))
    return err("遥测地址必须与更新端点同源：期望 " + updates::origin_of(*expected) + "，收到 " +
               updates::origin_of(*given));

  std::string text;
  // Serialising throws on ill-formed UTF-8; the catch turns that into an error result like the
  // other failures.
  try {
    // Keys in ascending byte order, at every depth.
    text = nlohmann::json(body).dump();
  } catch (const std::exception& e) {
    return err(std::string("遥测体序列化失败：") + e.what());
  }
  // The limit applies to the serialised bytes, so it can only be tested once the text exists.
  if (text.size() > kTelemetryBodyLimit) return err("遥测体超过 " + std::to_string(kTelemetryBodyLimit) + " 字节上限");

  if (auto client = updates::http_client_available(); !client)
    return err("本机 HTTP 客户端建不起来：" + client.error());
  updates::HttpRequest request;
  request.method = "POST";
  request.url = endpoint;
  request.headers = {"Content-Type: application/json"};
  request.body = std::move(text);
  request.timeout = timeout;
  request.discard_body = true;
  auto response = updates::http_request(request);
  if (!response) return err("遥测没发出去：" + response.error());
  // Getting a response is not enough: any status outside 200 to 299, such as 304, is reported as a
  // failure.
  if (response->status < 200 || response->status > 299)
    return err("枢纽拒收遥测：HTTP " + std::to_string(response->status));
  return ok();
}

bridge::Answer cmd_update_telemetry_endpoint(host::App& app, const host::Invocation&) {
  auto endpoint = update_telemetry_endpoint(app.context().plugin_config, platform_of(app));
  if (!endpoint) return err(endpoint.error());
  return Json(*endpoint);
}

bridge::Answer cmd_report_update_event(host::App& app, const host::Invocation& inv) {
  auto endpoint = bridge::text_arg(inv, "endpoint");
  if (!endpoint) return err(endpoint.error());
  auto body = bridge::arg_value(inv, "body", false);
  if (!body) return err(body.error());
  auto* source = app.state<UpdateSource>();
  // Ten seconds is the fallback when no UpdateSource is registered to supply a timeout.
  auto sent = report_update_event(app.context().plugin_config, platform_of(app), *endpoint, *body.value(),
                                  source ? source->report_timeout : std::chrono::milliseconds(10000));
  if (!sent) return err(sent.error());
  return Json(nullptr);
}
