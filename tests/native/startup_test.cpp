#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_config.h"
#include "app/boot_timing.h"
#include "app/renderer_choice.h"
#include "app/start_file.h"
#include "app/startup_context.h"
#include "app/window_icon.h"
#include "base/json.h"

namespace {

TEST(Startup, DiagnosticSwitchIsOnOnlyForExactlyOne) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {{"1", true},     {"1 ", false}, {"01", false},    {"true", false},
                        {"TRUE", false}, {"", false},   {nullptr, false}, {" 1", false}};
  for (const auto& c : cases) EXPECT_EQ(DiagMode::parse(c.value), c.on) << (c.value ? c.value : "(unset)");
}

// The CPU renderer is chosen only with no usable render node, and a value
// the user set is left as it is.
TEST(Startup, CpuRenderingIsPreferredOnlyWithoutAGpuAndNeverOverridesTheUser) {
  namespace fs = std::filesystem;
  const fs::path dri = fs::temp_directory_path() / ("ravlo-dri-" + std::to_string(::getpid()));
  fs::remove_all(dri);
  fs::create_directories(dri);
  constexpr const char* kVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
  ::unsetenv(kVariable);

  // A card node alone is not a render node; no folder at all is no GPU either.
  ::close(::open((dri / "card0").c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_FALSE(has_gpu_render_node(dri.string()));
  EXPECT_FALSE(has_gpu_render_node((dri / "missing").string()));
  EXPECT_TRUE(prefer_cpu_rendering_without_gpu((dri / "missing").string()));
  ASSERT_NE(std::getenv(kVariable), nullptr);
  EXPECT_STREQ(std::getenv(kVariable), "1");

  // The user's own value, even an empty one, stays.
  ::setenv(kVariable, "", 1);
  EXPECT_FALSE(prefer_cpu_rendering_without_gpu(dri.string()));
  EXPECT_STREQ(std::getenv(kVariable), "");
  ::unsetenv(kVariable);

  // A render node this process may open is a GPU; one it may not open is not.
  const fs::path node = dri / "renderD128";
  ::close(::open(node.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_TRUE(has_gpu_render_node(dri.string()));
  EXPECT_FALSE(prefer_cpu_rendering_without_gpu(dri.string()));
  EXPECT_EQ(std::getenv(kVariable), nullptr);
  if (::geteuid() != 0) {
    ::chmod(node.c_str(), 0);
    EXPECT_FALSE(has_gpu_render_node(dri.string()));
  }
  fs::remove_all(dri);
}

TEST(Startup, ContextIsBuiltOnItsOwnThread) {
  auto built = build_context_on_thread(embedded_assets());
  ASSERT_TRUE(built.ok());
  ASSERT_TRUE(built.value().ok());
  const host::Context& ctx = built.value().value();
  EXPECT_EQ(ctx.product_name, "ravloMD");
  EXPECT_EQ(ctx.identifier, "com.ravlo.md");
  ASSERT_EQ(ctx.windows.size(), 1u);
  const auto& w = ctx.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "ravloMD");
  EXPECT_EQ(w.width, 1200);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 800);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_FALSE(w.drag_drop_enabled);
  EXPECT_EQ(ctx.package.version.text(), "1.0.5");
  EXPECT_EQ(ctx.package.name, "ravloMD");
  EXPECT_EQ(ctx.package.description.size(), 47u);
  const Json& updater = ctx.plugin_config.at("updater");
  EXPECT_EQ(updater.at("endpoints").size(), 1u);
  EXPECT_NE(updater["endpoints"][0].get<std::string>().find("/updates/ravlo-md/{{target}}-{{arch}}/latest.json"),
            std::string::npos);
  EXPECT_EQ(updater["endpoints"][0].get<std::string>().rfind("https://", 0), 0u);
  EXPECT_EQ(updater.at("pubkey").get<std::string>().size(), 152u);
  EXPECT_EQ(updater.at("windows").at("installMode"), "passive");
  ASSERT_TRUE(ctx.default_window_icon);
  EXPECT_EQ(ctx.default_window_icon->width, 32u);
  EXPECT_EQ(ctx.default_window_icon->rgba.size(), 4096u);
}

TEST(WindowIcon, PixelsBecomeRgbaAndKeepTheirAlpha) {
  // Two pixels, blue-green-red-alpha; one carries alpha, so no mask is read.
  std::vector<uint8_t> px = {1, 2, 3, 0, 10, 20, 30, 128};
  std::vector<uint8_t> mask = {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0};
  icon_pixels_to_rgba(px, mask);
  EXPECT_EQ(px, (std::vector<uint8_t>{3, 2, 1, 0, 30, 20, 10, 128}));
}

TEST(WindowIcon, AllZeroAlphaTakesTransparencyFromTheMask) {
  std::vector<uint8_t> px = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  // Mask shorter than the image: only as many pixels as both hold change.
  std::vector<uint8_t> mask = {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
  icon_pixels_to_rgba(px, mask);
  EXPECT_EQ(px, (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 0}));
}

TEST(WindowIcon, SystemIconSizeBelowOneCountsAs32) {
  EXPECT_EQ(system_icon_size(0), 32u);
  EXPECT_EQ(system_icon_size(-3), 32u);
  EXPECT_EQ(system_icon_size(48), 48u);
}

TEST(WindowIcon, BestImageOfTheGroupIsChosenAndScaled) {
  auto exact = load_default_window_icon();
  ASSERT_TRUE(exact);
  // The tile is opaque in the middle and transparent in the corner.
  EXPECT_EQ(exact->rgba[(16 * 32 + 16) * 4 + 3], 255);
  EXPECT_EQ(exact->rgba[3], 0);
  std::vector<uint8_t> garbage = {0, 0, 1, 0, 1, 0};
  EXPECT_FALSE(decode_ico(garbage, 32));
}

// The page's start file: the whole text as the page's global, read back by
// a JSON reader as the page's engine reads it; nothing for a file the page
// must read itself (missing, over the limit, not UTF-8).
TEST(Startup, StartFileScriptCarriesTheWholeTextOrNothing) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ravlo-start-file-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream((dir / name).string(), std::ios::binary) << bytes;
    return (dir / name).string();
  };
  const std::string prefix = std::string("window.") + kStartFileGlobal + " = ";
  struct Case {
    const char* name;
    std::string bytes;
    bool handed;
  };
  const Case cases[] = {
      {"quotes.md", "# T\"it\"\n\n</script>\\ \xe2\x80\xa8 \xe4\xbd\xa0\n", true},
      {"empty.md", "", true},
      {"at-limit.md", std::string(64, 'a'), true},
      {"over-limit.md", std::string(65, 'a'), false},
      {"latin1.md", "caf\xe9\n", false},
  };
  for (const auto& c : cases) {
    const std::string path = write(c.name, c.bytes);
    const auto script = start_file_script(path, 64);
    ASSERT_EQ(script.has_value(), c.handed) << c.name;
    if (!script) continue;
    ASSERT_EQ(script->rfind(prefix, 0), 0u) << *script;
    ASSERT_EQ(script->back(), ';');
    const Json file = Json::parse(script->substr(prefix.size(), script->size() - prefix.size() - 1));
    EXPECT_EQ(file["path"], path);
    EXPECT_EQ(file["text"], c.bytes) << c.name;
  }
  EXPECT_FALSE(start_file_script((dir / "missing.md").string(), 64));
  EXPECT_FALSE(start_file_script(dir.string(), 64)) << "a folder is no file";
  fs::remove_all(dir);
}

}  // namespace
