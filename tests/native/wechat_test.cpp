/*
 * Drives the commands wechat_api and wechat_image_bytes through the program's own dispatcher
 * against a local HTTP server, and calls the helpers for error texts, file names and image
 * addresses directly. A typical test starts the server with a function that picks the reply to a
 * request, builds a Program whose endpoints point at it, calls a command with a JSON payload, and
 * compares the answer and the recorded requests. The server has to exist before its address can go
 * into the endpoints. Refusals by the commands are compared as a kind, such as rejected, upstream
 * or network, with a message.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <map>
#include <string>

#include "app/catalogue.h"
#include "fake_http_server.h"
#include "host/fake/fake_app.h"
#include "publishing/wechat.h"

namespace {

using host::fake::CallAnswer;
using host::fake::FakeApp;
using publishing::WechatEndpoints;
using testing_http::FakeHttpServer;
using testing_http::FakeReply;
using testing_http::FakeRequest;

std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

int hex(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10; }

// Undoes form encoding: a plus is a space, and %26 is 2 * 16 + 6 = 38, the ampersand. A percent
// sign with fewer than two characters after it is kept as it is.
std::string form_decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits at the raw separators first and decodes afterwards, so an encoded ampersand or equals
// sign stays inside its name or value. The vector keeps the order and repeated names, which a map
// would lose.
std::vector<std::pair<std::string, std::string>> query_pairs(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  // After the last pair start is one past the size, which ends the loop. The second condition
  // keeps an empty query from yielding one empty pair.
  while (start <= query.size() && !query.empty()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    size_t eq = pair.find('=');
    out.emplace_back(form_decode(pair.substr(0, eq)), eq == std::string::npos ? "" : form_decode(pair.substr(eq + 1)));
    start = end + 1;
  }
  return out;
}

// The program's dispatcher on the fake backend, with the WeChat traffic
// pointed at the given endpoints.
struct Program {
  explicit Program(WechatEndpoints endpoints) : app(make(std::move(endpoints))) {}
  // Static because it runs while app is being initialised, before the Program is complete.
  static host::Builder make(WechatEndpoints endpoints) {
    host::Builder b;
    EXPECT_TRUE(b.manage(std::make_shared<WechatEndpoints>(std::move(endpoints))).ok());
    b.invoke_handler(bridge::invoke_dispatcher);
    return b;
  }
  CallAnswer call(const std::string& command, Json payload) {
    auto a = app.call("main", command, std::move(payload), "ravlomd://localhost", std::chrono::seconds(60));
    EXPECT_TRUE(a.has_value());
    return a.value_or(CallAnswer{});
  }
  FakeApp app;
};

WechatEndpoints api_at(const std::string& base) { return WechatEndpoints{base, {"mmbiz.qpic.cn"}, "mp.weixin.qq.com"}; }

// Names all four keys even where a value is null, because a payload without query is refused for
// the missing key.
Json json_call(std::string route, Json query, Json body) {
  return Json{
      {"route", std::move(route)}, {"query", std::move(query)}, {"jsonBody", std::move(body)}, {"media", nullptr}};
}

Json media_call(std::string route, Json media, Json body = nullptr) {
  return Json{{"route", std::move(route)},
              {"query", Json::object()},
              {"jsonBody", std::move(body)},
              {"media", std::move(media)}};
}

Json png(std::string data) { return Json{{"filename", "a.png"}, {"mime", "image/png"}, {"data", std::move(data)}}; }

void expect_error(const CallAnswer& a, const std::string& kind, const std::string& message) {
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value, (Json{{"kind", kind}, {"message", message}})) << a.value.dump();
}

TEST(WechatApi, RefusesBeforeSendingInTheOrderOfItsChecks) {
  FakeHttpServer fake([](const FakeRequest&) { return FakeReply{200, {}, R"({"url":"x"})"}; });
  Program p(api_at(fake.base()));
  // The largest size accepted is 10 * 1024 * 1024 = 10485760 bytes. The limit counts decoded
  // bytes; their Base64 text is a third longer.
  const std::string at_limit(10'485'760, 'x');
  const std::string over_limit(10'485'761, 'x');
  struct Row {
    const char* what;
    Json payload;
    std::string message;
  };
  // The position in the decoding error counts from 1: in ab$d the dollar sign is the third
  // character. Empty data is not a decoding error but has a refusal of its own.
  const std::vector<Row> rows = {
      {"a route name in another case", json_call("Token", Json::object(), "{}"), "未知的微信路由：Token"},
      {"a JSON route with both bodies", media_call("draft", png(base64("x")), "{}"),
       "该路由只接受 JSON 体，不接受图片字节"},
      {"a JSON route with neither", media_call("draft", nullptr), "该路由只接受 JSON 体，不接受图片字节"},
      {"a media route with a JSON body", media_call("image", png(base64("x")), "{}"),
       "该路由只接受一份图片字节，不接受 JSON 体"},
      {"a media route with neither", media_call("image", nullptr), "该路由只接受一份图片字节，不接受 JSON 体"},
      {"a MIME type in upper case",
       media_call("image", Json{{"filename", "a.jpg"}, {"mime", "image/JPEG"}, {"data", base64("x")}}),
       "不支持的图片格式：image/JPEG"},
      {"data that is not Base64", media_call("image", png("ab$d")), "图片数据解码失败：第 3 个字符不是 Base64"},
      {"no bytes at all", media_call("image", png("")), "图片数据为空"},
      {"one byte over the limit", media_call("material", png(base64(over_limit))), "媒体字节超过 10MB"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    expect_error(p.call("wechat_api", row.payload), "rejected", row.message);
  }
  // None of the refusals may have cost a request, so the count of one below belongs to the
  // accepted upload alone.
  EXPECT_TRUE(fake.requests().empty());

  // Exactly the limit passes, in the array form of the record too.
  auto sent = p.call("wechat_api", media_call("material", Json::array({"a.png", "image/webp", base64(at_limit)})));
  EXPECT_TRUE(sent.ok) << sent.value.dump();
  EXPECT_EQ(sent.value, R"({"url":"x"})");
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].path, "/cgi-bin/material/add_material");
  EXPECT_NE(fake.requests()[0].body.find(at_limit), std::string::npos);

  // A missing key is answered with plain text, not with an object of kind and message.
  auto missing = p.call("wechat_api", Json{{"route", "token"}, {"jsonBody", "{}"}});
  EXPECT_EQ(missing.value,
            "invalid args `query` for command `wechat_api`: command wechat_api missing required key query");
}

TEST(WechatApi, SendsQueryPairsThatCannotSplitAndTheBodyAsGiven) {
  FakeHttpServer fake([](const FakeRequest&) { return FakeReply{200, {}, R"({"errcode":0})"}; });
  Program p(api_at(fake.base()));
  // Parsing this body and writing it again would change its spacing, so the comparison at the end
  // shows that it travels unchanged.
  const std::string body = R"({ "articles" : [ {"title":"标题"} ] })";
  auto a = p.call("wechat_api", json_call("draft", Json{{"access_token", "a&b=c d"}}, body));
  EXPECT_TRUE(a.ok) << a.value.dump();
  ASSERT_EQ(fake.requests().size(), 1u);
  const FakeRequest r = fake.requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/cgi-bin/draft/add");
  // Unencoded, the value would reach the server as access_token=a and a second pair b=c d.
  EXPECT_EQ(query_pairs(r.query), (std::vector<std::pair<std::string, std::string>>{{"access_token", "a&b=c d"}}));
  EXPECT_EQ(r.headers.at("content-type"), "application/json");
  EXPECT_EQ(r.body, body);
}

TEST(WechatApi, UploadsOneMultipartPartWithTheSanitizedName) {
  FakeHttpServer fake([](const FakeRequest&) { return FakeReply{200, {}, R"({"url":"http://mmbiz.qpic.cn/1"})"}; });
  Program p(api_at(fake.base()));
  // The length is given because the bytes contain a zero, at which a plain C string would end.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\x01", 10);
  auto a =
      p.call("wechat_api",
             media_call("image", Json{{"filename", "封面 图(1).png"}, {"mime", "image/png"}, {"data", base64(bytes)}}));
  EXPECT_TRUE(a.ok) << a.value.dump();
  ASSERT_EQ(fake.requests().size(), 1u);
  const FakeRequest r = fake.requests()[0];
  EXPECT_EQ(r.path, "/cgi-bin/media/uploadimg");
  EXPECT_EQ(r.headers.at("content-type").rfind("multipart/form-data; boundary=", 0), 0u);
  EXPECT_NE(r.body.find(R"(Content-Disposition: form-data; name="media"; filename="封面_图_1_.png")"),
            std::string::npos);
  EXPECT_NE(r.body.find("Content-Type: image/png\r\n\r\n" + bytes + "\r\n"), std::string::npos);
}

TEST(WechatApi, AnswersEveryReplyAsTextAndFollowsNoRedirect) {
  // A path not named here gets the text reached, so a followed redirect would show in the answer
  // as well as in the recorded requests.
  FakeHttpServer fake([](const FakeRequest& r) {
    if (r.path == "/cgi-bin/stable_token")
      return FakeReply{500, {{"Content-Type", "application/json"}}, R"({"errcode":-1})"};
    if (r.path == "/cgi-bin/draft/add") return FakeReply{302, {{"Location", "/elsewhere"}}, "moved"};
    if (r.path == "/cgi-bin/draft/update") return FakeReply{307, {{"Location", "/elsewhere"}}, ""};
    return FakeReply{200, {}, "reached"};
  });
  Program p(api_at(fake.base()));
  // An HTTP error status is still a success of the command, with the reply text as its value.
  auto status500 = p.call("wechat_api", json_call("token", Json::object(), R"({"secret":"s"})"));
  EXPECT_TRUE(status500.ok);
  EXPECT_EQ(status500.value, R"({"errcode":-1})");
  auto found = p.call("wechat_api", json_call("draft", Json::object(), "{}"));
  EXPECT_TRUE(found.ok);
  EXPECT_EQ(found.value, "moved");
  // A client that follows a 307 repeats the method and the body, so the secret would be sent on to
  // the new address.
  auto temporary = p.call("wechat_api", json_call("draftUpdate", Json::object(), R"({"secret":"s"})"));
  EXPECT_TRUE(temporary.ok);
  EXPECT_EQ(temporary.value, "");
  for (const auto& r : fake.requests()) EXPECT_NE(r.path, "/elsewhere");
  EXPECT_EQ(fake.requests().size(), 3u);
}

TEST(WechatApi, ReplyTextIsReadUpToTenMegabytes) {
  FakeHttpServer fake([](const FakeRequest& r) {
    // The text is one byte over the limit. One path also sets the reply's fourth field, which the
    // others leave false; the refusal has to be the same.
    return FakeReply{200, {}, std::string(10'485'761, 'a'), r.path == "/cgi-bin/draft/get"};
  });
  Program p(api_at(fake.base()));
  for (const char* route : {"draftList", "draftGet"}) {
    SCOPED_TRACE(route);
    expect_error(p.call("wechat_api", json_call(route, Json::object(), "{}")), "network",
                 "微信回应读不出来：回应超过 10MB");
  }
}

TEST(WechatApi, AFailureToConnectNamesNeitherTheQueryNorTheToken) {
  const std::string base = "http://127.0.0.1:" + std::to_string(FakeHttpServer::dead_port());
  Program p(api_at(base));
  // The token is in the query of an address that cannot be reached, so the connection error is the
  // text that might repeat it.
  auto a = p.call("wechat_api", json_call("draftList", Json{{"access_token", "TOKEN-123"}, {"x", "y"}}, "{}"));
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value["kind"], "network");
  const std::string message = a.value["message"];
  EXPECT_EQ(message.rfind("本机没能连上微信：", 0), 0u) << message;
  EXPECT_EQ(message.find("TOKEN-123"), std::string::npos) << message;
  EXPECT_EQ(message.find("access_token"), std::string::npos) << message;
  EXPECT_EQ(message.find('?'), std::string::npos) << message;
}

TEST(WechatApi, TakesPlainHttpOnlyOnLoopback) {
  Program p(api_at("http://api.weixin.qq.com"));
  expect_error(p.call("wechat_api", json_call("token", Json::object(), "{}")), "rejected",
               "微信接口地址只接受 https：http://api.weixin.qq.com");
}

TEST(WechatApi, ErrorTextsLoseEveryQueryAndToken) {
  const std::string address = "https://api.weixin.qq.com/cgi-bin/draft/add?access_token=T0K&x=1";
  EXPECT_EQ(publishing::url_without_query(address), "https://api.weixin.qq.com/cgi-bin/draft/add");
  EXPECT_EQ(publishing::redact_url_query("failed: " + address + " (6)", address),
            "failed: https://api.weixin.qq.com/cgi-bin/draft/add (6)");
  // Here the text itself is searched, both for addresses and for a token standing alone. The token
  // goes together with its name, and the words around it stay.
  EXPECT_EQ(publishing::scrub_error_text("bad 'http://h/p?access_token=T0K&x=1' and access_token=ABC, done", ""),
            "bad 'http://h/p' and , done");
}

TEST(WechatMediaName, KeepsLettersDigitsAndCjkAndReplacesTheRest) {
  // Replacement counts characters, not UTF-8 bytes: three emoji of four bytes each give three
  // underscores. Names are cut to 64 characters, and an empty one becomes image. The last row
  // marks the edges: é is no ASCII letter, and 㐀 (U+3400) lies outside the accepted CJK range
  // while 龥 (U+9FA5) is inside.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"封面 图(1).png", "封面_图_1_.png"},          {"😀😀😀", "___"},           {"", "image"},
      {std::string(100, 'a'), std::string(64, 'a')}, {"a-b_c.D9", "a-b_c.D9"}, {"é㐀龥", "__龥"},
  };
  for (const auto& [name, expected] : rows) EXPECT_EQ(publishing::sanitize_media_file_name(name), expected) << name;
}

TEST(WechatImageHosts, AcceptsOnlyTheImageDomainsAndThePluginPaths) {
  const WechatEndpoints e{"https://api.weixin.qq.com", {"mmbiz.qpic.cn", "mmbiz.qlogo.cn"}, "mp.weixin.qq.com"};
  // A host passes when it equals an allowed domain or ends in a dot followed by it, so
  // sub.mmbiz.qpic.cn is accepted and evilmmbiz.qpic.cn is not. On mp.weixin.qq.com the path
  // decides: mmplugin must be the whole first segment, and dot segments, plain or percent-encoded,
  // must not lead out of it.
  const std::vector<std::pair<std::string, bool>> rows = {
      {"https://mmbiz.qpic.cn/mmbiz_png/a/0?wx_fmt=png", true},
      {"http://mmbiz.qlogo.cn/a.jpg", true},
      {"https://sub.mmbiz.qpic.cn/a", true},
      {"https://MMBIZ.QPIC.CN/a", true},
      {"https://evilmmbiz.qpic.cn/a", false},
      {"https://mmbiz.qpic.cn.evil.test/a", false},
      {"https://mp.weixin.qq.com/cgi-bin/x", false},
      {"https://mp.weixin.qq.com/mmplugin/x/y.png", true},
      {"https://mp.weixin.qq.com/mmplugin", true},
      {"https://mp.weixin.qq.com/mmpluginx/y", false},
      {"https://mp.weixin.qq.com/mmplugin/../cgi-bin/x", false},
      {"https://mp.weixin.qq.com/mmplugin%2F..%2Fcgi-bin/x", false},
      {"https://mp.weixin.qq.com/mmplugin/%2e%2e/cgi-bin/x", false},
      {"https://mp.weixin.qq.com/mmplugin/..%5Ccgi-bin", false},
      {"ftp://mmbiz.qpic.cn/a", false},
      {"file:///etc/passwd", false},
      {"https://mmbiz.qpic.cn@evil.test/a", false},
      {"https://xn--mmbiz-qpic-cn.test/a", false},
  };
  for (const auto& [url, accepted] : rows) {
    SCOPED_TRACE(url);
    auto r = publishing::check_image_address(e, url);
    EXPECT_EQ(r.ok(), accepted);
    if (!r.ok()) {
      EXPECT_EQ(r.error().message, "该地址不在微信图床上，已拒绝：" + publishing::url_without_query(url));
    }
  }
  // Tricks that hide one host behind another: whatever passes is fetched
  // from the host that was checked, because the checked handle is fetched.
  for (const char* url :
       {"https://evil.test\\@mmbiz.qpic.cn/a", "https://mmbiz.qpic.cn\\@evil.test/a",
        "https://evil.test%2f@mmbiz.qpic.cn/a", "https://mmbiz.qpic.cn%2eevil.test/a", "https://ｍｍbiz.qpic.cn/a"}) {
    SCOPED_TRACE(url);
    auto r = publishing::check_image_address(e, url);
    // Readers of addresses disagree on where the host ends in such texts, so refusing and
    // accepting are both allowed here; an accepted handle must name the permitted host.
    if (r.ok()) {
      EXPECT_EQ(r->host(), "mmbiz.qpic.cn");
    }
  }
  auto unreadable = publishing::check_image_address(e, "mmbiz.qpic.cn/a");
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error().message.rfind("图片地址读不出来：", 0), 0u);
  auto with_query = publishing::check_image_address(e, "https://mp.weixin.qq.com/cgi-bin/x?access_token=T");
  ASSERT_FALSE(with_query.ok());
  EXPECT_EQ(with_query.error().message, "该地址不在微信图床上，已拒绝：https://mp.weixin.qq.com/cgi-bin/x");
}

TEST(WechatImageBytes, AnswersImagesAsBytesAndErrorRepliesAsUpstream) {
  const std::string png_bytes("\x89PNG\r\n\x1a\nrest", 12);
  FakeHttpServer fake([&](const FakeRequest& r) {
    if (r.path == "/png") return FakeReply{200, {{"Content-Type", "image/png"}}, png_bytes};
    if (r.path == "/untyped") return FakeReply{200, {}, png_bytes};
    if (r.path == "/json")
      return FakeReply{404, {{"Content-Type", "Application/JSON; charset=utf-8"}}, R"({"errcode":40007})"};
    if (r.path == "/html") return FakeReply{200, {{"Content-Type", "text/html"}}, "<p>no</p>"};
    if (r.path == "/limit") return FakeReply{200, {{"Content-Type", "image/jpeg"}}, std::string(10'485'760, 'j'), true};
    // This reply and the one for /over-stated have the same size and differ in the fourth field;
    // the limit has to hold for both.
    if (r.path == "/over") return FakeReply{200, {{"Content-Type", "image/jpeg"}}, std::string(10'485'761, 'j'), true};
    if (r.path == "/over-stated") return FakeReply{200, {}, std::string(10'485'761, 'j')};
    if (r.path == "/moved") return FakeReply{302, {{"Location", "/png"}}, ""};
    return FakeReply{404, {}, ""};
  });
  WechatEndpoints e{"https://api.weixin.qq.com", {"127.0.0.1"}, "mp.weixin.qq.com"};
  Program p(e);
  auto get = [&](const std::string& path) { return p.call("wechat_image_bytes", Json{{"url", fake.base() + path}}); };

  auto image = get("/png");
  EXPECT_TRUE(image.ok && image.is_bytes);
  EXPECT_EQ(std::string(image.bytes.begin(), image.bytes.end()), png_bytes);
  // A reply without a content type counts as an image, while the text/html one below is an
  // upstream error in spite of its status 200.
  auto untyped = get("/untyped");
  EXPECT_TRUE(untyped.ok && untyped.is_bytes);
  EXPECT_EQ(untyped.bytes.size(), png_bytes.size());
  expect_error(get("/json"), "upstream", R"({"errcode":40007})");
  expect_error(get("/html"), "upstream", "<p>no</p>");
  auto limit = get("/limit");
  EXPECT_TRUE(limit.ok);
  EXPECT_EQ(limit.bytes.size(), 10'485'760u);
  expect_error(get("/over"), "rejected", "媒体字节超过 10MB");
  expect_error(get("/over-stated"), "rejected", "媒体字节超过 10MB");
  expect_error(get("/moved"), "upstream", "图床要求跳转（HTTP 302），未跟随");
  // The first call accounts for one fetch; following the redirect from /moved would make it two.
  size_t png_fetches = 0;
  for (const auto& r : fake.requests()) png_fetches += r.path == "/png" ? 1 : 0;
  EXPECT_EQ(png_fetches, 1u);

  // The host is allowed, so the call gets past the address check and fails at the connection. Its
  // message must not carry the query.
  const std::string dead = "http://127.0.0.1:" + std::to_string(FakeHttpServer::dead_port()) + "/a.png?token=SECRET";
  auto unreachable = p.call("wechat_image_bytes", Json{{"url", dead}});
  EXPECT_EQ(unreachable.value["kind"], "network");
  const std::string message = unreachable.value["message"];
  EXPECT_EQ(message.rfind("本机没能连上图床：", 0), 0u) << message;
  EXPECT_EQ(message.find("SECRET"), std::string::npos) << message;
}

}  // namespace
