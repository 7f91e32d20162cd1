/*
 * Checks how dropped files become paths for the page that asks for them. The first tests take the
 * pieces alone: parsing a request message, turning a URI into a path, and the record that holds a
 * drop until it is taken. The plugin tests then join them: drop_files() simulates a drop in a fake
 * window, post_page_message() sends a request, and answers() collects the probe events. A request
 * has to follow the drop in the same window.
 */
#include <gtest/gtest.h>

#include "fake_windows.h"
#include "plugins/drop_path_probe_plugin.h"
#include "shell/drop_path_probe.h"

namespace {

using host::fake::FakeApp;

const std::string kPrefix(kDropPathRequestPrefix);

TEST(DropPathRequest, TheIdIsDecimalAfterTheWholePrefix) {
  struct Case {
    std::string message;
    std::optional<uint64_t> id;
  };
  // One plus sign is allowed before the digits, and nothing else. 18446744073709551615 is the
  // largest 64-bit value; one more is refused rather than wrapped.
  const std::vector<Case> cases = {
      {kPrefix + "+7", 7},
      {kPrefix + "7", 7},
      {kPrefix + "18446744073709551615", UINT64_MAX},
      {kPrefix, std::nullopt},
      {kPrefix + "+", std::nullopt},
      {kPrefix + "-5", std::nullopt},
      {kPrefix + "12a", std::nullopt},
      {kPrefix + "++7", std::nullopt},
      {kPrefix + " 7", std::nullopt},
      {kPrefix + "18446744073709551616", std::nullopt},
      {kPrefix + "123456789012345678901", std::nullopt},
      // The prefix is the whole literal, colon included.
      {kPrefix.substr(0, 24) + "7", std::nullopt},
      {"__RAVLOMD_DROP_PATH_REQ__7", std::nullopt},
      {"x" + kPrefix + "7", std::nullopt},
  };
  // Guards the shortened case above: cutting 26 characters to 24 really does leave an incomplete
  // prefix.
  EXPECT_EQ(kPrefix.size(), 26u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(parse_drop_path_request(c.message), c.id);
  }
}

TEST(DroppedUri, OnlyLocalFileUrisGiveAPath) {
  struct Case {
    std::string uri;
    std::string path;
  };
  // The host may be empty or localhost. Escapes are decoded, so %20 becomes a space and %23 a #,
  // but a result with a NUL, a newline or invalid UTF-8 gives an empty path.
  const std::vector<Case> cases = {
      {"file:///home/me/a.png", "/home/me/a.png"},
      {"file:///home/me/two%20words%23.md", "/home/me/two words#.md"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file:///home/me/%E4%B8%AD.md", "/home/me/中.md"},
      {"file://server/share/a.png", ""},
      {"http://example.com/a.png", ""},
      {"trash:///a.png", ""},
      {"file:relative.md", ""},
      {"file:///tmp/a%00b", ""},
      {"file:///tmp/a%0Ab", ""},
      {"file:///tmp/%FF", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(dropped_uri_path(c.uri), c.path);
  }
}

TEST(DropRecord, ARequestTakesTheLatestFreshDropOnce) {
  using namespace std::chrono_literals;
  // Times are passed in, so freshness is tested without sleeping.
  const auto t0 = DropRecord::Clock::time_point{} + 1h;
  DropRecord record;
  EXPECT_FALSE(record.take(t0));

  // The URIs arrive while dragging, under a drag number; on_drop() with that number is what makes
  // them available.
  record.on_drag_uris(1, {"file:///a"});
  // Hovering is no drop.
  EXPECT_FALSE(record.take(t0));
  record.on_drop(1, t0);
  EXPECT_EQ(record.take(t0 + 1s), std::vector<std::string>{"file:///a"});
  // The first take consumed the drop, so it is gone although still fresh.
  EXPECT_FALSE(record.take(t0 + 1s));

  record.on_drag_uris(2, {"file:///b"});
  record.on_drop(2, t0);
  EXPECT_FALSE(record.take(t0 + DropRecord::kDropFreshness + 1s));

  // A drop of a drag that brought no files leaves nothing of an earlier one.
  record.on_drag_uris(3, {"file:///c"});
  record.on_drop(3, t0);
  // Drag 4 never announced URIs, so its drop also discards those of drag 3.
  record.on_drop(4, t0);
  EXPECT_FALSE(record.take(t0));
}

class DropPathProbePlugin : public ::testing::Test {
 protected:
  // Two windows are needed to show that drops and answers stay with their own window.
  void SetUp() override {
    host::Builder b;
    b.plugin(plugins::make_drop_path_probe_plugin());
    app_ = make_app_with_windows(std::move(b), {"main", "w-1"});
  }
  host::fake::FakeWindow& window(const std::string& label) { return *app_->fake_window(label); }
  // Pumps the app before looking, so that queued work has run, then keeps only the probe's events.
  std::vector<host::fake::EmittedEvent> answers() {
    app_->pump();
    std::vector<host::fake::EmittedEvent> out;
    for (auto& e : app_->emitted())
      if (e.event == "ravlomd://drop-path-probe") out.push_back(e);
    return out;
  }
  std::unique_ptr<FakeApp> app_;
};

TEST_F(DropPathProbePlugin, ThreeDroppedFilesOneUnreadableGiveThreeEntriesToThePostingWindow) {
  // The sftp file keeps its place as an empty string, so entries still line up with the dropped
  // files by position.
  ASSERT_TRUE(window("w-1").drop_files({"file:///home/me/a.md", "sftp://host/b.png", "file:///home/me/c%20d.png"}));
  ASSERT_TRUE(window("w-1").post_page_message(kPrefix + "+7"));
  auto got = answers();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].label, "w-1");
  EXPECT_EQ(got[0].payload, (Json{{"id", 7}, {"paths", {"/home/me/a.md", "", "/home/me/c d.png"}}}));
}

TEST_F(DropPathProbePlugin, RequestsWithoutAMatchingDropOrAValidIdAreNotAnswered) {
  // Another window's drop is not this window's.
  ASSERT_TRUE(window("main").drop_files({"file:///a.md"}));
  ASSERT_TRUE(window("w-1").post_page_message(kPrefix + "1"));
  // A malformed id leaves the drop for the request that follows.
  ASSERT_TRUE(window("main").post_page_message(kPrefix + "12a"));
  ASSERT_TRUE(window("main").post_page_message("something else"));
  EXPECT_TRUE(answers().empty());
  ASSERT_TRUE(window("main").post_page_message(kPrefix + "2"));
  // Request 2 used up the drop, so request 3 gets nothing and a single answer remains.
  ASSERT_TRUE(window("main").post_page_message(kPrefix + "3"));
  auto got = answers();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].label, "main");
  EXPECT_EQ(got[0].payload["id"], 2);
}

TEST(DropPathProbeAttach, AWebViewWithoutDropsIsLeftWithoutAProbe) {
  FakeApp app{host::Builder{}};
  host::WindowOptions o;
  o.label = "main";
  // The window is built by hand because drops_unavailable has to be set before the probe is
  // attached.
  host::fake::FakeWindow window(app, o);
  window.drops_unavailable = true;
  attach_drop_path_probe(app, window);
  EXPECT_FALSE(window.drop_files({"file:///a"}));
}

}  // namespace
