#pragma once
// Which windows are editor windows, which one receives what arrives from
// outside a page, and the hand-over of Markdown paths to a page that may not
// be listening yet: paths wait in a per-window queue until the page has
// collected it once, after which they travel as "open-markdown-files".
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/dispatcher.h"
#include "host/host.h"

// Managed state: one per process. Each table has its own lock; no operation
// holds two of them, nor one while it builds, shows or focuses a window or
// sends an event.
struct WindowRouter {
  // The editor window that most recently gained the keyboard focus.
  std::mutex last_focused_mu;
  std::optional<std::string> last_focused;
  // Editor windows create_editor_window has tried to create; numbers the labels.
  std::atomic<uint64_t> window_count{0};
  // Paths waiting for a window's page, in arrival order, duplicates kept.
  std::mutex pending_mu;
  std::map<std::string, std::vector<std::string>> pending_open;
  // Windows whose current page has collected its queue.
  std::mutex ready_mu;
  std::set<std::string> ready_windows;
};

inline constexpr const char* kOpenMarkdownFilesEvent = "open-markdown-files";

// How every editor window is described: the main window of the built-in
// configuration and each further window the router opens.
host::WindowOptions editor_window_options(const std::string& label);
// "main", or at least two bytes beginning "w-"; byte-wise, case-sensitive.
bool is_editor_window_label(std::string_view label);
// Labels of the editor windows, in window-table order.
std::vector<std::string> find_editor_window(host::App& app);
// The same without `except` (an empty `except` leaves out nothing).
std::vector<std::string> find_editor_window_except(host::App& app, std::string_view except);
// Show, un-minimise and focus, in that order; each failure is passed over.
void focus_window(host::Window& window);
// The target: the last focused editor window, else "main", else the first
// editor label in byte order. Null when there is no editor window.
host::Window* find_router_window(host::App& app);
// Focuses the target and sends it the event with a null payload.
void emit_to_router_window(host::App& app, const std::string& event);
// Opens editor window "w-<n>", cascaded from the target.
Result<host::Window*> create_editor_window(host::App& app, WindowRouter& router);
void queue_pending_open_files(WindowRouter& router, const std::string& label, const std::vector<std::string>& paths);
// Delivers the paths to one editor window (opening one when there is none).
void route_open_files(host::App& app, const std::vector<std::string>& paths);
void note_focused_window(WindowRouter& router, const std::string& label);
// Drops a destroyed window's queue, ready mark and last-focused memory.
void forget_window(WindowRouter& router, const std::string& label);
// A window's page started loading again: its new page is not listening yet,
// so what arrives meanwhile must wait in the queue.
void clear_ready_mark(WindowRouter& router, const std::string& label);
// Marks the window ready, then hands over its queue.
std::vector<std::string> take_pending_open_files(WindowRouter& router, const std::string& label);

// Commands.
bridge::Answer cmd_take_pending_open_files(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_new_window(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_has_other_editor_windows(host::App& app, const host::Invocation& inv);
