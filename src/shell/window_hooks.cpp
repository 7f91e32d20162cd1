#include "shell/window_hooks.h"

#include "base/log.h"
#include "documents/lease.h"
#include "shell/quit_flow.h"
#include "shell/window_router.h"

void on_window_focused(host::App& app, const std::string& label) {
  if (!is_editor_window_label(label)) return;
  if (auto* router = app.state<WindowRouter>()) note_focused_window(*router, label);
}

void on_window_load_started(host::App& app, const std::string& label) {
  // A reload or a restarted web process gives the window a page that is
  // not listening yet; until it collects its queue again, routed paths
  // must wait there rather than be sent into the void.
  // Nor can it answer a quit round it never saw, or take over a close
  // request before it listens.
  if (auto* router = app.state<WindowRouter>()) clear_ready_mark(*router, label);
  if (auto* rounds = app.state<QuitRounds>()) rounds->page_reloaded(app, label);
}

bool on_window_close_requested(host::App& app, const std::string& label) {
  // The page settles its documents and closes the window itself.
  return hand_close_request_to_page(app, label);
}

void on_window_destroyed(host::App& app, const std::string& label) {
  // Each step runs on its own, whatever happened to the one before.
  if (auto* leases = app.state<DocLeases>()) {
    auto released = release_window_leases(*leases, label);
    if (!released) {
      base::log_line("lease", "窗口 " + label + " 销毁时租约表锁中毒，放弃释放");
    } else if (!released->empty()) {
      base::log_line("lease", "窗口 " + label + " 销毁，释放租约: " + base::format_id_list(*released));
    }
  }
  if (auto* rounds = app.state<QuitRounds>()) rounds->window_gone(app, label);
  if (auto* router = app.state<WindowRouter>()) forget_window(*router, label);
}

void on_window_event(host::App& app, host::Window& window, const host::WindowEvent& event) {
  const std::string label = window.label();
  switch (event.kind) {
    case host::WindowEvent::Kind::Focused: on_window_focused(app, label); return;
    case host::WindowEvent::Kind::PageLoadStarted: on_window_load_started(app, label); return;
    case host::WindowEvent::Kind::CloseRequested:
      if (event.prevent_close && on_window_close_requested(app, label)) *event.prevent_close = true;
      return;
    case host::WindowEvent::Kind::Destroyed: on_window_destroyed(app, label); return;
    default: return;
  }
}
