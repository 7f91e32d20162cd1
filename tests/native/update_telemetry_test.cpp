// Update event reports against a fake update server on loopback.
#include <gtest/gtest.h>

#include "app/catalogue.h"
#include "canned_http_server.h"
#include "host/fake/fake_app.h"
#include "shell/update_telemetry.h"

namespace {

using namespace std::chrono_literals;

// Fixed, so that the filled-in endpoints do not depend on the machine running the tests.
const UpdatePlatform kPlatform{"windows", "x86_64"};

// Holds one endpoint template on the given origin; the marks in double braces are filled in later
// from the platform.
Json config_for(const std::string& origin) {
  return Json{
      {"updater", {{"endpoints", {origin + "/updates/ravlo-md/{{target}}-{{arch}}/latest.json"}}, {"pubkey", "k"}}}};
}

// Passes the checks as it stands, so a refusal case has to spoil only the part it is about.
Json valid_body() {
  return Json{
      {"version", "1.0.5"},           {"app", "ravlo-md"}, {"installId", "0f8fad5b-d9cb-469f-a165-70867728950e"},
      {"platform", "windows-x86_64"}, {"event", "start"},  {"seenAt", "2025-01-02T03:04:05Z"}};
}

// A body whose compact, key-sorted form is exactly `size` bytes.
Json body_of_size(size_t size) {
  Json body = valid_body();
  body["errorCode"] = "";
  // Measured with errorCode empty, then padded. An x needs no escaping, so each one adds exactly
  // one byte. The size must not be below this base, because the subtraction is unsigned and would
  // wrap round. Going through nlohmann::json gives the key-sorted form.
  const size_t base = nlohmann::json(body).dump().size();
  body["errorCode"] = std::string(size - base, 'x');
  return body;
}

TEST(UpdateTelemetry, TheReportEndpointKeepsTheUpdateServersOrigin) {
  struct Case {
    Json config;
    std::string expected;  // endpoint, or the error
    bool ok;
  };
  // An explicit :443 is the default port of https and drops out of the result. A list holding only
  // the number 5 gives the same error as an empty list, so an entry that is not text does not
  // count as an endpoint.
  const std::vector<Case> cases = {
      {config_for("https://updates.example.org"), "https://updates.example.org/api/telemetry/update", true},
      // The port of the update server stays, so reports pass the origin check.
      {config_for("https://updates.example.org:8443"), "https://updates.example.org:8443/api/telemetry/update", true},
      {config_for("https://updates.example.org:443"), "https://updates.example.org/api/telemetry/update", true},
      {Json::object(), "配置文件缺少 updater 插件段", false},
      {Json{{"updater", {{"endpoints", Json::array()}}}}, "updater 的 endpoints 列表为空", false},
      {Json{{"updater", {{"endpoints", {5}}}}}, "updater 的 endpoints 列表为空", false},
      {Json{{"updater", {{"endpoints", {"no url at all"}}}}}, "更新端点不是合法 URL：", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config.dump());
    auto endpoint = update_telemetry_endpoint(c.config, kPlatform);
    ASSERT_EQ(endpoint.ok(), c.ok);
    if (c.ok)
      EXPECT_EQ(*endpoint, c.expected);
    else
      EXPECT_EQ(endpoint.error().rfind(c.expected, 0), 0u) << endpoint.error();
  }
  // Target windows and arch x86_64 turn the template's folder into windows-x86_64.
  auto filled = updater_endpoint_from_config(config_for("https://u.example.org"), kPlatform);
  EXPECT_EQ(*filled, "https://u.example.org/updates/ravlo-md/windows-x86_64/latest.json");
}

TEST(UpdateTelemetry, ReportsAreCheckedThenPostedToTheSameOriginOnly) {
  FakeHttpServer server;
  const std::string endpoint = server.base() + "/api/telemetry/update";
  const Json config = config_for(server.base());
  server.route("/api/telemetry/update", {204, "", {}, {}});

  // Both helpers take the body by value and return the changed copy, so calls can be nested.
  auto bare = [](Json body, const char* key) {
    body.erase(key);
    return body;
  };
  auto with = [](Json body, const char* key, Json value) {
    body[key] = std::move(value);
    return body;
  };
  struct Case {
    const char* name;
    std::string endpoint;
    Json body;
    std::string error;  // empty: accepted and sent
  };
  const std::vector<Case> refused = {
      {"not an object", endpoint, Json::array({1}), "遥测体必须是 JSON 对象"},
      {"unknown keys, listed sorted", endpoint, with(with(valid_body(), "b", 1), "a", 2),
       "遥测体含未知字段：[\"a\", \"b\"]"},
      {"blank event", endpoint, with(valid_body(), "event", "   "), "遥测体缺字段 event"},
      {"missing install id", endpoint, bare(valid_body(), "installId"), "遥测体缺字段 installId"},
      {"version not a text", endpoint, with(valid_body(), "version", 105), "遥测体缺字段 version"},
      {"another scheme", "https://127.0.0.1:" + std::to_string(server.port()) + "/api/telemetry/update", valid_body(),
       "遥测地址必须与更新端点同源：期望 " + server.base() +
           "，收到 https://127.0.0.1:" + std::to_string(server.port())},
      {"another host", "http://localhost:" + std::to_string(server.port()) + "/x", valid_body(),
       "遥测地址必须与更新端点同源：期望 " + server.base() +
           "，收到 http://localhost:" + std::to_string(server.port())},
      {"not a URL", "::", valid_body(), "遥测地址不合法："},
      {"one byte too long", endpoint, body_of_size(kTelemetryBodyLimit + 1), "遥测体超过 8192 字节上限"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    auto sent = report_update_event(config, kPlatform, c.endpoint, c.body);
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error().rfind(c.error, 0), 0u) << sent.error();
  }
  // A refused report sends nothing.
  EXPECT_TRUE(server.requests().empty());

  // A body of exactly the limit is accepted; with the refused one above, this pins both sides of
  // the boundary.
  ASSERT_TRUE(report_update_event(config, kPlatform, endpoint, body_of_size(kTelemetryBodyLimit)).ok());
  ASSERT_TRUE(report_update_event(config, kPlatform, endpoint, valid_body()).ok());
  auto seen = server.requests();
  // Requests are kept in order of arrival: index 0 is the body at the limit, index 1 the plain
  // one.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_NE(seen[1].headers.find("Content-Type: application/json"), std::string::npos);
  // Compact, keys in byte order.
  EXPECT_EQ(seen[1].body, R"({"app":"ravlo-md","event":"start","installId":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
                          R"("platform":"windows-x86_64","seenAt":"2025-01-02T03:04:05Z","version":"1.0.5"})");
  // Equal lengths also show that body_of_size measures the same form that goes over the wire.
  EXPECT_EQ(seen[0].body.size(), kTelemetryBodyLimit);
}

TEST(UpdateTelemetry, TheServersAnswerDecides) {
  FakeHttpServer server;
  const Json config = config_for(server.base());
  struct Case {
    const char* name;
    FakeReply reply;
    std::string error;  // empty: accepted
  };
  // Status 204 and 200 count as accepted; 503 and the redirect itself are refusals that name the
  // status. The last reply is held back for 1500 ms against a time limit of 500 ms, so no status
  // arrives and the error is the one for a failed transport.
  const std::vector<Case> cases = {
      {"no content", {204, "", {}, {}}, ""},
      {"ok with a body that is not read", {200, std::string(1 << 20, 'x'), {}, {}}, ""},
      {"unavailable", {503, "busy", {}, {}}, "枢纽拒收遥测：HTTP 503"},
      {"a redirect is not followed",
       {302, "", {"Location: " + server.base() + "/elsewhere"}, {}},
       "枢纽拒收遥测：HTTP 302"},
      {"too slow", {204, "", {}, 1500ms}, "遥测没发出去："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the reply of the case before, as the path stays the same.
    server.route("/api/telemetry/update", c.reply);
    auto sent = report_update_event(config, kPlatform, server.base() + "/api/telemetry/update", valid_body(), 500ms);
    if (c.error.empty()) {
      EXPECT_TRUE(sent.ok()) << sent.error();
    } else {
      ASSERT_FALSE(sent.ok());
      EXPECT_EQ(sent.error().rfind(c.error, 0), 0u) << sent.error();
    }
  }
  // A redirect that was followed would have left a request for this target.
  for (const auto& r : server.requests()) EXPECT_NE(r.target, "/elsewhere");
}

TEST(UpdateTelemetry, AnExplicitDefaultPortIsTheSameOrigin) {
  // Nothing listens on 127.0.0.1:443 here: the report passes every check
  // and fails only in transport.
  auto sent = report_update_event(config_for("https://127.0.0.1"), kPlatform,
                                  "https://127.0.0.1:443/api/telemetry/update", valid_body(), 2s);
  ASSERT_FALSE(sent.ok());
  // Getting the transport message, and not the one about differing origins, is what proves that
  // both spellings were taken as equal.
  EXPECT_EQ(sent.error().rfind("遥测没发出去：", 0), 0u) << sent.error();
}

TEST(UpdateTelemetry, TheCommandsUseTheBuildsPlatformAndRunAsATask) {
  FakeHttpServer server;
  server.route("/api/telemetry/update", {204, "", {}, {}});
  // The page passes no platform to these commands; it reaches them through the managed
  // UpdateSource.
  host::Builder b;
  (void)b.manage(std::make_shared<UpdateSource>(UpdateSource{kPlatform, 2s}));
  // Going through the dispatcher covers the command names and argument keys as well.
  b.invoke_handler(&bridge::invoke_dispatcher);
  host::Context ctx;
  ctx.plugin_config = config_for(server.base());
  // The application is not started, since calling a command does not depend on it.
  host::fake::FakeApp app(std::move(b), ctx);
  auto endpoint = app.call("main", "update_telemetry_endpoint");
  ASSERT_TRUE(endpoint && endpoint->ok);
  EXPECT_EQ(endpoint->value, server.base() + "/api/telemetry/update");
  // Hands the first command's answer back as the endpoint, which therefore has the origin that the
  // second command checks for.
  auto sent = app.call("main", "report_update_event", {{"endpoint", endpoint->value}, {"body", valid_body()}});
  ASSERT_TRUE(sent && sent->ok) << sent->value.dump();
  EXPECT_EQ(sent->value, nullptr);
  auto missing = app.call("main", "report_update_event", {{"endpoint", endpoint->value}});
  ASSERT_TRUE(missing && !missing->ok);
  // Only the complete report reached the server; the call without a body failed before sending.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
