/*
 * Reads a page's call message and routes the resulting call to a plugin or to the program's
 * handler. The two steps are separate: parse_call_message only checks size, depth and shape, while
 * route_call decides who may answer. A command that takes the call answers through the responder;
 * route_call itself only sends refusals.
 */
#include "host/call_route.h"

#include "base/bounded_json.h"

namespace host {

std::string command_not_found(std::string_view command) { return "Command " + std::string(command) + " not found"; }
std::string command_not_allowed(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

Result<CallMessage> parse_call_message(std::string_view text) {
  auto parsed = base::parse_json_bounded(text, base::JsonLimits{kCallMessageMaxBytes, kCallArgsMaxDepth});
  if (!parsed) {
    switch (parsed.error().kind) {
      case base::JsonParseError::Kind::TooLarge:
        return err("call message too large: " + std::to_string(text.size()) + " bytes (limit " +
                   std::to_string(kCallMessageMaxBytes) + ")");
      case base::JsonParseError::Kind::TooDeep:
        return err("call arguments nested too deeply (limit " + std::to_string(kCallArgsMaxDepth) + " levels)");
      case base::JsonParseError::Kind::Syntax: return err("invalid call");
    }
  }
  Json& call = parsed.value();
  if (!call.is_object()) return err("invalid call");
  auto cmd = call.find("cmd");
  if (cmd == call.end() || !cmd->is_string()) return err("invalid call");
  // The payload starts as an empty object and stays so when "args" is absent. The type of "args"
  // is not checked here.
  CallMessage message;
  message.command = std::move(cmd->get_ref<std::string&>());
  // Moved, never copied: the arguments are the page's and may be large.
  if (auto args = call.find("args"); args != call.end()) message.payload = std::move(*args);
  return message;
}

void route_call(App& app, const std::vector<Plugin>& plugins, const InvokeHandler& handler, Invocation& inv) {
  const std::string& command = inv.command;
  if (command.rfind("plugin:", 0) == 0) {
    auto bar = command.find('|');
    // A name without its command part has no entry in the permission table.
    if (bar == std::string::npos) {
      inv.responder->reject(command_not_allowed(command));
      return;
    }
    // "plugin:dialog|open" has its bar at 13, so the plugin is the 6 characters from 7, "dialog",
    // and the name is "open".
    std::string plugin = command.substr(7, bar - 7);
    std::string name = command.substr(bar + 1);
    const auto& perms = app.context().permissions;
    // Without a permission table every plugin command is refused. This check comes before the
    // plugin lookup, so a forbidden command gets the same answer whether or not the plugin exists.
    if (!perms || !perms->allowed(inv.window_label, inv.origin, plugin, name)) {
      inv.responder->reject(command_not_allowed(command));
      return;
    }
    for (const auto& p : plugins) {
      // A false return means the plugin does not know the command, and the search goes on.
      if (p.name == plugin && p.command && p.command(app, name, inv)) return;
    }
    inv.responder->reject(command_not_found(command));
    return;
  }
  // Pages of any other origin (a navigated-away page, the PDF paper window)
  // never reach the program's commands.
  if (inv.origin != kOwnOrigin || !handler || !handler(app, inv)) {
    inv.responder->reject(command_not_found(command));
  }
}

}  // namespace host
