/*
 * Pins down how a request path becomes an asset key, a body and a content type, first against a
 * hand-filled table and then against the table compiled into the program. The in-memory source
 * keeps the path rules independent of what a page build contains. The later tests walk the build
 * folder on disk, compare it with the embedded source, and check the page's script hashes and its
 * content security policy tag.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/embedded_assets.h"
#include "host/asset_protocol.h"

namespace {

// A small in-memory table to pin the request rules down.
class MapSource : public host::AssetSource {
 public:
  // std::less<> makes the lookup transparent, so find takes the string_view key without building a
  // std::string.
  std::map<std::string, std::string, std::less<>> files;
  std::optional<std::vector<uint8_t>> get(std::string_view key) const override {
    auto it = files.find(key);
    if (it == files.end()) return std::nullopt;
    return std::vector<uint8_t>(it->second.begin(), it->second.end());
  }
  std::vector<std::string> keys() const override { return {}; }
  std::vector<std::string> script_hashes(std::string_view) const override { return {}; }
};

TEST(AssetProtocol, RequestPathsResolveToKeys) {
  MapSource src;
  src.files = {{"/index.html", "<html>"},
               {"/assets/index-1a2b3c4d.js", "js"},
               {"/guide.html", "guide"},
               {"/docs/index.html", "docs"},
               {"/assets/a b.css", "css"}};
  struct Case {
    std::string path, key, mime;
  };
  // "/settings" is no key, and neither is "/settings.html" or "/settings/index.html", so it ends
  // at the document. "/guide" stops earlier because "/guide.html" exists.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/assets/index-1a2b3c4d.js", "/assets/index-1a2b3c4d.js", "text/javascript"},
      {"/settings", "/index.html", "text/html"},                  // a route of the page
      {"/guide", "/guide.html", "text/html"},                     // "<path>.html"
      {"/docs/", "/docs/index.html", "text/html"},                // "<path>/index.html"
      {"/assets/a%20b.css", "/assets/a b.css", "text/css"},       // percent-decoded
      {"/ASSETS/index-1a2b3c4d.js", "/index.html", "text/html"},  // keys are case-sensitive
  };
  for (const auto& c : cases) {
    auto r = host::serve_asset(src, c.path);
    // Asserted, not just expected, because the next lines read through r.
    ASSERT_TRUE(r.ok()) << c.path;
    EXPECT_EQ(r->key, c.key) << c.path;
    EXPECT_EQ(r->mime, c.mime) << c.path;
  }
}

TEST(AssetProtocol, MissingIndexFailsWithThePath) {
  MapSource src;
  // The table is empty, so the fallback to the document finds nothing either. The error names the
  // path without its leading slash.
  auto r = host::serve_asset(src, "/nothing/here");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "asset not found: nothing/here");
}

TEST(AssetProtocol, MimeTypesByExtension) {
  EXPECT_EQ(host::mime_for_key("/a.woff2"), "font/woff2");
  EXPECT_EQ(host::mime_for_key("/a.woff"), "font/woff");
  EXPECT_EQ(host::mime_for_key("/icons.svg"), "image/svg+xml");
  // The dot belongs to the folder, so the last segment has no extension and gets the generic type.
  EXPECT_EQ(host::mime_for_key("/dir.v2/file"), "application/octet-stream");
}

TEST(AssetProtocol, MalformedEscapesStayAsWritten) {
  EXPECT_EQ(host::percent_decode("a%2"), "a%2");
  // A bad escape does not stop the decoding: "%zz" stays, and "%41" after it still becomes "A".
  EXPECT_EQ(host::percent_decode("%zz%41"), "%zzA");
  EXPECT_EQ(host::percent_decode("%E4%B8%AD"), "\xE4\xB8\xAD");
}

// Every file the page build wrote comes back byte for byte from the table
// compiled into the program, with its content type.
TEST(EmbeddedAssets, EveryBuiltFileIsServedByteIdentical) {
  namespace fs = std::filesystem;
  EmbeddedAssetSource src(embedded_assets());
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(RAVLO_DIST_DIR)) {
    if (!entry.is_regular_file()) continue;
    // The key is the path below the build folder with forward slashes, so assets/x.js in that
    // folder becomes "/assets/x.js".
    std::string key = "/" + fs::relative(entry.path(), RAVLO_DIST_DIR).generic_string();
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto got = host::serve_asset(src, key);
    ASSERT_TRUE(got.ok()) << key;
    // A path without an entry can be answered with the document, so success alone would not prove
    // that this file was found.
    EXPECT_EQ(got->key, key);
    EXPECT_EQ(got->body, want) << key;
    EXPECT_EQ(got->mime, host::mime_for_key(key));
    ++files;
  }
  // Each file was looked up under its own key, so equal counts mean the table holds no key beyond
  // the files on disk.
  EXPECT_EQ(files, src.keys().size());
  EXPECT_TRUE(src.get("/index.html").has_value());
  EXPECT_FALSE(src.get("/INDEX.HTML").has_value());
  // The page's two images beside the document, each served as itself rather
  // than falling back to the document.
  for (const char* key : {"/favicon.svg", "/icons.svg"}) {
    SCOPED_TRACE(key);
    auto got = host::serve_asset(src, key);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->key, key);
    EXPECT_EQ(got->mime, "image/svg+xml");
  }
}

TEST(EmbeddedAssets, ScriptHashesAreSortedSha256Sources) {
  EmbeddedAssetSource src(embedded_assets());
  auto hashes = src.script_hashes("/index.html");
  ASSERT_FALSE(hashes.empty());
  EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
  for (const auto& h : hashes) {
    EXPECT_EQ(h.rfind("'sha256-", 0), 0u);
    // 8 characters for the opening quote and "sha256-", 44 for the padded base64 of a 32-byte
    // digest, 1 for the closing quote.
    EXPECT_EQ(h.size(), 8 + 44 + 1);
  }
}

TEST(EmbeddedAssets, PageCarriesItsContentSecurityPolicyFirst) {
  EmbeddedAssetSource src(embedded_assets());
  auto bytes = src.get("/index.html");
  ASSERT_TRUE(bytes);
  std::string html(bytes->begin(), bytes->end());
  auto head = html.find("<head>");
  // Without a "<head>", head is npos, the search from there gives npos too, and the assertion
  // below stops the test.
  auto meta = html.find("<meta", head);
  ASSERT_NE(meta, std::string::npos);
  // The attribute must start right after the first space of the first meta tag, so nothing can
  // stand before it in that tag.
  EXPECT_EQ(html.find("http-equiv=\"Content-Security-Policy\"", meta), html.find(' ', meta) + 1);
  EXPECT_NE(html.find("script-src 'self';"), std::string::npos);
  EXPECT_NE(html.find("object-src 'none'; frame-src 'none'; base-uri 'none'"), std::string::npos);
}

}  // namespace
