/*
 * Answers the page's questions about the application, from its context or from constants, through
 * a table of inline commands. Nothing here holds state: a command reads the App it is given, or
 * ignores it, and returns one JSON value or an error. The two listener commands share one
 * function, which only checks its arguments.
 */
#include "plugins/app_plugin.h"

#include "bridge/decode.h"
#include "plugins/plugin_table.h"

namespace plugins {

namespace {

using bridge::Answer;

// Application-level listeners (back button and the like) have no native
// source here; registering one is accepted and nothing is ever sent to it.
Answer accept_listener(host::App&, const host::Invocation& call) {
  // Both arguments are decoded before the null answer, so a call with a missing or ill-typed one
  // is an error; neither value is kept.
  auto event = bridge::text_arg(call, "event");
  if (!event) return err(event.error());
  auto handler = bridge::u64_arg(call, "handler");
  if (!handler) return err(handler.error());
  return Json(nullptr);
}

}  // namespace

host::Plugin make_app_plugin() {
  return make_table_plugin(
      "app",
      {
          bridge::inline_command("name",
                                 [](host::App& app, const host::Invocation&) -> Answer {
                                   // The package's name wins; product_name answers only when that
                                   // name is empty.
                                   const auto& c = app.context();
                                   return Json(c.package.name.empty() ? c.product_name : c.package.name);
                                 }),
          bridge::inline_command("version",
                                 [](host::App& app, const host::Invocation&) -> Answer {
                                   return Json(app.context().package.version.text());
                                 }),
          bridge::inline_command(
              "identifier",
              [](host::App& app, const host::Invocation&) -> Answer { return Json(app.context().identifier); }),
          bridge::inline_command("bundle_type",
                                 [](host::App&, const host::Invocation&) -> Answer { return Json(nullptr); }),
          bridge::inline_command("supports_multiple_windows",
                                 [](host::App&, const host::Invocation&) -> Answer { return Json(true); }),
          bridge::inline_command("framework_version",
                                 [](host::App&, const host::Invocation&) -> Answer { return Json(kFrameworkVersion); }),
          bridge::inline_command("register_listener", accept_listener),
          bridge::inline_command("remove_listener", accept_listener),
      });
}

}  // namespace plugins
