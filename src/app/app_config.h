#pragma once
// The configuration the program is built with. Nothing of it is read from a
// file or changes at run time.
#include <optional>
#include <string>
#include <vector>

#include "app/asset_table.h"
#include "host/host.h"
#include "publishing/wechat.h"
#include "shell/update_telemetry.h"

inline constexpr const char* kProductName = "ravloMD";
inline constexpr const char* kVersion = "1.0.5";
inline constexpr const char* kIdentifier = "com.ravlo.md";

// Build inputs kept for reference; they do nothing at run time.
struct BuildInputs {
  std::string dev_url;  // the development server the page can be served from
  std::string frontend_dist;
  std::vector<std::string> icons;
};

// The main window's options: an editor window labelled "main".
host::WindowOptions main_window_options();
// The updater's section of the plugin configuration.
Json updater_config();
// The platform words this build fills into the update endpoint.
UpdatePlatform update_platform();
BuildInputs build_inputs();
// Where the WeChat proxy sends its requests: the API base and the image
// hosts. A program started for automation (a WebDriver session, which drives
// the page anyway) may be pointed at a loopback fake of the API instead; any
// other override is ignored.
publishing::WechatEndpoints wechat_endpoints(const std::optional<std::string>& automation_api_base = std::nullopt);
host::PackageInfo package_info();

// Builds the whole application context from the embedded asset table.
// Runs once, on the context-builder thread.
Result<host::Context> build_generated_context(EmbeddedAssets assets);
