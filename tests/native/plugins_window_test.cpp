// The plugins a page uses on its own window and for its small services:
// window, dialog messages, notifications, events, app identity and paths.
#include <gtest/gtest.h>

#include "host/fake/fake_app.h"
#include "plugins/app_plugin.h"
#include "plugins/dialog_plugin.h"
#include "plugins/event_plugin.h"
#include "plugins/notification_plugin.h"
#include "plugins/path_plugin.h"
#include "plugins/window_plugin.h"

namespace {

using host::fake::FakeApp;

// Admits each call, so an error answer in these tests comes from a plugin or from the dispatch,
// not from missing permission.
class AdmitAll : public host::PermissionCheck {
 public:
  bool allowed(const std::string&, const std::string&, const std::string&, const std::string&) const override {
    return true;
  }
};

// Starts a new app for each test, with six plugins and two windows. The first window keeps the
// default label, which the tests address as `main`; the second is `w-1`.
class PagePluginsTest : public ::testing::Test {
 protected:
  PagePluginsTest() {
    host::Builder b;
    b.plugin(plugins::make_app_plugin());
    b.plugin(plugins::make_event_plugin());
    b.plugin(plugins::make_window_plugin());
    b.plugin(plugins::make_path_plugin());
    b.plugin(plugins::make_dialog_plugin());
    b.plugin(plugins::make_notification_plugin());
    host::Context ctx;
    ctx.permissions = std::make_shared<AdmitAll>();
    ctx.identifier = "com.ravlo.md";
    ctx.product_name = "ravloMD";
    ctx.package.name = "ravloMD";
    ctx.package.version = {1, 0, 5, "", ""};
    host::WindowOptions main_window, second;
    main_window.title = "ravloMD";
    second.label = "w-1";
    ctx.windows = {main_window, second};
    app_ = std::make_unique<FakeApp>(std::move(b), ctx);
    // The ASSERT macros return from the function, which a constructor does not allow. A failed
    // start is therefore recorded here and the test body still runs.
    EXPECT_TRUE(app_->start().ok());
  }

  // Sends a command as the page of the window `label` and waits for its answer. A missing answer
  // fails the test but yields a default CallAnswer, so callers may read `ok` and `value` without
  // checking first.
  host::fake::CallAnswer call(const std::string& command, Json payload = Json::object(),
                              const std::string& label = "main") {
    auto a = app_->call(label, command, std::move(payload));
    // ASSERT cannot be used in a function that returns a value, hence EXPECT here and the fallback
    // on the next line, which avoids reading an empty optional.
    EXPECT_TRUE(a.has_value()) << command;
    return a.value_or(host::fake::CallAnswer{});
  }

  std::unique_ptr<FakeApp> app_;
};

TEST_F(PagePluginsTest, WindowCommandsActOnTheCallingWindowOnly) {
  ASSERT_TRUE(call("plugin:window|set_title", {{"value", "a.md - ravloMD"}}).ok);
  EXPECT_EQ(call("plugin:window|title").value, "a.md - ravloMD");
  // The payload names no window, so the command falls to the caller; `w-1` must not pick up the
  // title set for `main`.
  EXPECT_EQ(app_->window("w-1")->title(), "");

  ASSERT_TRUE(call("plugin:window|set_theme", {{"value", "dark"}}).ok);
  EXPECT_EQ(call("plugin:window|theme").value, "dark");
  // Null is a valid value that clears the choice, and `theme` then answers null. An unknown word
  // is refused with the two accepted ones listed.
  ASSERT_TRUE(call("plugin:window|set_theme", {{"value", nullptr}}).ok);
  EXPECT_EQ(call("plugin:window|theme").value, nullptr);
  EXPECT_EQ(call("plugin:window|set_theme", {{"value", "blue"}}).value,
            "invalid args `value` for command `plugin:window|set_theme`: unknown variant `blue`, expected `light` or "
            "`dark`");

  ASSERT_TRUE(call("plugin:window|set_fullscreen", {{"value", true}}).ok);
  EXPECT_EQ(call("plugin:window|is_fullscreen").value, true);
  ASSERT_TRUE(call("plugin:window|hide").ok);
  EXPECT_EQ(call("plugin:window|is_visible").value, false);
  ASSERT_TRUE(call("plugin:window|show").ok);
  // Minimized through the fake itself, so that `unminimize` has something to undo; otherwise
  // `is_minimized` could answer false without the command doing anything.
  app_->fake_window("main")->minimize();
  ASSERT_TRUE(call("plugin:window|unminimize").ok);
  EXPECT_EQ(call("plugin:window|is_minimized").value, false);
  ASSERT_TRUE(call("plugin:window|set_focus").ok);
  EXPECT_EQ(call("plugin:window|is_focused").value, true);
  EXPECT_EQ(call("plugin:window|outer_position").value, Json({{"x", 0}, {"y", 0}}));
  EXPECT_EQ(call("plugin:window|get_all_windows").value, Json({"main", "w-1"}));

  // One page never steers another window.
  auto other = call("plugin:window|destroy", {{"label", "w-1"}});
  EXPECT_FALSE(other.ok);
  EXPECT_EQ(other.value, "window `w-1` can only be controlled by its own page");
  EXPECT_NE(app_->window("w-1"), nullptr);
  // The same command and label succeed once the page of `w-1` sends them, so the refusal above
  // depended on who was calling.
  EXPECT_TRUE(call("plugin:window|destroy", {{"label", "w-1"}}, "w-1").ok);
  EXPECT_EQ(app_->window("w-1"), nullptr);

  // Failures of the window itself come back as plain messages.
  app_->fake_window("main")->fail_next = "show";
  // `fail_next` names the operation that is to fail. The same `show` succeeded earlier in this
  // test, so the message can come only from the window.
  EXPECT_EQ(call("plugin:window|show").value, "fake failure: show");
  // Permission is granted for this name too, so a command the plugin does not serve is told apart
  // by the wording "not found".
  EXPECT_EQ(call("plugin:window|inner_size").value, "Command plugin:window|inner_size not found");
}

TEST_F(PagePluginsTest, MessageDialogsAnswerTheUsersChoice) {
  auto& desktop = app_->fake_desktop();
  // The fake user answers in this order: true for the first dialog, false for the second.
  desktop.message_answers = {true, false};
  EXPECT_EQ(call("plugin:dialog|message", {{"message", "Sure?"}, {"kind", "warning"}, {"buttons", "OkCancel"}}).value,
            true);
  EXPECT_EQ(call("plugin:dialog|message", {{"message", "Again?"}, {"cancelLabel", "No"}}).value, false);
  ASSERT_EQ(desktop.message_requests.size(), 2u);
  EXPECT_EQ(desktop.message_requests[0].kind, host::MessageKind::Warning);
  EXPECT_EQ(desktop.message_requests[0].buttons, host::MessageButtons::OkCancel);
  // The payload names no window; the parent is taken from the caller.
  EXPECT_EQ(desktop.message_requests[0].parent_label, "main");
  // The second call gave no `buttons`. A `cancelLabel` alone is enough to turn the message into a
  // two-button question.
  EXPECT_EQ(desktop.message_requests[1].buttons, host::MessageButtons::OkCancel);
  EXPECT_EQ(desktop.message_requests[1].cancel_label, std::optional<std::string>("No"));
  // No answer is queued for this third call and none is needed, because it is refused over the
  // type of its argument.
  EXPECT_EQ(call("plugin:dialog|message", {{"message", 3}}).value,
            "invalid args `message` for command `plugin:dialog|message`: invalid type: integer `3`, expected a string");
}

TEST_F(PagePluginsTest, NotificationsReachTheDesktop) {
  EXPECT_EQ(call("plugin:notification|is_permission_granted").value, true);
  EXPECT_EQ(call("plugin:notification|request_permission").value, "granted");
  ASSERT_TRUE(call("plugin:notification|notify", {{"options", {{"title", "Update"}, {"body", "1.0.6 is ready"}}}}).ok);
  ASSERT_TRUE(call("plugin:notification|notify", {{"options", {{"title", "Only a title"}}}}).ok);
  auto missing = call("plugin:notification|notify", {{"options", {{"body", "x"}}}});
  EXPECT_EQ(missing.value, "invalid args `options` for command `plugin:notification|notify`: missing field `title`");
  using Note = std::pair<std::string, std::string>;
  // Reduced to pairs of title and body, so that one comparison checks the number, the order and
  // the text of what was shown.
  std::vector<Note> shown;
  for (const auto& n : app_->fake_desktop().notifications) shown.emplace_back(n.title, n.body);
  // The call without a title left no entry here, while the one without a body was shown with empty
  // text.
  EXPECT_EQ(shown, (std::vector<Note>{{"Update", "1.0.6 is ready"}, {"Only a title", ""}}));
  EXPECT_FALSE(call("plugin:notification|create_channel", {{"id", "c"}}).ok);
}

TEST_F(PagePluginsTest, APressedNotificationButtonReachesTheWindowThatAsked) {
  auto& desktop = app_->fake_desktop();
  // `actions` is a list holding one action object. The call below wraps the whole type in a list
  // again, since several types can be registered at once.
  Json type = {{"id", "ravlo-update"}, {"actions", {{{"id", "view"}, {"title", "View update"}, {"foreground", true}}}}};
  // Registered by `main` but used by `w-1` below: action types are shared between the windows,
  // while the answer to a press belongs to the window that sent the notification.
  ASSERT_TRUE(call("plugin:notification|register_action_types", {{"types", {type}}}).ok);
  // The second window asks; the first one sends a plain notification and
  // one naming a type nobody registered.
  ASSERT_TRUE(call("plugin:notification|notify",
                   {{"options", {{"title", "v1.0.6"}, {"body", "b"}, {"actionTypeId", "ravlo-update"}}}}, "w-1")
                  .ok);
  ASSERT_TRUE(call("plugin:notification|notify", {{"options", {{"title", "plain"}}}}).ok);
  ASSERT_TRUE(call("plugin:notification|notify", {{"options", {{"title", "odd"}, {"actionTypeId", "other"}}}}).ok);
  // Naming an unregistered type is no error: the third notification is shown like the plain one,
  // without buttons.
  ASSERT_EQ(desktop.notifications.size(), 3u);
  ASSERT_EQ(desktop.notifications[0].actions.size(), 1u);
  EXPECT_EQ(desktop.notifications[0].actions[0].title, "View update");
  EXPECT_TRUE(desktop.notifications[1].actions.empty());
  EXPECT_TRUE(desktop.notifications[2].actions.empty());

  // Empties the record of sent events, so that the count below covers the three presses alone.
  app_->clear_emitted();
  // A press returns false when the notification has no such action: the first has `view` but not
  // `dismiss`, and the second has no actions.
  EXPECT_FALSE(desktop.press_notification_action(0, "dismiss"));
  EXPECT_FALSE(desktop.press_notification_action(1, "view"));
  ASSERT_TRUE(desktop.press_notification_action(0, "view"));
  auto sent = app_->emitted();
  // One event for three presses: the two that returned false sent nothing, and `main`, which
  // registered the type, is not told.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].label, "w-1");
  EXPECT_EQ(sent[0].event, "notification-action");
  EXPECT_EQ(sent[0].payload, Json({{"actionTypeId", "ravlo-update"}, {"actionId", "view"}}));

  // A window that is gone by then gets nothing, and nothing fails.
  ASSERT_TRUE(call("plugin:window|destroy", {{"label", "w-1"}}, "w-1").ok);
  app_->clear_emitted();
  // Still true, because the result says that the notification has this action, not that a window
  // received the event.
  EXPECT_TRUE(desktop.press_notification_action(0, "view"));
  EXPECT_TRUE(app_->emitted().empty());

  EXPECT_EQ(call("plugin:notification|register_action_types", {{"types", {{{"id", "t"}}}}}).value,
            "invalid args `types` for command `plugin:notification|register_action_types`: missing field `actions`");
}

TEST_F(PagePluginsTest, PageEventsGoToOneWindowOrAll) {
  ASSERT_TRUE(call("plugin:event|emit", {{"event", "theme-sync"}, {"payload", {{"n", 1}}}}).ok);
  // The target may be a plain label, as here, or an object with a `label` field, as in the next
  // call.
  ASSERT_TRUE(call("plugin:event|emit_to", {{"target", "w-1"}, {"event", "ping"}}).ok);
  ASSERT_TRUE(call("plugin:event|emit_to", {{"target", {{"label", "w-9"}}}, {"event", "ping"}}).ok);
  auto sent = app_->emitted();
  // The first call reaches both windows, its sender included, and the second reaches `w-1`, which
  // makes three. The call for `w-9`, a window that does not exist, succeeds and sends nothing.
  ASSERT_EQ(sent.size(), 3u);
  // Label, event and payload are joined into one string for comparison: `main`, then `theme-sync`,
  // then the payload as JSON text.
  EXPECT_EQ(sent[0].label + sent[0].event + sent[0].payload.dump(), "maintheme-sync{\"n\":1}");
  EXPECT_EQ(sent[1].label + sent[1].event, "w-1theme-sync");
  // An event sent without a payload arrives with null, which prints as the trailing `null`.
  EXPECT_EQ(sent[2].label + sent[2].event + sent[2].payload.dump(), "w-1pingnull");

  EXPECT_FALSE(call("plugin:event|emit", {{"event", "bad name!"}}).ok);
  auto first = call("plugin:event|listen", {{"event", "state-changed"}, {"handler", 1}});
  auto second = call("plugin:event|listen", {{"event", "state-changed"}, {"handler", 2}});
  ASSERT_TRUE(first.ok && second.ok);
  // Two listeners for the same event get different ids, so that one can be removed without the
  // other. `unlisten` takes this id, not the handler number given to `listen`.
  EXPECT_NE(first.value, second.value);
  EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "state-changed"}, {"eventId", first.value}}).ok);
}

TEST_F(PagePluginsTest, AppIdentityAndPathText) {
  // These answers come from the identity the fixture put into the context, not from anything the
  // page sends.
  EXPECT_EQ(call("plugin:app|name").value, "ravloMD");
  EXPECT_EQ(call("plugin:app|version").value, "1.0.5");
  EXPECT_EQ(call("plugin:app|identifier").value, "com.ravlo.md");
  EXPECT_EQ(call("plugin:app|supports_multiple_windows").value, true);

  struct Case {
    std::string command;
    Json payload;
    bool ok;
    // The value when `ok` is true and the error text when it is false, so one comparison serves
    // both kinds of row.
    Json answer;
  };
  // `/a/./b//../c/` loses the dot and the empty part, then `..` removes `b`, which leaves `/a/c`;
  // at the root `..` has nothing to remove. `resolve` starts again at a later absolute part, so
  // `/a`, `/b`, `c` give `/b/c`. The length error counts one byte more for each part: 2 x 40000 +
  // 2 = 80002.
  const std::vector<Case> cases = {
      {"basename", {{"path", "/a/b/notes.md"}}, true, "notes.md"},
      {"basename", {{"path", "/a/b/notes.md"}, {"ext", ".md"}}, true, "notes"},
      {"basename", {{"path", "/"}}, false, "path has no file name: /"},
      {"dirname", {{"path", "/a/b/notes.md"}}, true, "/a/b"},
      {"dirname", {{"path", "/a"}}, true, "/"},
      {"extname", {{"path", "/a/b/notes.md"}}, true, "md"},
      {"extname", {{"path", "/a/.hidden"}}, false, "path has no extension: /a/.hidden"},
      {"is_absolute", {{"path", "a/b"}}, true, false},
      {"is_absolute", {{"path", "/a/b"}}, true, true},
      {"join", {{"paths", {"/a", "b/../c", "d.md"}}}, true, "/a/c/d.md"},
      {"normalize", {{"path", "/a/./b//../c/"}}, true, "/a/c"},
      {"normalize", {{"path", "/../x"}}, true, "/x"},
      {"resolve", {{"paths", {"/a", "/b", "c"}}}, true, "/b/c"},
      {"resolve_directory", {{"directory", "nowhere"}}, false, "unknown directory `nowhere`"},
      // Bounded, since they run within the call: an error, not a long wait.
      {"join", {{"paths", std::vector<std::string>(400000, "a")}}, false, "too many path parts: 400000 (limit 4096)"},
      {"join",
       {{"paths", std::vector<std::string>(2, std::string(40000, 'a'))}},
       false,
       "path too long: 80002 bytes (limit 65536)"},
      {"normalize", {{"path", std::string(70000, 'a')}}, false, "path too long: 70000 bytes (limit 65536)"},
      {"join",
       {{"paths", std::vector<std::string>(4096, "a")}},
       true,
       [] {
         // Exactly 4096 parts are still accepted. The first has no slash before it, so the loop
         // starts at 1 and the text ends up with 4096 letters and 4095 slashes, 8191 bytes, well
         // below the length limit.
         std::string joined = "a";
         for (int i = 1; i < 4096; ++i) joined += "/a";
         return joined;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.payload.dump());
    auto a = call("plugin:path|" + c.command, c.payload);
    EXPECT_EQ(a.ok, c.ok);
    EXPECT_EQ(a.value, c.answer);
  }
  // Set after the table has run; the optional `path` is then appended to the directory the app
  // reports.
  app_->set_app_data_dir("/home/me/.local/share/com.ravlo.md");
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "appData"}, {"path", "logs"}}).value,
            "/home/me/.local/share/com.ravlo.md/logs");
}

}  // namespace
