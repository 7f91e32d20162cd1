/*
 * Checks how Markdown paths are picked out of a command line and handed to a window, both for this
 * process and when a second start is passed on to the running application. The table and scan
 * tests call the filter directly. The SecondStart tests run on_second_instance against a fake
 * application and read the outcome from window state, emitted events and the router's pending
 * files.
 */
#include <gtest/gtest.h>

#include "host/fake/fake_app.h"
#include "shell/startup_files.h"
#include "shell/window_hooks.h"
#include "shell/window_router.h"

namespace {

using path_flavour::Flavour;

struct ArgCase {
  const char* arg;
  bool windows;  // accepted under the Windows rules
  bool posix;    // accepted under the POSIX rules
};

TEST(StartupFiles, ArgumentFilterInBothFlavours) {
  // Windows rules want a drive followed by a separator or a doubled leading separator, POSIX rules
  // a leading slash. So //server/share/a.md passes both, and C:a.md, a drive without a separator,
  // passes neither.
  const ArgCase cases[] = {
      {R"(C:\docs\Notes.MD)", true, false},
      {R"(C:\docs\a.markdown)", true, false},
      {"C:/docs/a.md", true, false},
      {R"(\\server\share\a.md)", true, false},
      {"//server/share/a.md", true, true},
      {R"(\\?\C:\docs\a.md)", true, false},
      {R"(\\.\C:\a.md)", true, false},
      {"/home/u/Notes.MD", false, true},
      {"/home/u/a.markdown", false, true},
      {"/missing/folder.md", false, true},
      {"a.md", false, false},
      {R"(docs\a.md)", false, false},
      {R"(\docs\a.md)", false, false},
      {"C:a.md", false, false},
      {"docs/a.md", false, false},
      {"./a.md", false, false},
      {"-x.md", false, false},
      {R"(--open=C:\a.md)", false, false},
      {"-/home/u/a.md", false, false},
      {R"(C:\a.md.txt)", false, false},
      {R"(C:\a.mdx)", false, false},
      {R"(C:\readme)", false, false},
      {"/home/u/a.md.txt", false, false},
      {"/home/u/readme", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_startup_markdown_arg(c.arg, Flavour::Windows), c.windows) << "windows: " << c.arg;
    EXPECT_EQ(is_startup_markdown_arg(c.arg, Flavour::Posix), c.posix) << "posix: " << c.arg;
  }
}

TEST(StartupFiles, YieldsAcceptedArgumentsUnchangedInOrder) {
  std::vector<std::string> args = {"/usr/bin/ravlomd", "--flag", "/b/Notes.MD", "rel.md", "/a/x.markdown", "/c/y.txt"};
  auto it = args.begin();
  // The scan advances the caller's iterator past the match, so the next call resumes there;
  // without a match it ends at args.end().
  EXPECT_EQ(next_startup_markdown_arg(it, args.end(), Flavour::Posix), "/b/Notes.MD");
  EXPECT_EQ(next_startup_markdown_arg(it, args.end(), Flavour::Posix), "/a/x.markdown");
  EXPECT_EQ(next_startup_markdown_arg(it, args.end(), Flavour::Posix), std::nullopt);
  EXPECT_EQ(it, args.end());
  EXPECT_EQ(startup_markdown_args(args, Flavour::Posix), (std::vector<std::string>{"/b/Notes.MD", "/a/x.markdown"}));
}

TEST(StartupFiles, ReadsThisProcessCommandLine) {
  auto args = process_command_line();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("ravlo_tests"), std::string::npos);
}

struct SecondStart : ::testing::Test {
  SecondStart() {
    host::Builder b;
    (void)b.manage(std::make_shared<WindowRouter>());
    b.on_window_event(on_window_event);
    host::Context ctx;
    ctx.windows.push_back(host::WindowOptions{});
    app = std::make_unique<host::fake::FakeApp>(std::move(b), ctx);
    // A fatal ASSERT returns from its function, which a constructor does not allow, hence EXPECT.
    EXPECT_TRUE(app->start().ok());
  }
  std::unique_ptr<host::fake::FakeApp> app;
};

TEST_F(SecondStart, BringsTheHiddenTargetForwardEvenWithoutMarkdownArguments) {
  // Hidden and minimized together, so coming forward has to undo both.
  ASSERT_TRUE(app->window("main")->hide().ok());
  app->fake_window("main")->minimize();
  // notes.md is relative and not accepted, so there is nothing to route, yet the window is raised.
  on_second_instance(*app, {"/usr/bin/ravlomd", "notes.md"}, "/home/u");
  auto* main = app->fake_window("main");
  EXPECT_TRUE(main->is_visible());
  EXPECT_FALSE(main->is_minimized());
  EXPECT_TRUE(main->is_focused());
  EXPECT_TRUE(app->emitted().empty());
  EXPECT_EQ(app->window_labels(), std::vector<std::string>{"main"});
}

TEST_F(SecondStart, RelativePathsAreNotResolvedAgainstTheWorkingFolder) {
  on_second_instance(*app, {"/usr/bin/ravlomd", "a.md", "/abs/b.md", "/abs/c.md"}, "/home/u");
  auto* router = app->state<WindowRouter>();
  // a.md is dropped, not joined to /home/u.
  EXPECT_EQ(take_pending_open_files(*router, "main"), (std::vector<std::string>{"/abs/b.md", "/abs/c.md"}));
}

}  // namespace
