/*
 * Checks how a program learns whether it is the default for Markdown files, takes that role over,
 * repairs its own desktop entry and opens the desktop's settings. The tests write small
 * mimeapps.list, globs2 and .desktop files under a temporary root, build a store from an
 * environment that points there, and compare the reported state or the resulting file text.
 * Launches go to a fake desktop, whose spawned list holds the argument vectors. Changes to env
 * have to come before the store() call that should see them. One test goes through the process
 * environment and the command dispatcher instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/catalogue.h"
#include "host/fake/fake_app.h"
#include "shell/default_app.h"

namespace {

namespace fs = std::filesystem;
using K = DefaultHandlerState::Kind;

// Binary mode keeps the comparison byte for byte. A file that cannot be opened gives an empty
// string and no error, so it shows up as a mismatch with the expected text.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, since ofstream does not, and replaces what the file held.
// Tests rely on that when they put() the same path several times.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A temporary home with its own XDG folders, a tool folder and an
// executable path that the desktop entry can name.
struct Association : ::testing::Test {
  Association() {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array, not
    // a pointer to a literal.
    char tmpl[] = "/tmp/ravlo-assoc-XXXXXX";
    root = mkdtemp(tmpl);
    env.data_home = (root / "home/.local/share").string();
    env.config_home = (root / "home/.config").string();
    env.data_dirs = {(root / "usr/share").string()};
    env.path_dirs = {(root / "bin").string()};
    // The space in the path makes quoting matter: unquoted, it would split the command into two
    // words.
    env.exe = "/opt/Ravlo MD/ravlomd";
    fs::create_directories(root / "bin");
  }
  ~Association() override { fs::remove_all(root); }

  AssocStore store() const { return AssocStore(env); }
  fs::path entry() const { return fs::path(env.data_home) / "applications" / kDesktopId; }
  fs::path mimeapps() const { return fs::path(env.config_home) / "mimeapps.list"; }
  void install() { ASSERT_TRUE(store().install_desktop_entry(*env.exe).ok()); }
  // Makes a program findable: the file lies in the only folder of path_dirs and has the owner's
  // execute bit. The tests look at recorded argument lists, so the script needs no body.
  void tool(const std::string& name) {
    put(root / "bin" / name, "#!/bin/sh\n");
    fs::permissions(root / "bin" / name, fs::perms::owner_all);
  }
  // Files of this environment name ".markdown" as a type of its own.
  void separate_markdown_type() {
    put(root / "usr/share/mime/globs2", "50:text/markdown:*.md\n50:text/x-markdown:*.markdown\n");
  }
  DefaultHandlerState state() const { return query_default_handler_state(store()); }

  fs::path root;
  AssocEnv env;
};

// With no globs2 file the takeover concerns text/markdown alone; tests that call
// separate_markdown_type() get text/x-markdown as well. The value returned by set_default_handler
// is the state after the write.
TEST_F(Association, FreshAccountIsTakenOverWhole) {
  install();
  tool("update-desktop-database");
  tool("xdg-mime");
  EXPECT_EQ(state(), (DefaultHandlerState{K::NotDefault, ""}));
  host::fake::FakeDesktop desktop;
  AssocStore s = store();
  EXPECT_EQ(set_default_handler(s, &desktop), (DefaultHandlerState{K::AlreadyDefault, ""}));
  std::string list = slurp(mimeapps());
  // The pattern joins the group header to the line below it, so our entry has to come first in its
  // group.
  EXPECT_NE(list.find("[Default Applications]\ntext/markdown=com.ravlo.md.markdown.desktop;"), std::string::npos)
      << list;
  EXPECT_NE(list.find("[Added Associations]\ntext/markdown=com.ravlo.md.markdown.desktop;"), std::string::npos) << list;
  // Announced through argument vectors, never a shell line.
  ASSERT_EQ(desktop.spawned.size(), 2u);
  EXPECT_EQ(desktop.spawned[0], (std::vector<std::string>{(root / "bin/update-desktop-database").string(),
                                                          env.data_home + "/applications"}));
  EXPECT_EQ(desktop.spawned[1],
            (std::vector<std::string>{(root / "bin/xdg-mime").string(), "default", kDesktopId, "text/markdown"}));
  // Already ours: nothing more is written.
  EXPECT_EQ(set_default_handler(s, &desktop), (DefaultHandlerState{K::AlreadyDefault, ""}));
  EXPECT_EQ(slurp(mimeapps()), list);
}

// The installed check outranks the type lookup: mimeapps.list already names our id, yet the state
// stays Unsupported until an entry exists whose Exec names env.exe.
TEST_F(Association, NotInstalledWhateverTheTypesSay) {
  put(mimeapps(), "[Default Applications]\ntext/markdown=com.ravlo.md.markdown.desktop;\n");
  EXPECT_EQ(state(), (DefaultHandlerState{K::Unsupported, "notInstalled"}));
  // Installed from another place: the entry names the old location.
  put(entry(), "[Desktop Entry]\nExec=\"/old/place/ravlomd\" %F\n");
  EXPECT_EQ(state(), (DefaultHandlerState{K::Unsupported, "notInstalled"}));
  // An entry without an Exec line.
  put(entry(), "[Desktop Entry]\nName=ravloMD\n");
  EXPECT_EQ(state(), (DefaultHandlerState{K::Unsupported, "notInstalled"}));
}

// ASCII letters match in either case, so /OPT/ravlo md/RAVLOMD names /opt/Ravlo MD/ravlomd. Ä and
// ä lie outside ASCII and must match exactly, so that pair fails although PFEL and pfel would
// fold. Arguments after the path do not matter.
TEST_F(Association, TheExecutableIsMatchedIgnoringAsciiCaseOnly) {
  EXPECT_TRUE(command_names_exe(R"("/OPT/ravlo md/RAVLOMD" --new %U)", "/opt/Ravlo MD/ravlomd"));
  EXPECT_TRUE(command_names_exe(R"(C:\PROGRAM FILES\ravlo\ravlomd.exe "%1")", R"(c:\program files\Ravlo\ravlomd.exe)"));
  EXPECT_FALSE(command_names_exe("/opt/ÄPFEL/ravlomd %F", "/opt/äpfel/ravlomd"));
  EXPECT_FALSE(command_names_exe("/opt/other/ravlomd %F", "/opt/Ravlo MD/ravlomd"));
}

// With two types in play, one foreign choice blocks the whole takeover. Writing the free type
// would leave .md and .markdown split between two programs.
TEST_F(Association, AnotherProgramsChoiceIsNeverWrittenOver) {
  install();
  separate_markdown_type();
  const std::string chosen = "[Default Applications]\ntext/x-markdown=org.gnome.TextEditor.desktop;\n";
  put(mimeapps(), chosen);
  // The detail is the other program's id without .desktop, followed by the extension it holds.
  EXPECT_EQ(state(), (DefaultHandlerState{K::NeedsUserAction, "org.gnome.TextEditor (.markdown)"}));
  AssocStore s = store();
  host::fake::FakeDesktop desktop;
  EXPECT_EQ(set_default_handler(s, &desktop),
            (DefaultHandlerState{K::NeedsUserAction, "org.gnome.TextEditor (.markdown)"}));
  // Not even the unclaimed ".md".
  EXPECT_EQ(slurp(mimeapps()), chosen);
  EXPECT_TRUE(desktop.spawned.empty());
}

// The user's file is asked first, then the older one. A list with only blanks and semicolons
// counts as no choice, so the search moves on; with nothing found the state is NotDefault.
TEST_F(Association, WhichChoiceCounts) {
  install();
  const fs::path older = fs::path(env.data_home) / "applications/mimeapps.list";
  struct Case {
    const char* user;   // $XDG_CONFIG_HOME/mimeapps.list
    const char* older;  // $XDG_DATA_HOME/applications/mimeapps.list
    DefaultHandlerState expected;
  };
  const Case cases[] = {
      // The user's choice wins over the older per-user default.
      {"[Default Applications]\ntext/markdown=com.ravlo.md.markdown.desktop\n",
       "[Default Applications]\ntext/markdown=other.desktop\n",
       {K::AlreadyDefault, ""}},
      // An empty choice falls through.
      {"[Default Applications]\ntext/markdown=\n",
       "[Default Applications]\ntext/markdown=other.desktop;\n",
       {K::NeedsUserAction, "other (.md)"}},
      {"[Default Applications]\ntext/markdown= ; ;\n", "", {K::NotDefault, ""}},
      // Our id in another letter case is another program.
      {"[Default Applications]\ntext/markdown=COM.ravlo.md.markdown.desktop\n",
       "",
       {K::NeedsUserAction, "COM.ravlo.md.markdown (.md)"}},
      // Other groups and other types do not count.
      {"[Added Associations]\ntext/markdown=other.desktop\n[Default Applications]\ntext/plain=other.desktop\n",
       "",
       {K::NotDefault, ""}},
  };
  for (const auto& c : cases) {
    // Both files are rewritten for each case, even with empty text, so no choice from the case
    // before leaks into this one.
    put(mimeapps(), c.user);
    put(older, c.older);
    EXPECT_EQ(state(), c.expected) << c.user;
  }
}

TEST_F(Association, PartialTakeOverWritesOnlyTheMissingType) {
  install();
  separate_markdown_type();
  put(mimeapps(),
      "# mine\n[Default Applications]\ntext/markdown=com.ravlo.md.markdown.desktop;\ntext/plain=gedit.desktop;\n");
  EXPECT_EQ(state(), (DefaultHandlerState{K::NotDefault, ""}));
  AssocStore s = store();
  host::fake::FakeDesktop desktop;
  EXPECT_EQ(set_default_handler(s, &desktop), (DefaultHandlerState{K::AlreadyDefault, ""}));
  // The new default goes in as the last line of the existing group, and the missing group is
  // appended after a blank line. It lists text/x-markdown alone, because text/markdown was ours
  // already. The comment and the gedit line keep their places.
  EXPECT_EQ(slurp(mimeapps()),
            "# mine\n[Default Applications]\ntext/markdown=com.ravlo.md.markdown.desktop;\ntext/plain=gedit.desktop;\n"
            "text/x-markdown=com.ravlo.md.markdown.desktop;\n\n"
            "[Added Associations]\ntext/x-markdown=com.ravlo.md.markdown.desktop;\n");
}

TEST_F(Association, AnUnwritableConfigFolderIsNoPermission) {
  install();
  // A regular file stands where a parent folder is needed, so creating home/blocker/config fails
  // whoever runs the test. Taking away write permission would not stop root.
  put(root / "home/blocker", "a file");
  env.config_home = (root / "home/blocker/config").string();
  AssocStore s = store();
  EXPECT_EQ(set_default_handler(s, nullptr), (DefaultHandlerState{K::Unsupported, "noPermission"}));
}

// The name is what follows the last backslash, less a closing .exe or .desktop. The suffix is
// matched with its case, so Tool.EXE stays whole, and a text ending in a backslash gives an empty
// name.
TEST_F(Association, DisplayNames) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(Applications\notepad.exe)", "notepad"},
      {"Typora.md", "Typora.md"},
      {R"(a\b\Tool.EXE)", "Tool.EXE"},
      {"org.gnome.TextEditor.desktop", "org.gnome.TextEditor"},
      {R"(trailing\)", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(handler_display_name(in), out) << in;
}

TEST_F(Association, OpenCommandSurvivesTheEntryFileEscapes) {
  // Has to be set before install(), which writes the entry from env.exe. In the command, the
  // dollar sign, the double quote and the backslash each get a backslash in front, and % is
  // doubled: \100% becomes \\100%%.
  env.exe = R"(/opt/we$ird "dir"\100%/ravlomd)";
  install();
  EXPECT_EQ(expected_open_command(*env.exe), R"("/opt/we\$ird \"dir\"\\100%%/ravlomd" %F)");
  EXPECT_EQ(store().read_open_command(), expected_open_command(*env.exe));
}

// A command is rewritten only if it names our executable and differs from the expected one. Other
// letter case, %U, extra options or an env prefix still count as ours.
TEST_F(Association, SetUpRepairsOnlyOurOwnCommand) {
  struct Case {
    std::optional<std::string> exec;  // none: no desktop entry
    bool rewritten;
  };
  const Case cases[] = {
      {"\"/OPT/ravlo md/RAVLOMD\" %U", true},
      {"/opt/Ravlo\\sMD/ravlomd --new %f", true},  // an escaped space still names the path
      {"env FOO=1 \"/opt/Ravlo MD/ravlomd\"", true},
      {"\"/opt/Ravlo MD/ravlomd\" %F", false},
      {"\"/usr/bin/other\" %F", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Clears the entry of the case before; the last case depends on starting without one.
    fs::remove_all(fs::path(env.data_home) / "applications");
    std::string before;
    if (c.exec) {
      before = "[Desktop Entry]\nName=ravloMD\nExec=" + *c.exec + "\nMimeType=text/markdown;\n";
      put(entry(), before);
    }
    AssocStore s = store();
    repair_open_command(s);
    if (!c.exec) {
      EXPECT_FALSE(fs::exists(entry()));
    } else if (c.rewritten) {
      EXPECT_EQ(slurp(entry()),
                "[Desktop Entry]\nName=ravloMD\nExec=\"/opt/Ravlo MD/ravlomd\" %F\nMimeType=text/markdown;\n")
          << *c.exec;
    } else {
      EXPECT_EQ(slurp(entry()), before) << *c.exec;
    }
  }
}

TEST_F(Association, DefaultAppsSettingsOpenWithTheDesktopsTool) {
  host::fake::FakeDesktop desktop;
  auto none = open_default_apps_settings(store(), desktop);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "未找到可打开默认应用设置的系统工具");

  tool("gnome-control-center");
  tool("systemsettings");
  // Both tools exist now, so current_desktop decides: KDE picks systemsettings, an empty value
  // gnome-control-center.
  env.current_desktop = "KDE";
  ASSERT_TRUE(open_default_apps_settings(store(), desktop).ok());
  env.current_desktop = "";
  ASSERT_TRUE(open_default_apps_settings(store(), desktop).ok());
  // Three calls, two launches: the call that found no tool started nothing.
  ASSERT_EQ(desktop.spawned.size(), 2u);
  EXPECT_EQ(desktop.spawned[0],
            (std::vector<std::string>{(root / "bin/systemsettings").string(), "kcm_componentchooser"}));
  EXPECT_EQ(desktop.spawned[1],
            (std::vector<std::string>{(root / "bin/gnome-control-center").string(), "default-apps"}));

  desktop.fail_spawn = true;
  auto failed = open_default_apps_settings(store(), desktop);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "fake spawn failure");
}

// The commands read the process environment: a temporary HOME and XDG_*.
TEST_F(Association, CommandsWorkAgainstTheProcessEnvironment) {
  const char* keys[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "PATH"};
  std::vector<std::optional<std::string>> saved;
  // Copies each value, because a pointer from getenv may not outlast the setenv calls below. An
  // empty optional marks a variable that was unset, which differs from one set to an empty string.
  for (const char* k : keys)
    saved.push_back(std::getenv(k) ? std::optional<std::string>(std::getenv(k)) : std::nullopt);
  setenv("HOME", (root / "home").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  // Keeps the machine's own MIME files and tools out of the result. The bin folder is empty here,
  // hence the failing settings command further down.
  setenv("XDG_DATA_DIRS", (root / "usr/share").c_str(), 1);
  setenv("PATH", (root / "bin").c_str(), 1);

  AssocEnv process = AssocEnv::from_process();
  EXPECT_EQ(process.data_home, (root / "home/.local/share").string());
  EXPECT_EQ(process.config_home, (root / "home/.config").string());
  ASSERT_TRUE(process.exe.has_value());
  // The entry has to name the running test program; otherwise the commands would answer
  // notInstalled, not notDefault.
  ASSERT_TRUE(AssocStore(process).install_desktop_entry(*process.exe).ok());

  host::Builder b;
  b.invoke_handler(bridge::invoke_dispatcher);
  host::fake::FakeApp app(std::move(b));
  EXPECT_EQ(app.call("main", "get_default_handler_state")->value, (Json{{"state", "notDefault"}}));
  EXPECT_EQ(app.call("main", "set_default_handler")->value, (Json{{"state", "alreadyDefault"}}));
  auto settings = app.call("main", "open_default_apps_settings");
  EXPECT_FALSE(settings->ok);
  EXPECT_EQ(settings->value, "未找到可打开默认应用设置的系统工具");

  for (size_t i = 0; i < std::size(keys); ++i) {
    if (saved[i])
      setenv(keys[i], saved[i]->c_str(), 1);
    else
      unsetenv(keys[i]);
  }
}

TEST(DefaultHandlerState, JsonForms) {
  EXPECT_EQ(default_handler_state_json({K::AlreadyDefault, ""}).dump(), R"({"state":"alreadyDefault"})");
  EXPECT_EQ(default_handler_state_json({K::NotDefault, ""}).dump(), R"({"state":"notDefault"})");
  // The detail goes under current here and under reason for Unsupported; the other two states
  // leave it out. The j delimiter is needed because the text contains a parenthesis followed by a
  // quote, which would end a plain raw string.
  EXPECT_EQ(default_handler_state_json({K::NeedsUserAction, "x (.md)"}).dump(),
            R"j({"state":"needsUserAction","current":"x (.md)"})j");
  EXPECT_EQ(default_handler_state_json({K::Unsupported, "noPermission"}).dump(),
            R"({"state":"unsupported","reason":"noPermission"})");
}

}  // namespace
