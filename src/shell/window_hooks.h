#pragma once
// The one window-event hook: keeps the router, the document leases and an
// open quit round in step with the windows.
#include <string>
#include <vector>

#include "host/host.h"

// Focus gained by an editor window: remember it as the router's target.
// Page load started: clear the window's ready mark and tell the quit rounds
// its page is new. Close requested: hand it to a page that took closing
// over. Destroyed: release its leases, report it gone to the quit rounds,
// forget it in the router. Every other event is ignored.
void on_window_destroyed(host::App& app, host::Window& window, const host::WindowEvent& event);

// ["a", "b"]: how released ids appear in the log line.
std::string format_id_list(const std::vector<std::string>& ids);
