/*
 * Wraps a command table as a plugin and finds the window a plugin call may act on.
 */
#include "plugins/plugin_table.h"

#include <memory>

#include "bridge/decode.h"

namespace plugins {

host::Plugin make_table_plugin(std::string name, std::vector<bridge::CommandSpec> commands, std::string page_script) {
  // The command handler shares ownership, so the table lives as long as any copy of the plugin's
  // handler.
  auto table = std::make_shared<const bridge::Dispatcher>(std::move(commands));
  host::Plugin plugin;
  plugin.name = std::move(name);
  plugin.command = [table](host::App& app, const std::string& command, host::Invocation& call) {
    return table->dispatch_as(app, command, call);
  };
  plugin.page_script = std::move(page_script);
  return plugin;
}

Result<host::Window*> calling_window(host::App& app, const host::Invocation& call) {
  auto label = bridge::opt_text_arg(call, "label");
  if (!label) return err(label.error());
  // Compared before the lookup, so another window's label is refused whether or not that window
  // exists.
  if (label.value() && *label.value() != call.window_label)
    return err("window `" + *label.value() + "` can only be controlled by its own page");
  // The calling window can already be gone, which is reported as an error.
  host::Window* w = app.window(call.window_label);
  if (w == nullptr) return err("window not found: " + call.window_label);
  return w;
}

}  // namespace plugins
