/*
 * Turns operations on host::Window into commands that a page can call, answering each with a Json
 * value or an error. Two factories, act and set, wrap a plain function: they find the calling
 * window, read the one argument if there is one, and pass the outcome back as an Answer. No state
 * is kept between calls; what a wrapper needs is captured by value when the table is built.
 */
#include "plugins/window_plugin.h"

#include "bridge/decode.h"
#include "plugins/plugin_table.h"

namespace plugins {

namespace {

using bridge::Answer;
using bridge::CommandSpec;

Answer done(const Status<>& r) {
  if (!r) return err(r.error());
  return Json(nullptr);
}

// An empty theme becomes null, the same form read_theme accepts, so an answer from "theme" can be
// sent back through "set_theme" unchanged.
Json theme_name(std::optional<host::Theme> theme) {
  if (!theme) return nullptr;
  return *theme == host::Theme::Dark ? "dark" : "light";
}

// A command on the calling window with no argument besides `label`.
CommandSpec act(std::string name, Answer (*fn)(host::Window&)) {
  // fn is a plain function pointer, so the lambdas passed from the table must capture nothing.
  return bridge::inline_command(std::move(name), [fn](host::App& app, const host::Invocation& call) -> Answer {
    auto w = calling_window(app, call);
    if (!w) return err(w.error());
    return fn(**w);
  });
}

// A setter whose one argument is `value`.
template <class T>
CommandSpec set(std::string name, bridge::Reader<T> reader, Status<> (*fn)(host::Window&, const T&)) {
  // The window is resolved before the value is read, so a call that fails on both gets the
  // window's error. T is spelled out at each use because a lambda converts to the function pointer
  // only once T is fixed.
  return bridge::inline_command(std::move(name), [reader, fn](host::App& app, const host::Invocation& call) -> Answer {
    auto w = calling_window(app, call);
    if (!w) return err(w.error());
    auto value = bridge::arg<T>(call, "value", reader);
    // This tests the Result, not the value inside it: a null theme is a success holding an empty
    // optional and still reaches fn.
    if (!value) return err(value.error());
    return done(fn(**w, *value));
  });
}

// The index follows the order of the names listed here, so "dark" gives 1 and therefore Dark;
// reordering the list would swap the themes.
Result<std::optional<host::Theme>> read_theme(const Json& v) {
  if (v.is_null()) return std::optional<host::Theme>();
  auto index = bridge::read_unit_variant(v, {"light", "dark"});
  if (!index) return err(index.error());
  return std::optional<host::Theme>(*index == 0 ? host::Theme::Light : host::Theme::Dark);
}

}  // namespace

host::Plugin make_window_plugin() {
  std::vector<CommandSpec> commands = {
      act("show", [](host::Window& w) { return done(w.show()); }),
      act("hide", [](host::Window& w) { return done(w.hide()); }),
      act("unminimize", [](host::Window& w) { return done(w.unminimize()); }),
      act("set_focus", [](host::Window& w) { return done(w.set_focus()); }),
      act("destroy", [](host::Window& w) { return done(w.destroy()); }),
      act("title", [](host::Window& w) -> Answer { return Json(w.title()); }),
      act("theme", [](host::Window& w) -> Answer { return theme_name(w.theme()); }),
      act("is_fullscreen", [](host::Window& w) -> Answer { return Json(w.is_fullscreen()); }),
      act("is_visible", [](host::Window& w) -> Answer { return Json(w.is_visible()); }),
      act("is_minimized", [](host::Window& w) -> Answer { return Json(w.is_minimized()); }),
      act("is_focused", [](host::Window& w) -> Answer { return Json(w.is_focused()); }),
      act("outer_position",
          [](host::Window& w) -> Answer {
            auto p = w.outer_position();
            if (!p) return err(p.error());
            return Json{{"x", p->x}, {"y", p->y}};
          }),
      act("scale_factor",
          [](host::Window& w) -> Answer {
            auto f = w.scale_factor();
            if (!f) return err(f.error());
            return Json(*f);
          }),
      set<std::string>("set_title", bridge::read_text,
                       [](host::Window& w, const std::string& title) { return w.set_title(title); }),
      set<std::optional<host::Theme>>(
          "set_theme", read_theme,
          [](host::Window& w, const std::optional<host::Theme>& theme) { return w.set_theme(theme); }),
      set<bool>("set_fullscreen", bridge::read_bool,
                [](host::Window& w, const bool& on) { return w.set_fullscreen(on); }),
      bridge::inline_command(
          "get_all_windows",
          [](host::App& app, const host::Invocation&) -> Answer { return Json(app.window_labels()); }),
  };
  return make_table_plugin("window", std::move(commands));
}

}  // namespace plugins
