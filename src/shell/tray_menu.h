#pragma once
// What the tray menu, the tray icon and the new-document shortcut do. Each
// acts on the router's target window; none keeps state of its own.
#include <string>
#include <vector>

#include "host/host.h"
#include "host/tray.h"

inline constexpr const char* kTrayShow = "tray-show";
inline constexpr const char* kTrayHide = "tray-hide";
inline constexpr const char* kTrayNewWindow = "tray-new-window";
inline constexpr const char* kTrayQuit = "tray-quit";
inline constexpr const char* kTrayForceQuit = "tray-force-quit";
inline constexpr const char* kNewDocumentAccelerator = "<Control><Shift>N";

// The seven entries of the tray menu, top to bottom.
std::vector<host::TrayMenuEntry> tray_menu_entries();

void on_tray_menu_event(host::App& app, const std::string& item_id);
// Only a left click, at the button's release, brings the target forward.
void on_tray_icon_event(host::App& app, const host::TrayIconEvent& event);
// On the key press the target gets "menu-new-document"; a release does nothing.
void on_new_document_shortcut(host::App& app, host::ShortcutState state);
