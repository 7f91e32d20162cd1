// The AI services the page may connect to: which origins are accepted, how
// they reach the served page's policy, and that they outlive the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/catalogue.h"
#include "app/embedded_assets.h"
#include "app/page_policy.h"
#include "host/fake/fake_app.h"

namespace {

namespace fs = std::filesystem;

// The canonical form has scheme and host in lower case and drops the scheme's default port: 443
// goes for https and 80 for http, while 11434 stays.
TEST(ConnectOrigins, OnlyHttpAndHttpsOriginsAreAcceptedInTheirCanonicalForm) {
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"http://127.0.0.1:11434", "http://127.0.0.1:11434"},
      {"HTTPS://API.Example.COM", "https://api.example.com"},
      {"https://llm.example.com:443", "https://llm.example.com"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://localhost:80", "http://localhost"},
  };
  for (const auto& [in, out] : accepted) {
    auto got = canonical_origin(in);
    ASSERT_TRUE(got) << in;
    EXPECT_EQ(*got, out);
  }
  for (const char* refused :
       {"*", "https:", "https://", "ftp://x.example", "https://x.example/v1", "https://a@b.example",
        "https://x.example:0", "https://x.example:70000", "https://*.example.com", "https://x.example; script-src *",
        "http://x.example\" onload=\"", "https://-x.example"}) {
    // The list covers wildcards, a path, user information, ports outside 1 to 65535 and malformed
    // hosts. A semicolon or a quote matters most, because the origin is pasted into the policy
    // text, where it would end the directive or the attribute.
    EXPECT_FALSE(canonical_origin(refused)) << refused;
  }
}

// New origins go in just before the semicolon that closes connect-src. The page body holds the
// same word followed by a semicolon, and that text must stay as it is.
TEST(ConnectOrigins, StoredOriginsJoinTheConnectDirectiveOfTheServedPage) {
  const std::string page =
      "<head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; connect-src 'self' "
      "https://api.openai.com; worker-src 'self'\" /></head><p>connect-src x;</p>";
  EXPECT_EQ(admit_connect_origins(page, {"http://127.0.0.1:9000", "https://llm.example.com"}),
            "<head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; connect-src 'self' "
            "https://api.openai.com http://127.0.0.1:9000 https://llm.example.com; worker-src 'self'\" /></head>"
            "<p>connect-src x;</p>");
  EXPECT_EQ(admit_connect_origins(page, {}), page);

  // The real page: its own policy lists no wildcard for connections.
  EmbeddedAssetSource embedded(embedded_assets());
  auto html = embedded.get("/index.html");
  ASSERT_TRUE(html);
  std::string text(html->begin(), html->end());
  auto directive =
      text.substr(text.find("connect-src"), text.find(';', text.find("connect-src")) - text.find("connect-src"));
  for (const char* wide : {" https:", " http:", " ws:", " wss:", " *"}) {
    EXPECT_EQ((directive + " ").find(std::string(wide) + " "), std::string::npos) << directive;
  }
}

TEST(ConnectOrigins, TheCommandStoresTheListForThePagesLoadedLater) {
  // The process id keeps test runs that go on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("ravlo-origins-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // One shared object serves as app state and feeds the asset source below, so what the command
  // stores shows up in pages served afterwards.
  auto origins = std::make_shared<ConnectOrigins>();
  host::Builder b;
  ASSERT_TRUE(b.manage(origins).ok());
  b.invoke_handler(bridge::invoke_dispatcher);
  host::Context ctx;
  ctx.windows.push_back(host::WindowOptions{});
  host::fake::FakeApp app(std::move(b), ctx);
  app.set_app_data_dir(dir.string());
  ASSERT_TRUE(app.start().ok());

  // One bad entry refuses the whole list: the valid first origin reaches neither memory nor the
  // file.
  auto refused = app.call("main", "set_connect_origins", Json{{"origins", {"http://127.0.0.1:9000", "https:"}}});
  ASSERT_TRUE(refused && !refused->ok);
  EXPECT_TRUE(origins->current().empty());
  EXPECT_FALSE(fs::exists(dir / kConnectOriginsFile));

  auto set = app.call("main", "set_connect_origins",
                      Json{{"origins", {"http://127.0.0.1:9000", "HTTP://127.0.0.1:9000", "https://llm.example.com"}}});
  ASSERT_TRUE(set && set->ok) << set->value.dump();
  // The second entry differs from the first only in the case of its scheme, so three entries
  // become two, in the order given.
  std::vector<std::string> want = {"http://127.0.0.1:9000", "https://llm.example.com"};
  EXPECT_EQ(origins->current(), want);

  PolicyAssetSource served(std::make_shared<EmbeddedAssetSource>(embedded_assets()), origins);
  auto page = served.get("/index.html");
  ASSERT_TRUE(page);
  std::string text(page->begin(), page->end());
  auto directive =
      text.substr(text.find("connect-src"), text.find(';', text.find("connect-src")) - text.find("connect-src"));
  EXPECT_NE(directive.find(" http://127.0.0.1:9000 https://llm.example.com"), std::string::npos) << directive;

  // A later start reads them back; an unreadable file leaves none.
  ConnectOrigins next;
  // A fresh object has only the file to go by, so this proves that the list was written to disk.
  next.load(dir.string());
  EXPECT_EQ(next.current(), want);
  // The temporary stream closes at the end of this statement, so the text is on file before
  // load(). Since next already holds two origins, the empty result shows that a failed load clears
  // the old list.
  std::ofstream(dir / kConnectOriginsFile) << "{not json";
  next.load(dir.string());
  EXPECT_TRUE(next.current().empty());
  fs::remove_all(dir);
}

}  // namespace
