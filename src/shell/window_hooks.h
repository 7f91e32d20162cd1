#pragma once
// The one window-event hook: keeps the router, the document leases and an
// open quit round in step with the windows.
#include <string>

#include "host/host.h"

// Passes each window event to its handler below; every other event is
// ignored.
void on_window_event(host::App& app, host::Window& window, const host::WindowEvent& event);

// Focus gained by an editor window: remember it as the router's target.
void on_window_focused(host::App& app, const std::string& label);
// Page load started: clear the window's ready mark and tell the quit rounds
// its page is new.
void on_window_load_started(host::App& app, const std::string& label);
// Close requested: hand it to a page that took closing over; true when the
// window must stay open.
bool on_window_close_requested(host::App& app, const std::string& label);
// Destroyed: release its leases, report it gone to the quit rounds, forget
// it in the router.
void on_window_destroyed(host::App& app, const std::string& label);
