/*
 * Checks the command by which a page announces a change of shared state, and the native call that
 * announces a workspace change. The fixture starts a fake application with three windows; its
 * tests send an announcement and compare the labels found in the log of emitted events. Kinds are
 * matched exactly, and a refused call must leave that log empty.
 */
#include <gtest/gtest.h>

#include "documents/state_broadcast.h"
#include "host/fake/fake_app.h"

namespace {

// An application with two editor windows and a hidden paper window, whose
// only command is the broadcast.
struct StateBroadcast : ::testing::Test {
  void SetUp() override {
    host::Builder b;
    b.invoke_handler([](host::App& app, host::Invocation& inv) {
      // Any other command name is turned down with false; the known one is answered before the
      // handler returns.
      if (inv.command != "notify_state_changed") return false;
      bridge::respond(inv, cmd_notify_state_changed(app, inv));
      return true;
    });
    host::Context ctx;
    for (const char* label : {"main", "w-1", "pdf-export-1"}) {
      host::WindowOptions w;
      w.label = label;
      w.visible = std::string(label) != "pdf-export-1";
      ctx.windows.push_back(w);
    }
    app = std::make_unique<host::fake::FakeApp>(std::move(b), ctx);
    ASSERT_TRUE(app->start().ok());
    // Drops whatever start emitted, so the tests count only what the broadcast sends.
    app->clear_emitted();
  }

  // Gives one label per matching event, in the order of emission. The payload must equal the
  // object with this single key, so an event with an extra field is not counted.
  std::vector<std::string> receivers(const std::string& kind) const {
    std::vector<std::string> labels;
    for (const auto& e : app->emitted()) {
      if (e.event == "state-changed" && e.payload == Json{{"kind", kind}}) labels.push_back(e.label);
    }
    return labels;
  }

  std::unique_ptr<host::fake::FakeApp> app;
};

TEST_F(StateBroadcast, PageKindsReachEveryWindowTheCallerIncluded) {
  for (const char* kind : {"preferences", "theme", "custom-theme", "update"}) {
    auto answer = app->call("w-1", "notify_state_changed", Json{{"kind", kind}});
    ASSERT_TRUE(answer && answer->ok) << kind;
    EXPECT_TRUE(answer->value.is_null());
    std::vector<std::string> want = {"main", "w-1", "pdf-export-1"};
    EXPECT_EQ(receivers(kind), want) << kind;
  }
  // Four kinds times three windows make twelve events, so nothing was sent beside the expected
  // ones.
  EXPECT_EQ(app->emitted().size(), 12u);
}

TEST_F(StateBroadcast, KindsThePageMayNotAnnounceAreRefusedAndSendNothing) {
  for (const char* kind : {"Theme", "theme ", "", "workspace-config", "preferences\n"}) {
    auto answer = app->call("main", "notify_state_changed", Json{{"kind", kind}});
    ASSERT_TRUE(answer && !answer->ok) << kind;
    // The refused kind is echoed unchanged at the end, including the newline of the last case.
    EXPECT_EQ(answer->value, std::string("[unsupportedKind]不支持的状态变更类型：") + kind);
  }
  EXPECT_TRUE(app->emitted().empty());
}

TEST_F(StateBroadcast, AMissingOrIllTypedKindIsAnArgumentError) {
  auto missing = app->call("main", "notify_state_changed", Json::object());
  ASSERT_TRUE(missing && !missing->ok);
  EXPECT_EQ(
      missing->value,
      "invalid args `kind` for command `notify_state_changed`: command notify_state_changed missing required key kind");
  auto number = app->call("main", "notify_state_changed", Json{{"kind", 5}});
  ASSERT_TRUE(number && !number->ok);
  EXPECT_EQ(number->value,
            "invalid args `kind` for command `notify_state_changed`: invalid type: integer `5`, expected a string");
  EXPECT_TRUE(app->emitted().empty());
}

TEST_F(StateBroadcast, TheWorkspaceKindStillReachesEveryWindowFromTheNativeSide) {
  // A page is refused this kind above, yet native code can announce it.
  announce_workspace_config_changed(*app);
  std::vector<std::string> want = {"main", "w-1", "pdf-export-1"};
  EXPECT_EQ(receivers("workspace-config"), want);
}

TEST(StateBroadcastKinds, OnlyTheFourPageKindsMatchExactly) {
  struct Case {
    const char* kind;
    bool accepted;
  } cases[] = {{"preferences", true},       {"theme", true},  {"custom-theme", true},  {"update", true},
               {"workspace-config", false}, {"THEME", false}, {"custom_theme", false}, {" update", false}};
  for (const auto& c : cases) EXPECT_EQ(is_page_state_kind(c.kind), c.accepted) << c.kind;
}

}  // namespace
