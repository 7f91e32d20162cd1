#include "app/setup.h"

#include <chrono>
#include <cstdio>

#include "app/boot_timing.h"
#include "app/start_file.h"
#include "base/log.h"
#include "host/start_trace.h"
#include "shell/startup_files.h"
#include "shell/tray_menu.h"
#include "shell/window_router.h"

SetupEnv SetupEnv::from_process() { return SetupEnv{process_command_line(), AssocEnv::from_process()}; }

Status<> setup_app(host::App& app, host::Tray& tray, host::GlobalShortcuts& shortcuts, const SetupEnv& env) {
  if (host::Window* main = app.window("main")) {
    auto theme = main->theme();
    host::Rgba color = (theme && *theme == host::Theme::Dark) ? kDarkBackground : kLightBackground;
    // The backend colours the window and, once that took, its web view.
    (void)main->set_background_color(color);
  }

  const auto files = startup_markdown_args(env.args, kRuntimeArgPathRules);
  // One file handed to the main window: its page gets the text with its first document.
  if (host::Window* main = app.window("main"); main && files.size() == 1)
    if (auto script = start_file_script(files.front())) (void)main->run_at_next_document_start(*script);
  route_open_files(app, files);

  {
    AssocStore store(env.assoc);
    repair_open_command(store);
    // Without an installer the program registers its own desktop entry on
    // first start, so the desktop can offer it for Markdown files. The
    // user's choice of handler is left alone.
    if (!store.read_open_command() && env.assoc.exe) (void)store.install_desktop_entry(*env.assoc.exe);
  }
  host::start_trace().mark("setup.association");

  const auto& icon = app.context().default_window_icon;
  if (!icon) return err("缺少窗口图标");
  host::TrayOptions options;
  options.icon = *icon;
  options.menu = tray_menu_entries();
  options.menu_on_left_click = false;
  options.on_menu = [&app](const std::string& id) { on_tray_menu_event(app, id); };
  options.on_icon = [&app](const host::TrayIconEvent& e) { on_tray_icon_event(app, e); };
  if (auto created = tray.create(std::move(options)); !created) return created;
  host::start_trace().mark("setup.tray");

  if (!shortcuts.available()) {
    base::log_line("shortcut", "当前桌面不支持全局快捷键（无 X11 显示），未注册 Ctrl+Shift+N");
  } else {
    auto registered = shortcuts.register_shortcut(
        kNewDocumentAccelerator, [&app](host::ShortcutState state) { on_new_document_shortcut(app, state); });
    if (!registered) return registered;
  }

  if (auto* clock = app.state<BootClock>()) clock->mark_setup(std::chrono::steady_clock::now());
  return ok();
}
