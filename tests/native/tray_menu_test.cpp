/*
 * Checks the tray menu, clicks on the tray icon and the new-document shortcut against a fake
 * application, and then the set-up step that installs them. The handlers act on the router's
 * target, which follows the focus among editor windows and is never the pdf-export window. A test
 * calls a handler and reads back visibility, focus, emitted events, window labels or the exit
 * code. The SetUp tests run setup_app with a fake tray, fake shortcuts and a temporary home, and
 * take the boot clock's set-up instant as the sign that the step ran to its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "app/boot_timing.h"
#include "app/setup.h"
#include "host/fake/fake_app.h"
#include "host/fake/fake_tray.h"
#include "shell/tray_menu.h"
#include "shell/window_hooks.h"
#include "shell/window_router.h"

namespace {

namespace fs = std::filesystem;
using host::TrayIconEvent;
using host::fake::FakeApp;

// Builds and starts an application with one more window per label, in the given order. The context
// is taken by value, so the caller's copy keeps its own window list and can be used for another
// application.
std::unique_ptr<FakeApp> make_app(const std::vector<std::string>& labels, host::Context ctx = {}) {
  host::Builder b;
  (void)b.manage(std::make_shared<WindowRouter>());
  (void)b.manage(std::make_shared<BootClock>(std::chrono::steady_clock::now()));
  // State and hooks have to be registered before the builder is moved into the application below.
  b.on_window_event(on_window_event);
  for (const auto& label : labels) {
    host::WindowOptions o;
    o.label = label;
    ctx.windows.push_back(o);
  }
  auto app = std::make_unique<FakeApp>(std::move(b), ctx);
  EXPECT_TRUE(app->start().ok());
  return app;
}

// Turns a colour into a tuple that gtest can compare; a missing colour becomes nullopt, which
// equals no real one.
std::optional<std::tuple<int, int, int, int>> rgba(const std::optional<host::Rgba>& c) {
  if (!c) return std::nullopt;
  return std::make_tuple(c->r, c->g, c->b, c->a);
}

// Names of the events sent to one window, in the order of emission; payloads are left out.
std::vector<std::string> events_to(FakeApp& app, const std::string& label) {
  std::vector<std::string> out;
  for (const auto& e : app.emitted())
    if (e.label == label) out.push_back(e.event);
  return out;
}

TEST(TrayMenu, ShowAndHideActOnTheTargetOnly) {
  auto app = make_app({"main", "w-1"});
  // Focus makes w-1 the target, and it stays the target once hidden, so the show entry brings back
  // w-1 and leaves main minimized.
  ASSERT_TRUE(app->window("w-1")->set_focus().ok());
  app->fake_window("main")->minimize();
  ASSERT_TRUE(app->window("w-1")->hide().ok());

  on_tray_menu_event(*app, kTrayShow);
  EXPECT_TRUE(app->fake_window("w-1")->is_visible());
  EXPECT_TRUE(app->fake_window("w-1")->is_focused());
  EXPECT_TRUE(app->fake_window("main")->is_minimized());

  on_tray_menu_event(*app, kTrayHide);
  EXPECT_FALSE(app->fake_window("w-1")->is_visible());
  // The fake counts a minimized window as visible, so this tells that hide did not touch main.
  EXPECT_TRUE(app->fake_window("main")->is_visible());
  EXPECT_TRUE(app->emitted().empty());
}

TEST(TrayMenu, AHiddenMainComesBackByMenuOrLeftClick) {
  for (bool by_click : {false, true}) {
    // A fresh application for each way back, since the first one leaves the window already shown.
    auto app = make_app({"main"});
    on_tray_menu_event(*app, kTrayHide);
    ASSERT_FALSE(app->fake_window("main")->is_visible());
    if (by_click)
      on_tray_icon_event(
          *app, TrayIconEvent{TrayIconEvent::Kind::Click, TrayIconEvent::Button::Left, TrayIconEvent::ButtonState::Up});
    else
      on_tray_menu_event(*app, kTrayShow);
    EXPECT_TRUE(app->fake_window("main")->is_visible()) << by_click;
    EXPECT_TRUE(app->fake_window("main")->is_focused()) << by_click;
  }
}

TEST(TrayMenu, OnlyALeftButtonReleaseOnTheIconActs) {
  using E = TrayIconEvent;
  struct Case {
    E event;
    bool acts;
  };
  // Each refused row differs from the accepted first row in one field only: the button state, the
  // button or the kind of event.
  const Case cases[] = {
      {{E::Kind::Click, E::Button::Left, E::ButtonState::Up}, true},
      {{E::Kind::Click, E::Button::Left, E::ButtonState::Down}, false},
      {{E::Kind::Click, E::Button::Right, E::ButtonState::Up}, false},
      {{E::Kind::Click, E::Button::Middle, E::ButtonState::Up}, false},
      {{E::Kind::DoubleClick, E::Button::Left, E::ButtonState::Up}, false},
      {{E::Kind::Enter, E::Button::Left, E::ButtonState::Up}, false},
      {{E::Kind::Move, E::Button::Left, E::ButtonState::Up}, false},
      {{E::Kind::Leave, E::Button::Left, E::ButtonState::Up}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto app = make_app({"main"});
    // Hidden first, so that visibility afterwards tells whether the event acted.
    ASSERT_TRUE(app->window("main")->hide().ok());
    on_tray_icon_event(*app, cases[i].event);
    EXPECT_EQ(app->fake_window("main")->is_visible(), cases[i].acts) << "case " << i;
  }
}

TEST(TrayMenu, NewWindowsCascadeFromTheTargetOfTheMomentAndEndFocused) {
  auto app = make_app({"main"});
  app->fake_window("main")->position = {100, 100};
  on_tray_menu_event(*app, kTrayNewWindow);
  ASSERT_NE(app->fake_window("w-1"), nullptr);
  EXPECT_TRUE(app->fake_window("w-1")->is_focused());
  // The new window is placed 32 to the right of its target: 100 + 32 = 132.
  EXPECT_EQ(app->fake_window("w-1")->options().x, 132.0);
  // w-1 took the focus and is now the target, so the next window is placed from this position and
  // not from main: 200 + 32 = 232 and 300 + 32 = 332.
  app->fake_window("w-1")->position = {200, 300};
  on_tray_menu_event(*app, kTrayNewWindow);
  ASSERT_NE(app->fake_window("w-2"), nullptr);
  EXPECT_TRUE(app->fake_window("w-2")->is_focused());
  EXPECT_EQ(app->fake_window("w-2")->options().x, 232.0);
  EXPECT_EQ(app->fake_window("w-2")->options().y, 332.0);
}

TEST(TrayMenu, AFailedNewWindowIsLogged) {
  // This window already holds w-1, the first label the router hands out, so the first creation
  // collides with it.
  auto app = make_app({"w-1"});
  testing::internal::CaptureStderr();
  on_tray_menu_event(*app, kTrayNewWindow);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[window-router] 托盘新建窗口失败: 创建窗口失败：a window with label `w-1` already exists\n");
  // The failed attempt has used up w-1, so the second one gets w-2 and succeeds.
  on_tray_menu_event(*app, kTrayNewWindow);
  EXPECT_NE(app->fake_window("w-2"), nullptr);
}

TEST(TrayMenu, QuitRestoresTheTargetAndAsksItAlone) {
  auto app = make_app({"main", "w-1"});
  // Both windows hold the focus in turn; the last one, main, is the target.
  ASSERT_TRUE(app->window("w-1")->set_focus().ok());
  ASSERT_TRUE(app->window("main")->set_focus().ok());
  app->fake_window("main")->minimize();
  on_tray_menu_event(*app, kTrayQuit);
  EXPECT_FALSE(app->fake_window("main")->is_minimized());
  EXPECT_EQ(events_to(*app, "main"), std::vector<std::string>{"app-quit-requested"});
  EXPECT_TRUE(events_to(*app, "w-1").empty());
  EXPECT_EQ(app->emitted()[0].payload, nullptr);
  // The quit entry only sends the event and leaves the decision to the page; the exit code stays
  // unset until the force-quit entry sets it to 0.
  EXPECT_FALSE(app->exit_code().has_value());
  on_tray_menu_event(*app, kTrayForceQuit);
  EXPECT_EQ(app->exit_code(), 0);
}

TEST(TrayMenu, WithoutAnyEditorWindow) {
  struct Case {
    const char* id;
    std::vector<std::string> windows_after;
    std::optional<int> exit;
  };
  // The only window is never a target. Show, hide, quit and an unknown id therefore change
  // nothing, while new window and force quit need no target and still work.
  const Case cases[] = {
      {kTrayShow, {"pdf-export-1"}, std::nullopt},
      {kTrayHide, {"pdf-export-1"}, std::nullopt},
      {kTrayQuit, {"pdf-export-1"}, std::nullopt},
      {"tray-unknown", {"pdf-export-1"}, std::nullopt},
      {kTrayNewWindow, {"pdf-export-1", "w-1"}, std::nullopt},
      {kTrayForceQuit, {"pdf-export-1"}, 0},
  };
  for (const auto& c : cases) {
    auto app = make_app({"pdf-export-1"});
    // Hidden beforehand, so a show entry that took this window as its target would be noticed.
    ASSERT_TRUE(app->window("pdf-export-1")->hide().ok());
    on_tray_menu_event(*app, c.id);
    EXPECT_EQ(app->window_labels(), c.windows_after) << c.id;
    EXPECT_EQ(app->exit_code(), c.exit) << c.id;
    EXPECT_TRUE(app->emitted().empty()) << c.id;
    EXPECT_FALSE(app->fake_window("pdf-export-1")->is_visible()) << c.id;
  }
  auto app = make_app({"pdf-export-1"});
  // The shortcut needs a target too, so a press without one sends nothing.
  on_new_document_shortcut(*app, host::ShortcutState::Pressed);
  EXPECT_TRUE(app->emitted().empty());
}

TEST(TrayMenu, TheShortcutSendsOnPressOnly) {
  auto app = make_app({"main", "w-1"});
  ASSERT_TRUE(app->window("w-1")->set_focus().ok());
  // Press and release make up one key stroke and must yield one event, not two.
  on_new_document_shortcut(*app, host::ShortcutState::Pressed);
  on_new_document_shortcut(*app, host::ShortcutState::Released);
  EXPECT_EQ(events_to(*app, "w-1"), std::vector<std::string>{"menu-new-document"});
  EXPECT_TRUE(events_to(*app, "main").empty());
}

// Set-up against a temporary home, with the fake tray and shortcuts.
struct SetUp : ::testing::Test {
  SetUp() {
    // mkdtemp writes the final name into its argument, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/ravlo-setup-XXXXXX";
    root = mkdtemp(tmpl);
    // The relative path between the two absolute ones shows that routing filters the arguments and
    // keeps their order.
    env.args = {"/usr/bin/ravlomd", "/docs/a.md", "rel.md", "/docs/B.MARKDOWN"};
    // Both homes lie under the temporary root, which the destructor removes along with what set-up
    // wrote there.
    env.assoc.data_home = (root / "share").string();
    env.assoc.config_home = (root / "config").string();
    env.assoc.exe = "/usr/bin/ravlomd";
    // One opaque black pixel is enough; set-up fails when the context has no window icon.
    ctx.default_window_icon = host::Icon{1, 1, {0, 0, 0, 255}};
  }
  ~SetUp() override { fs::remove_all(root); }
  Status<> run(FakeApp& app) { return setup_app(app, tray, shortcuts, env); }

  fs::path root;
  SetupEnv env;
  host::Context ctx;
  host::fake::FakeTray tray;
  host::fake::FakeShortcuts shortcuts;
};

TEST_F(SetUp, BuildsEverythingInOrder) {
  auto app = make_app({"main"}, ctx);
  ASSERT_TRUE(run(*app).ok());
  // The window asks for no theme here and gets the light background.
  EXPECT_EQ(rgba(app->fake_window("main")->background()), rgba(kLightBackground));
  EXPECT_EQ(take_pending_open_files(*app->state<WindowRouter>(), "main"),
            (std::vector<std::string>{"/docs/a.md", "/docs/B.MARKDOWN"}));

  ASSERT_TRUE(tray.built.has_value());
  // A left click is handled by the icon's own handler, which shows the window, so it must not open
  // the menu as well.
  EXPECT_FALSE(tray.built->menu_on_left_click);
  EXPECT_EQ(tray.built->icon.rgba, ctx.default_window_icon->rgba);
  // Flattened to pairs of id and text, with --- for a separator, so one comparison covers both the
  // entries and their order.
  std::vector<std::pair<std::string, std::string>> menu;
  for (const auto& e : tray.built->menu)
    menu.emplace_back(e.kind == host::TrayMenuEntry::Kind::Separator ? "---" : e.id, e.text);
  const std::vector<std::pair<std::string, std::string>> expected = {{"tray-show", "显示窗口"},
                                                                     {"tray-hide", "隐藏窗口"},
                                                                     {"tray-new-window", "新建窗口"},
                                                                     {"---", ""},
                                                                     {"tray-quit", "退出"},
                                                                     {"---", ""},
                                                                     {"tray-force-quit", "强制退出（不保存）"}};
  EXPECT_EQ(menu, expected);

  // The installed handlers reach the router's target.
  tray.choose(kTrayQuit);
  EXPECT_TRUE(shortcuts.play("<Control><Shift>N", host::ShortcutState::Pressed));
  EXPECT_EQ(events_to(*app, "main"), (std::vector<std::string>{"app-quit-requested", "menu-new-document"}));
  // Set once set-up has succeeded; the failure tests below find it empty.
  EXPECT_TRUE(app->state<BootClock>()->setup_instant().has_value());
}

TEST_F(SetUp, DarkThemeGivesTheDarkBackground) {
  host::Context dark = ctx;
  // The label keeps its default, main, under which the window is read back below.
  host::WindowOptions main;
  main.theme = host::Theme::Dark;
  dark.windows.push_back(main);
  // No boot clock is managed here, and set-up succeeds without one.
  host::Builder b;
  (void)b.manage(std::make_shared<WindowRouter>());
  auto app = std::make_unique<FakeApp>(std::move(b), dark);
  ASSERT_TRUE(app->start().ok());
  ASSERT_TRUE(run(*app).ok());
  EXPECT_EQ(rgba(app->fake_window("main")->background()), rgba(kDarkBackground));
}

TEST_F(SetUp, NoMarkdownArgumentsRouteNothing) {
  env.args = {"/usr/bin/ravlomd", "--verbose"};
  // There is no editor window to take files, so routing could show itself by opening one; an
  // unchanged label list tells that it did not happen.
  auto app = make_app({"pdf-export-1"}, ctx);
  ASSERT_TRUE(run(*app).ok());
  EXPECT_EQ(app->window_labels(), std::vector<std::string>{"pdf-export-1"});
}

TEST_F(SetUp, WithoutADisplayTheShortcutIsSkippedWithOneLine) {
  // A missing display is no failure: set-up logs one line, registers no shortcut and still runs to
  // its end.
  shortcuts.has_display = false;
  auto app = make_app({"main"}, ctx);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(run(*app).ok());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  // A search backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(log.rfind("[shortcut] ", 0), 0u) << log;
  EXPECT_TRUE(shortcuts.registered.empty());
  EXPECT_TRUE(app->state<BootClock>()->setup_instant().has_value());
}

TEST_F(SetUp, FailuresOfTrayAndShortcutEndSetUp) {
  {
    // Unlike a missing display, a key combination that is already taken ends set-up with an error.
    shortcuts.held_elsewhere.insert("<Control><Shift>N");
    auto app = make_app({"main"}, ctx);
    auto r = run(*app);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "shortcut <Control><Shift>N is held by another program");
    EXPECT_FALSE(app->state<BootClock>()->setup_instant().has_value());
    // The fakes belong to the fixture and are shared by these blocks, so the setting is cleared
    // before the next one.
    shortcuts.held_elsewhere.clear();
  }
  {
    tray.fail_create = "no tray";
    auto app = make_app({"main"}, ctx);
    auto r = run(*app);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "no tray");
    // The tray is built before the shortcut is registered, so its failure leaves no shortcut
    // behind.
    EXPECT_TRUE(shortcuts.registered.empty());
    tray.fail_create.reset();
  }
  {
    auto app = make_app({"main"});  // no window icon
    auto r = run(*app);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "缺少窗口图标");
    EXPECT_TRUE(shortcuts.registered.empty());
    EXPECT_FALSE(app->state<BootClock>()->setup_instant().has_value());
  }
}

TEST_F(SetUp, RepairsTheAssociationsOpenCommand) {
  fs::create_directories(root / "share/applications");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before set-up reads it. Its command has other letter case, no quotes and %f; set-up replaces
  // it with the quoted path and %F.
  std::ofstream(root / "share/applications" / kDesktopId) << "[Desktop Entry]\nExec=/USR/BIN/ravlomd %f\n";
  auto app = make_app({"main"}, ctx);
  ASSERT_TRUE(run(*app).ok());
  EXPECT_EQ(AssocStore(env.assoc).read_open_command(), "\"/usr/bin/ravlomd\" %F");
}

TEST_F(SetUp, RegistersTheDesktopEntryWhenThereIsNone) {
  auto app = make_app({"main"}, ctx);
  ASSERT_TRUE(run(*app).ok());
  AssocStore store(env.assoc);
  EXPECT_TRUE(store.read_open_command().has_value());
  // Registering is not taking over: the state asks the user to choose.
  EXPECT_EQ(query_default_handler_state(store).kind, DefaultHandlerState::Kind::NotDefault);
}

}  // namespace
