/*
 * Holds the fixed values the program is set up with and gathers them into a host::Context.
 * build_generated_context takes in the window options, updater section, asset table, icon, package
 * data and permission check; wechat_endpoints and update_platform stand apart from it and put
 * nothing in the context. The preprocessor picks the processor word, so an unlisted processor
 * stops the build.
 */
#include "app/app_config.h"

#include "access/permissions.h"
#include "app/embedded_assets.h"
#include "app/window_icon.h"
#include "shell/window_router.h"

namespace {

// Minisign public key (base64 of the key file) that update packages must be
// signed with. A public key is no secret; the signing key is kept elsewhere.
constexpr const char* kUpdaterPubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQzdBRkU3NDc4MDgyMjBDRQpSV1RIcitkSGdJSWd6aGJQZDZUM0k3cnlaMVZMRU"
    "RHTXJZY2RRS3NaR2FhNVFOam1sTUs4cWplTwo=";
// The words in double braces stay literal here; update_platform supplies their values, which for
// an x86-64 build give linux-x86_64/latest.json.
constexpr const char* kUpdateEndpoint = "https://updates.ravlo.app/updates/ravlo-md/{{target}}-{{arch}}/latest.json";

constexpr const char* kWechatApiBase = "https://api.weixin.qq.com";
constexpr const char* kWechatImageDomains[] = {"mmbiz.qpic.cn", "mmbiz.qlogo.cn"};
constexpr const char* kWechatPlatformDomain = "mp.weixin.qq.com";
// The platform words are those of the target this program is compiled for.
constexpr const char* kUpdateTarget = "linux";
#if defined(__x86_64__)
constexpr const char* kUpdateArch = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kUpdateArch = "aarch64";
#elif defined(__i386__)
constexpr const char* kUpdateArch = "i686";
#else
#error "no update channel for this processor"
#endif

}  // namespace

publishing::WechatEndpoints wechat_endpoints(const std::optional<std::string>& automation_api_base) {
  publishing::WechatEndpoints e;
  e.api_base = kWechatApiBase;
  for (const char* d : kWechatImageDomains) e.image_domains.emplace_back(d);
  e.platform_domain = kWechatPlatformDomain;
  if (automation_api_base) {
    auto url = publishing::ParsedUrl::parse(*automation_api_base);
    if (url && (url->scheme() == "http" || url->scheme() == "https") && publishing::is_loopback_host(url->host()) &&
        (url->path().empty() || url->path() == "/"))
      e.api_base = url->scheme() + "://" + url->host() + (url->port().empty() ? "" : ":" + url->port());
  }
  return e;
}

host::WindowOptions main_window_options() { return editor_window_options("main"); }

Json updater_config() {
  Json u = Json::object();
  u["endpoints"] = Json::array({kUpdateEndpoint});
  u["pubkey"] = kUpdaterPubkey;
  u["windows"] = Json{{"installMode", "passive"}};
  return u;
}

UpdatePlatform update_platform() { return UpdatePlatform{kUpdateTarget, kUpdateArch}; }

BuildInputs build_inputs() {
  return BuildInputs{
      "http://localhost:1421/",
      "../dist-desktop",
      {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"}};
}

host::PackageInfo package_info() {
  host::PackageInfo p;
  p.name = kProductName;
  // Keep these numbers equal to kVersion in the header, which holds the same version as text.
  p.version = {1, 0, 5, "", ""};
  p.authors = "you";
  p.description = "ravloMD: a Markdown editor, the desktop edition";
  p.crate_name = "ravlo-md";
  return p;
}

Result<host::Context> build_generated_context(EmbeddedAssets assets) {
  host::Context ctx;
  ctx.product_name = kProductName;
  ctx.identifier = kIdentifier;
  ctx.windows.push_back(main_window_options());
  (void)build_inputs();
  ctx.plugin_config = Json::object();
  ctx.plugin_config["updater"] = updater_config();
  // Copies the table's pointers, not the data behind them, so the blob and entries must outlive
  // the context.
  ctx.assets = std::make_shared<EmbeddedAssetSource>(assets);
  ctx.default_window_icon = load_default_window_icon();
  ctx.package = package_info();
  ctx.permissions = permissions::make_permission_check();
  return ctx;
}
