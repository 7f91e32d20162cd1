/*
 * Checks which window receives opened files and how they get there. route_open_files picks a
 * target through find_router_window, or opens a new window if there is none. It then queues the
 * paths until that window's page calls take_pending_open_files, and after that sends them as
 * events. Focus, page loads and destruction, reported through the window hook, change the shared
 * WindowRouter state that these decisions rest on. The tests also cover how new windows are
 * numbered and placed.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/catalogue.h"
#include "fake_windows.h"
#include "host/fake/fake_app.h"
#include "shell/window_hooks.h"
#include "shell/window_router.h"

namespace {

using host::fake::FakeApp;

// An application with the router, the hook and the given windows.
std::unique_ptr<FakeApp> make_app(const std::vector<std::string>& labels) {
  host::Builder b;
  (void)b.manage(std::make_shared<WindowRouter>());
  // The dispatcher lets app.call reach commands such as take_pending_open_files and new_window by
  // name, as a page would.
  b.invoke_handler(bridge::invoke_dispatcher);
  return make_app_with_windows(std::move(b), labels);
}

Json take(FakeApp& app, const std::string& label) {
  auto answer = app.call(label, "take_pending_open_files");
  EXPECT_TRUE(answer && answer->ok);
  // A missing answer yields a null Json, which differs from an empty array, so the caller's
  // comparison fails too instead of dereferencing nothing.
  return answer ? answer->value : Json();
}

std::vector<host::fake::EmittedEvent> events_named(FakeApp& app, const std::string& name) {
  std::vector<host::fake::EmittedEvent> out;
  for (auto& e : app.emitted())
    if (e.event == name) out.push_back(e);
  return out;
}

TEST(WindowRouter, EditorWindowLabels) {
  // The label is either exactly main or starts with w-, in lower case; what follows the dash need
  // not be a number, and may be empty.
  for (const char* yes : {"main", "w-", "w-1", "w-10", "w-x"}) EXPECT_TRUE(is_editor_window_label(yes)) << yes;
  for (const char* no : {"", "Main", "mainx", "w", "W-1", "pdf-export-1", " main"})
    EXPECT_FALSE(is_editor_window_label(no)) << no;
}

TEST(WindowRouter, TargetChoice) {
  // The focus step runs before the destroy step, and nullopt skips a step. A nullopt target means
  // that find_router_window must return null.
  struct Case {
    std::vector<std::string> windows;
    std::optional<std::string> focused;  // focus gained, in this order of events
    std::optional<std::string> destroyed;
    std::optional<std::string> target;
  };
  // A focused editor window wins, then main, then the smallest label in text order: w-10 comes
  // before w-2 because 1 sorts before 2. In the fifth case the focused w-2 is gone, so w-1 is
  // chosen over w-3 although w-3 was listed first.
  const Case cases[] = {
      {{"w-2", "w-10"}, std::nullopt, std::nullopt, "w-10"},
      {{"w-1", "main"}, std::nullopt, std::nullopt, "main"},
      {{"main", "w-1"}, "w-1", std::nullopt, "w-1"},
      {{"main", "w-1"}, "w-1", "w-1", "main"},
      {{"w-3", "w-1", "w-2"}, "w-2", "w-2", "w-1"},
      {{"main", "pdf-export-1"}, "pdf-export-1", std::nullopt, "main"},
      {{"pdf-export-1"}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto app = make_app(c.windows);
    if (c.focused) {
      ASSERT_TRUE(app->window(*c.focused)->set_focus().ok());
    }
    if (c.destroyed) {
      ASSERT_TRUE(app->window(*c.destroyed)->destroy().ok());
    }
    host::Window* target = find_router_window(*app);
    // Turns a null target into nullopt, so that one comparison covers both outcomes.
    std::optional<std::string> got = target ? std::optional<std::string>(target->label()) : std::nullopt;
    EXPECT_EQ(got, c.target) << "windows[0]=" << c.windows[0];
  }
}

TEST(WindowRouter, HiddenMainIsStillTheTarget) {
  auto app = make_app({"main"});
  ASSERT_TRUE(app->window("main")->hide().ok());
  ASSERT_NE(find_router_window(*app), nullptr);
  EXPECT_EQ(find_router_window(*app)->label(), "main");
}

TEST(WindowRouter, FilesWaitUntilThePageCollectsThemThenTravelAsEvents) {
  auto app = make_app({"main"});
  route_open_files(*app, {"/a.md", "/b.md"});
  route_open_files(*app, {"/a.md"});
  EXPECT_TRUE(app->emitted().empty());
  // Two calls add to one queue in order, and the repeated /a.md is kept. Taking empties the queue,
  // so the second take gets an empty array.
  EXPECT_EQ(take(*app, "main"), (Json{"/a.md", "/b.md", "/a.md"}));
  EXPECT_EQ(take(*app, "main"), Json::array());

  // The takes above made the page ready, so both paths now travel in a single event and nothing is
  // left in the queue.
  route_open_files(*app, {"/c.md", "/d.md"});
  auto sent = events_named(*app, kOpenMarkdownFilesEvent);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].label, "main");
  EXPECT_EQ(sent[0].payload, (Json{"/c.md", "/d.md"}));
  EXPECT_EQ(take(*app, "main"), Json::array());
}

TEST(WindowRouter, AReloadedPageGetsWhatArrivedWhileItLoaded) {
  auto app = make_app({"main"});
  EXPECT_EQ(take(*app, "main"), Json::array());
  // A starting page load ends the readiness that the take established. An event sent now could be
  // missed by the loading page, so files must wait in the queue again.
  app->fire("main",
            host::WindowEvent{host::WindowEvent::Kind::PageLoadStarted, "ravlomd://localhost/index.html", nullptr});
  route_open_files(*app, {"/during-reload.md"});
  EXPECT_TRUE(events_named(*app, kOpenMarkdownFilesEvent).empty());
  EXPECT_EQ(take(*app, "main"), Json{"/during-reload.md"});
  // Ready again: the next file is an event.
  route_open_files(*app, {"/after.md"});
  EXPECT_EQ(events_named(*app, kOpenMarkdownFilesEvent).size(), 1u);
}

TEST(WindowRouter, EmptyListDoesNothing) {
  auto app = make_app({"pdf-export-1"});
  route_open_files(*app, {});
  // There is no editor window here, so a call with files would have opened w-1; an empty list must
  // return before that.
  EXPECT_EQ(app->window_labels(), std::vector<std::string>{"pdf-export-1"});
  EXPECT_TRUE(app->emitted().empty());
}

TEST(WindowRouter, WithoutAnEditorWindowANewOneIsOpenedAndQueued) {
  auto app = make_app({"pdf-export-1"});
  route_open_files(*app, {"/x.md"});
  // The new window's page has not collected anything yet, so the path waits in the queue of w-1
  // and no event is sent.
  EXPECT_EQ(app->window_labels(), (std::vector<std::string>{"pdf-export-1", "w-1"}));
  EXPECT_TRUE(app->emitted().empty());
  EXPECT_EQ(take(*app, "w-1"), Json{"/x.md"});
}

TEST(WindowRouter, ADestroyedWindowTakesItsQueueWithIt) {
  auto app = make_app({"main", "w-1"});
  // Focus makes w-1 the target, so /lost.md is queued there and not for main. Destroying w-1 drops
  // that path; it is not handed on to the next target.
  ASSERT_TRUE(app->window("w-1")->set_focus().ok());
  route_open_files(*app, {"/lost.md"});
  ASSERT_TRUE(app->window("w-1")->destroy().ok());
  route_open_files(*app, {"/kept.md"});
  EXPECT_EQ(take(*app, "main"), Json{"/kept.md"});
  auto* router = app->state<WindowRouter>();
  EXPECT_EQ(router->pending_open.count("w-1"), 0u);
  EXPECT_EQ(router->ready_windows.count("w-1"), 0u);
}

TEST(WindowRouter, NewWindowNumbersAreNeverReused) {
  auto app = make_app({"main"});
  auto first = app->call("main", "new_window");
  ASSERT_TRUE(first && first->ok);
  EXPECT_EQ(first->value, "w-1");
  auto second = app->call("main", "new_window");
  EXPECT_EQ(second->value, "w-2");
  // Something else holds the next label: creation fails and uses up w-3.
  host::WindowOptions squatter;
  squatter.label = "w-3";
  ASSERT_TRUE(app->build_window(squatter).ok());
  auto failed = app->call("main", "new_window");
  ASSERT_TRUE(failed && !failed->ok);
  EXPECT_EQ(failed->value, "创建窗口失败：a window with label `w-3` already exists");
  // The failed attempt consumed number 3, so the next window is w-4 even though w-3 was never
  // created by this command.
  EXPECT_EQ(app->call("main", "new_window")->value, "w-4");
}

TEST(WindowRouter, NewWindowsCascadeFromTheTarget) {
  auto app = make_app({"main"});
  app->fake_window("main")->position = {100, 50};
  app->fake_window("main")->scale = 2.0;
  auto created = create_editor_window(*app, *app->state<WindowRouter>());
  ASSERT_TRUE(created.ok());
  const auto& o = app->fake_window("w-1")->options();
  // The physical position is divided by the scale, then 32 is added on both axes: 100 / 2 + 32 =
  // 82 and 50 / 2 + 32 = 57.
  EXPECT_EQ(o.x, 82.0);
  EXPECT_EQ(o.y, 57.0);
  EXPECT_EQ(o.width, 1200);
  EXPECT_EQ(o.height, 800);
  EXPECT_EQ(o.min_width, 800);
  EXPECT_EQ(o.min_height, 600);
  EXPECT_EQ(o.title, "ravloMD");
  EXPECT_FALSE(o.drag_drop_enabled);

  // A scale factor that is not above the machine epsilon counts as 1.
  app->fake_window("main")->scale = 0.0;
  ASSERT_TRUE(create_editor_window(*app, *app->state<WindowRouter>()).ok());
  // Without the fallback this would divide by zero; with a scale of 1 it is 100 + 32 = 132. The
  // offset is again taken from main, not from w-1.
  EXPECT_EQ(app->fake_window("w-2")->options().x, 132.0);

  // No editor window: the platform places it.
  auto lone = make_app({"pdf-export-1"});
  ASSERT_TRUE(create_editor_window(*lone, *lone->state<WindowRouter>()).ok());
  EXPECT_FALSE(lone->fake_window("w-1")->options().x.has_value());
}

TEST(WindowRouter, OtherEditorWindows) {
  auto with_hidden = make_app({"main", "w-1"});
  ASSERT_TRUE(with_hidden->window("w-1")->hide().ok());
  // A hidden editor window still counts as another one, while an export window does not.
  EXPECT_EQ(with_hidden->call("main", "has_other_editor_windows")->value, true);
  auto with_paper = make_app({"main", "pdf-export-1"});
  EXPECT_EQ(with_paper->call("main", "has_other_editor_windows")->value, false);
  EXPECT_EQ(find_editor_window_except(*with_hidden, "main"), std::vector<std::string>{"w-1"});
  // No window has the empty label, so nothing is excluded and all editor windows are listed.
  EXPECT_EQ(find_editor_window_except(*with_hidden, ""), (std::vector<std::string>{"main", "w-1"}));
}

}  // namespace
