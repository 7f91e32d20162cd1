/*
 * Builds the tray menu and maps its item ids, tray icon clicks and the new-document shortcut to
 * actions. Showing and hiding act on the window directly, whereas quitting and new documents are
 * sent as events to the router's window. The ids tie the two halves together: an entry does
 * something only if on_tray_menu_event has a branch for its id.
 */
#include "shell/tray_menu.h"

#include <cstdio>

#include "base/log.h"
#include "bridge/events.h"
#include "shell/window_router.h"

std::vector<host::TrayMenuEntry> tray_menu_entries() {
  using host::TrayMenuEntry;
  return {
      TrayMenuEntry::item(kTrayShow, "显示窗口"),
      TrayMenuEntry::item(kTrayHide, "隐藏窗口"),
      TrayMenuEntry::item(kTrayNewWindow, "新建窗口"),
      TrayMenuEntry::separator(),
      TrayMenuEntry::item(kTrayQuit, "退出"),
      TrayMenuEntry::separator(),
      TrayMenuEntry::item(kTrayForceQuit, "强制退出（不保存）"),
  };
}

void on_tray_menu_event(host::App& app, const std::string& item_id) {
  if (item_id == kTrayShow) {
    // With no target window, this does nothing.
    if (host::Window* target = find_router_window(app)) focus_window(*target);
  } else if (item_id == kTrayHide) {
    if (host::Window* target = find_router_window(app)) (void)target->hide();
  } else if (item_id == kTrayNewWindow) {
    auto* router = app.state<WindowRouter>();
    if (!router) {
      base::log_line("window-router", "托盘新建窗口失败: 窗口路由未注册");
      return;
    }
    auto created = create_editor_window(app, *router);
    if (!created) {
      // There is no caller to return an error to, so failures end up in the log.
      base::log_line("window-router", "托盘新建窗口失败: " + created.error());
      return;
    }
    focus_window(*created.value());
  } else if (item_id == kTrayQuit) {
    // This only emits a request; the app is not ended here, unlike in the forced branch below.
    emit_to_router_window(app, std::string(bridge::events::kAppQuitRequested));
  } else if (item_id == kTrayForceQuit) {
    // No quit coordination: nothing is saved.
    app.exit(0);
  }
}

void on_tray_icon_event(host::App& app, const host::TrayIconEvent& event) {
  using E = host::TrayIconEvent;
  // One click can be reported as press and release; acting on both would focus twice.
  if (event.kind != E::Kind::Click || event.button != E::Button::Left || event.state != E::ButtonState::Up) return;
  if (host::Window* target = find_router_window(app)) focus_window(*target);
}

void on_new_document_shortcut(host::App& app, host::ShortcutState state) {
  if (state == host::ShortcutState::Pressed) emit_to_router_window(app, std::string(bridge::events::kMenuNewDocument));
}
