// The grant table and the built-in plugins side by side: every granted
// command of these plugins reaches a plugin that serves it, except the few
// this platform does not offer, which answer "not found" rather than act.
#include <gtest/gtest.h>

#include <set>

#include "access/fs_scope.h"
#include "access/permissions.h"
#include "host/fake/fake_app.h"
#include "plugins/app_plugin.h"
#include "plugins/dialog_plugin.h"
#include "plugins/event_plugin.h"
#include "plugins/fs_plugin.h"
#include "plugins/notification_plugin.h"
#include "plugins/path_plugin.h"
#include "plugins/shell_plugin.h"
#include "plugins/window_plugin.h"

namespace {

TEST(PluginGrants, GrantedCommandsReachTheirPlugins) {
  host::Builder b;
  ASSERT_TRUE(b.manage(std::make_shared<FsScope>()).ok());
  for (auto p : {plugins::make_app_plugin(), plugins::make_event_plugin(), plugins::make_window_plugin(),
                 plugins::make_path_plugin(), plugins::make_shell_plugin(), plugins::make_dialog_plugin(),
                 plugins::make_fs_plugin(), plugins::make_notification_plugin()})
    b.plugin(std::move(p));
  host::Context ctx;
  ctx.permissions = permissions::make_permission_check();
  ctx.windows.push_back(host::WindowOptions{});
  host::fake::FakeApp app(std::move(b), ctx);
  ASSERT_TRUE(app.start().ok());

  const std::set<std::string> ours = {"app", "event", "window", "path", "shell", "dialog", "fs", "notification"};
  std::set<std::string> unserved;
  size_t checked = 0;
  for (const auto& [name, grants] : permissions::grant_table()) {
    auto bar = name.find('|');
    if (name.rfind("plugin:", 0) != 0 || bar == std::string::npos || !ours.count(name.substr(7, bar - 7))) continue;
    SCOPED_TRACE(name);
    ++checked;
    // Naming another window keeps every command from acting: window
    // commands refuse it, the others miss their own arguments.
    auto a = app.call("main", name, {{"label", "nobody"}});
    ASSERT_TRUE(a.has_value());
    EXPECT_NE(a->value, "Command " + name + " not allowed by ACL");
    if (a->value == "Command " + name + " not found") unserved.insert(name);
  }
  EXPECT_GT(checked, 0u);
  const std::set<std::string> expected = {
      "plugin:fs|open",
      "plugin:fs|write",
      "plugin:window|activity_name",
      "plugin:window|available_monitors",
      "plugin:window|current_monitor",
      "plugin:window|cursor_position",
      "plugin:window|inner_position",
      "plugin:window|inner_size",
      "plugin:window|internal_toggle_maximize",
      "plugin:window|is_always_on_top",
      "plugin:window|is_closable",
      "plugin:window|is_decorated",
      "plugin:window|is_enabled",
      "plugin:window|is_maximizable",
      "plugin:window|is_maximized",
      "plugin:window|is_minimizable",
      "plugin:window|is_resizable",
      "plugin:window|monitor_from_point",
      "plugin:window|outer_size",
      "plugin:window|primary_monitor",
      "plugin:window|scene_identifier",
  };
  EXPECT_EQ(unserved, expected);
  EXPECT_NE(app.window("main"), nullptr);
  EXPECT_TRUE(app.fake_desktop().opened_urls.empty());
}

}  // namespace
