/*
 * Checks which commands a window may call, judged by command name, window label and content
 * origin. A fake application whose handlers all answer "ran" is given the real permission check,
 * so the answer alone shows whether a call got through. The same cases are also put to the check
 * directly, and both routes must agree down to the refusal text. Further tests compare the command
 * catalogue with the grant table, pin the table's size and shape, and try the label patterns by
 * themselves.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "access/permissions.h"
#include "host/fake/fake_app.h"

namespace {

constexpr const char* kOwn = "ravlomd://localhost";
constexpr const char* kRemote = "https://example.com";

// An application whose every plugin (and the program's handler) answers
// "ran", so an admitted call is told apart from a refused one by its answer.
host::fake::FakeApp make_app() {
  host::Builder b;
  // A set, so a plugin that is both in the catalogue and added by hand below is registered once.
  std::set<std::string> plugins;
  for (const auto& [plugin, commands] : permissions::command_catalogue()) plugins.insert(plugin);
  plugins.insert(std::string(permissions::kChannelFetchPlugin));
  plugins.insert("nosuch");  // exists here, but the table knows nothing of it
  for (const auto& name : plugins) {
    host::Plugin p;
    p.name = name;
    // Returning true reports the call as handled. The handler never looks at the command, so even
    // a command the real plugin lacks would answer "ran" once admitted.
    p.command = [](host::App&, const std::string&, host::Invocation& inv) {
      inv.responder->resolve("ran");
      return true;
    };
    b.plugin(std::move(p));
  }
  // Receives commands without the "plugin:" prefix, such as take_pending_open_files.
  b.invoke_handler([](host::App&, host::Invocation& inv) {
    inv.responder->resolve("ran");
    return true;
  });
  host::Context ctx;
  // The one real part of this application; every refusal seen through it comes from here.
  ctx.permissions = permissions::make_permission_check();
  return host::fake::FakeApp(std::move(b), ctx);
}

TEST(Permissions, CommandByWindowByOrigin) {
  const std::string channel =
      "plugin:" + std::string(permissions::kChannelFetchPlugin) + "|" + std::string(permissions::kChannelFetchCommand);
  struct Case {
    std::string command;
    std::string label;
    std::string origin;
    bool admitted;
  };
  const std::vector<Case> cases = {
      // Editor windows, and only they.
      {"plugin:window|set_title", "main", kOwn, true},
      {"plugin:window|set_title", "w-12", kOwn, true},
      {"plugin:window|set_title", "w-", kOwn, true},
      {"plugin:window|set_title", "Main", kOwn, false},
      {"plugin:window|set_title", "main2", kOwn, false},
      {"plugin:window|set_title", "W-1", kOwn, false},
      {"plugin:window|set_title", "pdf-export-1", kOwn, false},
      {"plugin:window|set_title", "", kOwn, false},
      // Own content only.
      {"plugin:window|set_title", "main", kRemote, false},
      {"plugin:window|set_title", "main", "ravlomd://localhost.example.com", false},
      {"plugin:window|set_title", "main", "", false},
      {"plugin:fs|read_text_file", "w-1", kRemote, false},
      // The window operations granted beyond the default set, and some of it.
      {"plugin:window|set_theme", "w-3", kOwn, true},
      {"plugin:window|set_fullscreen", "w-3", kOwn, true},
      {"plugin:window|is_fullscreen", "w-3", kOwn, true},
      {"plugin:window|hide", "w-3", kOwn, true},
      {"plugin:window|destroy", "w-3", kOwn, true},
      {"plugin:window|show", "w-3", kOwn, true},
      {"plugin:window|unminimize", "w-3", kOwn, true},
      {"plugin:window|set_focus", "w-3", kOwn, true},
      {"plugin:window|close", "main", kOwn, false},
      {"plugin:window|minimize", "main", kOwn, false},
      {"plugin:webview|set_webview_zoom", "main", kOwn, false},
      {"plugin:webview|webview_size", "main", kOwn, true},
      // Shell: links only, never processes.
      {"plugin:shell|open", "main", kOwn, true},
      {"plugin:shell|execute", "main", kOwn, false},
      {"plugin:shell|spawn", "main", kOwn, false},
      {"plugin:shell|kill", "main", kOwn, false},
      {"plugin:shell|stdin_write", "main", kOwn, false},
      // Global shortcuts are registered natively; the page gets none.
      {"plugin:global-shortcut|register", "main", kOwn, false},
      {"plugin:global-shortcut|unregister_all", "main", kOwn, false},
      // File access without watching, seeking or line-wise reading.
      {"plugin:fs|read_text_file", "main", kOwn, true},
      {"plugin:fs|write", "main", kOwn, true},
      {"plugin:fs|open", "main", kOwn, true},
      {"plugin:fs|read_text_file_lines", "main", kOwn, false},
      {"plugin:fs|watch", "main", kOwn, false},
      {"plugin:fs|seek", "main", kOwn, false},
      {"plugin:fs|truncate", "main", kOwn, false},
      // The remaining default sets.
      {"plugin:dialog|open", "main", kOwn, true},
      {"plugin:notification|notify", "main", kOwn, true},
      {"plugin:updater|download_and_install", "main", kOwn, true},
      {"plugin:app|framework_version", "main", kOwn, true},
      {"plugin:app|exit", "main", kOwn, false},
      {"plugin:event|emit_to", "main", kOwn, true},
      {"plugin:path|resolve_directory", "main", kOwn, true},
      {"plugin:menu|popup", "main", kOwn, true},
      {"plugin:tray|set_icon", "main", kOwn, true},
      {"plugin:resources|close", "main", kOwn, true},
      // A plugin the table does not know is refused, not "not found", and so
      // is a name without a command part.
      {"plugin:nosuch|thing", "main", kOwn, false},
      {"plugin:nope", "main", kOwn, false},
      {"plugin:", "main", kOwn, false},
      // Channel data: any window of the own content.
      {channel, "main", kOwn, true},
      {channel, "pdf-export-2", kOwn, true},
      {channel, "main", kRemote, false},
      // The program's own commands never meet the table.
      {"take_pending_open_files", "pdf-export-1", kOwn, true},
      {"add_fs_file_scope", "anything", kOwn, true},
  };
  auto app = make_app();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " / " + c.label + " / " + c.origin);
    // Goes the whole way through the application, while check_call below asks for the bare
    // verdict; a difference between them means the check is wired in wrongly.
    auto answer = app.call(c.label, c.command, Json::object(), c.origin);
    // Must end the test, since the answer is dereferenced from here on.
    ASSERT_TRUE(answer.has_value());
    auto direct = permissions::check_call(c.command, c.label, c.origin);
    if (c.admitted) {
      EXPECT_TRUE(answer->ok) << answer->value.dump();
      EXPECT_EQ(answer->value, "ran");
      EXPECT_TRUE(direct.ok()) << direct.error();
    } else {
      // One text serves every kind of refusal, whether the label, the origin, the command or the
      // plugin is at fault, so the page cannot tell which it was.
      const std::string refusal = "Command " + c.command + " not allowed by ACL";
      EXPECT_FALSE(answer->ok);
      EXPECT_EQ(answer->value, refusal);
      // Stops before error() is read from a verdict that holds none.
      ASSERT_FALSE(direct.ok());
      EXPECT_EQ(direct.error(), refusal);
      EXPECT_EQ(permissions::command_not_allowed(c.command), refusal);
    }
  }
}

TEST(Permissions, EveryCatalogueCommandOutsideTheTableIsRefused) {
  const auto& table = permissions::grant_table();
  // Pins the total: 8 + 14 + 5 + 4 + 14 + 43 = 88. A new catalogue command without a grant raises
  // it, and a grant for a command refused so far lowers it, so either change has to be made here
  // too.
  size_t refused = 0;
  for (const auto& [plugin, commands] : permissions::command_catalogue()) {
    for (const auto& command : commands) {
      const std::string name = "plugin:" + plugin + "|" + command;
      // The label and origin are ones the table admits, so only a missing entry can cause a
      // refusal.
      auto verdict = permissions::check_call(name, "main", kOwn);
      EXPECT_EQ(verdict.ok(), table.count(name) == 1) << name;
      if (!verdict.ok()) ++refused;
    }
  }
  // app 8, fs 14, global-shortcut 5, shell 4, webview 14, window 43.
  EXPECT_EQ(refused, 88u);
}

TEST(Permissions, TableHoldsOneEditorWindowGrantPerAllowingPermission) {
  const auto& table = permissions::grant_table();
  EXPECT_EQ(table.size(), 140u);
  // Counts grants rather than commands. Of 141 grants, two belong to plugin:shell|open, which
  // leaves 139 for the other 139 commands.
  size_t grants = 0;
  for (const auto& [name, list] : table) {
    grants += list.size();
    for (const auto& g : list) {
      EXPECT_EQ(g.context, permissions::CommandGrant::Context::Local) << name;
      // Compared as an ordered list, so swapping the two patterns fails as well.
      EXPECT_EQ(g.window_patterns, (std::vector<std::string>{"main", "w-*"})) << name;
      EXPECT_TRUE(g.webview_patterns.empty()) << name;
      EXPECT_FALSE(g.scope.has_value()) << name;
    }
  }
  EXPECT_EQ(grants, 141u);
  EXPECT_EQ(table.at("plugin:shell|open").size(), 2u);
  size_t window_commands = 0;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; the result adds 0 or 1.
  for (const auto& [name, list] : table) window_commands += name.rfind("plugin:window|", 0) == 0;
  EXPECT_EQ(window_commands, 36u);
}

TEST(Permissions, WildcardPatternsMatchWholeLabels) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  };
  // A star stands for any run of characters, including none, and the rest must cover the label
  // from end to end. For "a*b" against "abab" the star has to take "ba": stopping at the first "b"
  // would leave "ab" over and wrongly refuse. "abc" fails because nothing covers the "c".
  const std::vector<Case> cases = {
      {"main", "main", true},   {"main", "mainx", false}, {"main", "mai", false}, {"w-*", "w-", true},
      {"w-*", "w-10", true},    {"w-*", "w", false},      {"w-*", "xw-1", false}, {"*", "", true},
      {"a*b*c", "axbyc", true}, {"a*b", "abab", true},    {"a*b", "abc", false},  {"*-1", "w-1", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(permissions::match_pattern(c.pattern, c.label), c.match) << c.pattern << " " << c.label;
}

}  // namespace
