/*
 * Chooses which editor window receives what comes from outside a page, opens further editor
 * windows, and covers the time in which a page is not listening yet. route_open_files queues paths
 * under the window's label or emits them, depending on the ready mark. take_pending_open_files
 * sets that mark and drains the queue, and clear_ready_mark withdraws it when the page loads
 * again. The target is found by matching the remembered focus against the live window list, so a
 * remembered label whose window is gone is passed over.
 */
#include "shell/window_router.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/lock.h"
#include "base/log.h"

namespace {

// A table whose lock cannot be taken is skipped, never fatal: each caller
// goes on as if the table were empty.
std::optional<std::string> read_last_focused(WindowRouter& router) {
  // The value is copied out while the lock is held, so the caller works on its own string
  // afterwards.
  auto lock = base::lock_or_none(router.last_focused_mu);
  if (!lock) return std::nullopt;
  return router.last_focused;
}

// A lock that cannot be taken reads as not ready, which sends paths to the queue rather than as an
// event to a page that might miss it.
bool is_ready(WindowRouter& router, const std::string& label) {
  auto lock = base::lock_or_none(router.ready_mu);
  if (!lock) return false;
  return router.ready_windows.count(label) > 0;
}

}  // namespace

// Leaves x and y alone; create_editor_window fills them in when it knows where the target stands.
host::WindowOptions editor_window_options(const std::string& label) {
  host::WindowOptions w;
  w.label = label;
  w.url = "index.html";
  w.title = "ravloMD";
  w.width = 1200;
  w.height = 800;
  w.min_width = 800;
  w.min_height = 600;
  // Drops reach the page as ordinary drop events, not as the web view's own
  // file drops.
  w.drag_drop_enabled = false;
  w.visible = true;
  w.focus = true;
  w.incognito = false;
  w.zoom_hotkeys_enabled = false;
  return w;
}

// "w-12" and the bare "w-" pass; "W-1" and "main2" do not.
bool is_editor_window_label(std::string_view label) {
  return label == "main" || (label.size() >= 2 && label.substr(0, 2) == "w-");
}

std::vector<std::string> find_editor_window(host::App& app) { return find_editor_window_except(app, {}); }

std::vector<std::string> find_editor_window_except(host::App& app, std::string_view except) {
  std::vector<std::string> out;
  for (auto& label : app.window_labels()) {
    if (!is_editor_window_label(label)) continue;
    if (!except.empty() && label == except) continue;
    out.push_back(std::move(label));
  }
  return out;
}

void focus_window(host::Window& window) {
  (void)window.show();
  (void)window.unminimize();
  (void)window.set_focus();
}

host::Window* find_router_window(host::App& app) {
  std::optional<std::string> remembered;
  if (auto* router = app.state<WindowRouter>()) remembered = read_last_focused(*router);
  std::vector<std::string> labels = find_editor_window(app);
  if (labels.empty()) return nullptr;
  // Byte order is not number order: with only "w-2" and "w-10" open and nothing remembered, "w-10"
  // sorts first and is chosen.
  std::sort(labels.begin(), labels.end());
  std::string chosen;
  // note_focused_window stores whatever label it is given and the window may have closed since, so
  // the memory counts only when the live list still holds it.
  if (remembered && std::find(labels.begin(), labels.end(), *remembered) != labels.end()) {
    chosen = *remembered;
  } else if (std::find(labels.begin(), labels.end(), "main") != labels.end()) {
    chosen = "main";
  } else {
    chosen = labels.front();
  }
  return app.window(chosen);
}

// Does not look at the ready mark: the event goes out at once and is not queued, unlike the paths
// in route_open_files.
void emit_to_router_window(host::App& app, const std::string& event) {
  host::Window* target = find_router_window(app);
  if (!target) return;
  focus_window(*target);
  target->emit(event, nullptr);
}

Result<host::Window*> create_editor_window(host::App& app, WindowRouter& router) {
  // The number is taken before the window is built, so a failed build uses it up: if "w-1" fails,
  // the next attempt is "w-2". The atomic step keeps two callers from getting the same label.
  uint64_t n = router.window_count.fetch_add(1) + 1;
  host::WindowOptions options = editor_window_options("w-" + std::to_string(n));
  // The target is chosen before the new window exists, so a new window
  // cascades from the one the user was working in, not from itself.
  if (host::Window* target = find_router_window(app)) {
    auto position = target->outer_position();
    auto scale = target->scale_factor();
    // Both values are needed to place the window. The position is divided by the scale before the
    // step of 32 is added: a target at (300, 150) with scale 1.5 puts the new window at (232,
    // 132).
    if (position && scale) {
      double s = *scale;
      // Written as a negated "greater than" so that NaN is caught along with zero and negative
      // scales; all of them count as 1.0 and the division below stays usable.
      if (!(s > std::numeric_limits<double>::epsilon())) s = 1.0;
      options.x = position->x / s + 32.0;
      options.y = position->y / s + 32.0;
    }
  }
  auto built = app.build_window(options);
  if (!built) return err("创建窗口失败：" + built.error());
  return built.value();
}

void queue_pending_open_files(WindowRouter& router, const std::string& label, const std::vector<std::string>& paths) {
  auto lock = base::lock_or_none(router.pending_mu);
  if (!lock) return;
  // Indexing makes an empty queue for a label not seen before, so a window need not be registered
  // first.
  auto& queue = router.pending_open[label];
  queue.insert(queue.end(), paths.begin(), paths.end());
}

void route_open_files(host::App& app, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  WindowRouter* router = app.state<WindowRouter>();
  if (!router) {
    base::log_line("window-router", "窗口路由未注册，丢弃待打开文件");
    return;
  }
  host::Window* target = find_router_window(app);
  if (!target) {
    auto created = create_editor_window(app, *router);
    if (!created) {
      base::log_line("window-router", "无窗可投且开窗失败，丢弃待打开文件: " + created.error());
      return;
    }
    // A window created just now has no page that could be listening, so the ready mark is not
    // consulted.
    queue_pending_open_files(*router, created.value()->label(), paths);
    return;
  }
  const std::string label = target->label();
  if (!is_ready(*router, label)) {
    queue_pending_open_files(*router, label, paths);
    return;
  }
  // The entire batch travels as one event, in the order given.
  Json payload = Json::array();
  for (const auto& p : paths) payload.push_back(p);
  target->emit(kOpenMarkdownFilesEvent, payload);
}

void note_focused_window(WindowRouter& router, const std::string& label) {
  auto lock = base::lock_or_none(router.last_focused_mu);
  if (!lock) return;
  router.last_focused = label;
}

void forget_window(WindowRouter& router, const std::string& label) {
  if (auto lock = base::lock_or_none(router.pending_mu)) router.pending_open.erase(label);
  // clear_ready_mark takes ready_mu itself. The mutex is not recursive, so it must not be held at
  // this point.
  clear_ready_mark(router, label);
  if (auto lock = base::lock_or_none(router.last_focused_mu)) {
    // Another window may have gained the focus before this one went away; its label must survive.
    if (router.last_focused && *router.last_focused == label) router.last_focused.reset();
  }
}

// Leaves the queue alone, so paths not collected before a reload are still there for the new page.
void clear_ready_mark(WindowRouter& router, const std::string& label) {
  if (auto lock = base::lock_or_none(router.ready_mu)) router.ready_windows.erase(label);
}

std::vector<std::string> take_pending_open_files(WindowRouter& router, const std::string& label) {
  // Marking before draining: a path routed after this point travels as an
  // event, every path queued before it is in the answer.
  if (auto lock = base::lock_or_none(router.ready_mu)) router.ready_windows.insert(label);
  auto lock = base::lock_or_none(router.pending_mu);
  if (!lock) return {};
  // The entry is erased together with its paths, so a second call gives an empty list until
  // something new is queued.
  auto it = router.pending_open.find(label);
  if (it == router.pending_open.end()) return {};
  std::vector<std::string> paths = std::move(it->second);
  router.pending_open.erase(it);
  return paths;
}

// The queue is picked by the calling window's own label, not by an argument, so a page collects
// only what was meant for it. Without a router the answer is an empty array, not an error.
bridge::Answer cmd_take_pending_open_files(host::App& app, const host::Invocation& inv) {
  Json answer = Json::array();
  if (auto* router = app.state<WindowRouter>()) {
    for (auto& p : take_pending_open_files(*router, inv.window_label)) answer.push_back(std::move(p));
  }
  return answer;
}

// Answers with the new window's label. The error is passed on unchanged because
// create_editor_window has already worded it for display.
bridge::Answer cmd_new_window(host::App& app, const host::Invocation&) {
  auto* router = app.state<WindowRouter>();
  if (!router) return err("创建窗口失败：窗口路由未注册");
  auto created = create_editor_window(app, *router);
  if (!created) return err(created.error());
  return Json(created.value()->label());
}

bridge::Answer cmd_has_other_editor_windows(host::App& app, const host::Invocation& inv) {
  return Json(!find_editor_window_except(app, inv.window_label).empty());
}
