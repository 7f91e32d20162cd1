/*
 * Runs the application without a real window system: windows, dialogs and notifications become
 * records that a test can script and inspect. FakeApp::call sends a command through the shared
 * routing and waits on a one-shot slot that FakeResponder fills. Work for the main thread is
 * queued by run_on_main and runs only inside pump, on the thread that calls it. mu_ guards that
 * queue, the emitted events, the exit code and the restart arguments; the window lists are used
 * without it. Windows that go away move to destroyed_, so pointers to them stay valid for the life
 * of the app.
 */
#include "host/fake/fake_app.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "host/call_route.h"
#include "host/trash.h"

namespace host::fake {

namespace {

// Shares ownership of the slot with the waiting call, so an answer that comes after the call timed
// out still has somewhere to go.
class FakeResponder : public Responder {
 public:
  explicit FakeResponder(std::shared_ptr<Oneshot<CallAnswer>> slot) : slot_(std::move(slot)) {}
  void resolve(Json value) override { slot_->send(CallAnswer{true, std::move(value), {}, false}); }
  void resolve_bytes(std::vector<uint8_t> bytes) override {
    // The JSON value stays null here; is_bytes tells the caller to read the bytes instead, even
    // when they are empty.
    slot_->send(CallAnswer{true, nullptr, std::move(bytes), true});
  }
  void reject(Json error) override { slot_->send(CallAnswer{false, std::move(error), {}, false}); }

 private:
  std::shared_ptr<Oneshot<CallAnswer>> slot_;
};

}  // namespace

void FakeDesktop::open_dialog(const FileDialogOptions& options, std::function<void(std::vector<std::string>)> done) {
  open_requests.push_back(options);
  std::vector<std::string> answer;
  // The answer leaves the queue before the callback runs, so a dialog opened from inside the
  // callback takes the next one. The callback runs before open_dialog returns.
  if (!open_answers.empty()) {
    answer = open_answers.front();
    open_answers.pop_front();
  }
  done(answer);
}

void FakeDesktop::save_dialog(const FileDialogOptions& options, std::function<void(std::optional<std::string>)> done) {
  save_requests.push_back(options);
  // With an empty script the answer stays unset, which reads as cancelled. A scripted entry
  // without a value does the same but uses up its turn.
  std::optional<std::string> answer;
  if (!save_answers.empty()) {
    answer = save_answers.front();
    save_answers.pop_front();
  }
  done(answer);
}

void FakeDesktop::message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) {
  message_requests.push_back(options);
  // An unscripted message dialog counts as declined, so a test must queue true for the code to go
  // ahead.
  bool answer = false;
  if (!message_answers.empty()) {
    answer = message_answers.front();
    message_answers.pop_front();
  }
  done(answer);
}

Status<> FakeDesktop::notify(const NotificationOptions& note) {
  notifications.push_back(note);
  return ok();
}

bool FakeDesktop::press_notification_action(size_t index, const std::string& action_id) {
  if (index >= notifications.size()) return false;
  const auto& note = notifications[index];
  // Only a button the notification really carried can be pressed. An unknown id returns false
  // without reaching the handler.
  bool offered = std::any_of(note.actions.begin(), note.actions.end(),
                             [&](const NotificationAction& a) { return a.id == action_id; });
  if (!offered || !note.on_action) return false;
  note.on_action(action_id);
  return true;
}

Status<> FakeDesktop::open_url(const std::string& url) {
  opened_urls.push_back(url);
  return ok();
}

Status<> FakeDesktop::spawn(const std::vector<std::string>& argv) {
  // A failed start leaves no trace in spawned, so that list holds successful starts only.
  if (fail_spawn) return err("fake spawn failure");
  spawned.push_back(argv);
  return ok();
}

Status<> FakeDesktop::reveal_in_file_manager(const std::string& path) {
  // Reveals come from a worker thread while the test reads the list, hence the lock here and the
  // copy returned by revealed().
  std::lock_guard<std::mutex> lock(reveal_mu_);
  if (fail_reveal) return err(*fail_reveal);
  revealed_.push_back(path);
  return ok();
}

std::vector<std::string> FakeDesktop::revealed() const {
  std::lock_guard<std::mutex> lock(reveal_mu_);
  return revealed_;
}

Status<> FakeDesktop::open_with_default(const std::string& path) {
  if (fail_open) return err(*fail_open);
  opened_paths.push_back(path);
  return ok();
}

ContentKind FakeDesktop::content_kind(const std::string& name, std::string_view head) {
  // The leading bytes are checked before the name, so a file called "photo.png" that starts with
  // "#!" is still a Program. rfind with position 0 is a plain prefix test.
  if (head.rfind("#!", 0) == 0) return {"application/x-shellscript", ContentFamily::Program};
  // The literal is split because a hex escape takes every hex digit that follows, and the E would
  // become part of it.
  if (head.rfind("\x7f"
                 "ELF",
                 0) == 0)
    return {"application/x-executable", ContentFamily::Program};
  struct Known {
    const char* suffix;
    const char* type;
    ContentFamily family;
  };
  static const Known known[] = {
      {".md", "text/markdown", ContentFamily::Document},
      {".txt", "text/plain", ContentFamily::Document},
      {".pdf", "application/pdf", ContentFamily::Document},
      {".png", "image/png", ContentFamily::Image},
      {".jpg", "image/jpeg", ContentFamily::Image},
      {".mp3", "audio/mpeg", ContentFamily::Audio},
      {".mp4", "video/mp4", ContentFamily::Video},
      {".py", "text/x-python", ContentFamily::Program},
      {".jar", "application/java-archive", ContentFamily::Archive},
      {".zip", "application/zip", ContentFamily::Archive},
  };
  for (const auto& k : known)
    if (name.ends_with(k.suffix)) return {k.type, k.family};
  // Nothing known by name: text or not.
  if (head.find('\0') == std::string_view::npos) return {"text/plain", ContentFamily::Document};
  return {"application/octet-stream", ContentFamily::Other};
}

Status<int> FakeDesktop::trash(int dir_fd, const std::string& name, const std::string& path) {
  // An unset trash_home must stop here, before move_to_trash touches the file system.
  if (trash_home.empty()) return Err<int>{ENOTSUP};
  auto moved = move_to_trash(dir_fd, name, path, trash_home);
  if (moved) trashed.push_back(path);
  return moved;
}

// The fields after options_ read from options_ and not from the parameter, which has already been
// moved from. This relies on options_ being declared before them.
FakeWindow::FakeWindow(FakeApp& app, WindowOptions options)
    : app_(app),
      options_(std::move(options)),
      title_(options_.title),
      theme_(options_.theme),
      background_(options_.background_color),
      visible_(options_.visible),
      fullscreen_(options_.fullscreen) {}

Status<> FakeWindow::maybe_fail(const char* op) {
  // The failure is used up by the first operation whose name matches; other operations leave it
  // armed. Callers check this before changing state, so a failed show leaves visible_ as it was.
  if (fail_next && *fail_next == op) {
    fail_next.reset();
    return err(std::string("fake failure: ") + op);
  }
  return ok();
}

Status<> FakeWindow::show() {
  if (auto r = maybe_fail("show"); !r) return r;
  visible_ = true;
  return ok();
}
Status<> FakeWindow::hide() {
  if (auto r = maybe_fail("hide"); !r) return r;
  visible_ = false;
  return ok();
}
Status<> FakeWindow::unminimize() {
  if (auto r = maybe_fail("unminimize"); !r) return r;
  minimized_ = false;
  return ok();
}
Status<> FakeWindow::set_focus() {
  if (auto r = maybe_fail("set_focus"); !r) return r;
  app_.focus_window(options_.label);
  return ok();
}
Status<> FakeWindow::set_title(const std::string& title) {
  title_ = title;
  return ok();
}
Status<> FakeWindow::set_theme(std::optional<Theme> theme) {
  theme_ = theme;
  return ok();
}
Status<> FakeWindow::set_fullscreen(bool on) {
  fullscreen_ = on;
  return ok();
}
Status<> FakeWindow::set_background_color(std::optional<Rgba> color) {
  if (auto r = maybe_fail("set_background_color"); !r) return r;
  background_ = color;
  return ok();
}
Status<> FakeWindow::destroy() {
  // Goes straight to removal, without the CloseRequested event that close() sends first. This
  // object lives on in destroyed_, so returning from here is fine.
  app_.remove_window(options_.label);
  return ok();
}
Status<> FakeWindow::close() {
  // The flag is shared with the event. The hook runs inside fire, so its decision is known on the
  // next line; setting the flag to true keeps the window open.
  auto prevent = std::make_shared<bool>(false);
  app_.fire(options_.label, WindowEvent{WindowEvent::Kind::CloseRequested, {}, prevent});
  if (!*prevent) app_.remove_window(options_.label);
  return ok();
}
void FakeWindow::emit(const std::string& event, const Json& payload) {
  app_.record_emit(options_.label, event, payload);
}
Status<> FakeWindow::observe_drops(std::shared_ptr<DropObserver> observer) {
  if (drops_unavailable) return err("fake web view without drops");
  drop_observer_ = std::move(observer);
  return ok();
}
Status<> FakeWindow::print_to_pdf(const PdfPrintRequest& request, PrintDone done) {
  if (!app_.printer) return err("fake web view cannot print");
  return app_.printer(*this, request, std::move(done));
}
void FakeWindow::report_page_load(WindowEvent::Kind kind) {
  // remove_window clears this handler, so a removed window reports no more loads.
  if (options_.on_page_load) options_.on_page_load(WindowEvent{kind, options_.url, nullptr});
}
bool FakeWindow::drop_files(std::vector<std::string> uris) {
  if (!drop_observer_) return false;
  // Each drag gets a new number, starting at 1, and the URIs and the drop carry the same one so
  // the observer can pair them.
  const uint64_t drag = ++drags_;
  drop_observer_->on_drag_uris(drag, std::move(uris));
  drop_observer_->on_drop(drag);
  return true;
}
bool FakeWindow::post_page_message(const std::string& message) {
  if (!drop_observer_) return false;
  drop_observer_->on_page_message(message);
  return true;
}

FakeApp::FakeApp(Builder builder, Context context)
    : builder_(std::move(builder)), context_(std::move(context)), runtime_(4) {}

FakeApp::~FakeApp() = default;

Status<> FakeApp::start() {
  // Plugins are set up before any window exists, since build_window calls their on_webview_created
  // hooks. The first failure ends the start, and windows built by then remain.
  for (auto& plugin : builder_.plugins) {
    if (plugin.setup) {
      if (auto r = plugin.setup(*this); !r) return r;
    }
  }
  for (const auto& options : context_.windows) {
    if (auto r = build_window(options); !r) return err(r.error());
  }
  if (builder_.setup_step) {
    if (auto r = builder_.setup_step(*this); !r) {
      // Only a failure of the set-up step is reported this way; plugin and window errors are just
      // returned.
      report_setup_failure(r.error());
      return r;
    }
  }
  return ok();
}

Window* FakeApp::window(const std::string& label) { return fake_window(label); }

FakeWindow* FakeApp::fake_window(const std::string& label) {
  for (auto& w : windows_)
    if (w->label() == label) return w.get();
  return nullptr;
}

std::vector<std::string> FakeApp::window_labels() const {
  std::vector<std::string> out;
  for (const auto& w : windows_) out.push_back(w->label());
  return out;
}

Result<Window*> FakeApp::build_window(const WindowOptions& options) {
  // Only live windows are searched, so the label of a removed window can be used again.
  if (fake_window(options.label)) return err("a window with label `" + options.label + "` already exists");
  windows_.push_back(std::make_unique<FakeWindow>(*this, options));
  // The vector holds owning pointers, so this address stays good when the vector grows or the
  // window moves to destroyed_.
  FakeWindow* w = windows_.back().get();
  for (auto& plugin : builder_.plugins)
    if (plugin.on_webview_created) plugin.on_webview_created(*this, *w);
  if (on_window_built) on_window_built(*w);
  return static_cast<Window*>(w);
}

void FakeApp::emit_all(const std::string& event, const Json& payload) {
  for (auto& w : windows_) w->emit(event, payload);
}

bool FakeApp::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  FakeWindow* w = fake_window(label);
  if (!w) return false;
  w->emit(event, payload);
  return true;
}

void FakeApp::run_on_main(std::function<void()> fn) {
  std::lock_guard lock(mu_);
  // The work is queued even when the caller is already on the main thread; it never runs inside
  // this call.
  main_queue_.push_back(std::move(fn));
  cv_.notify_all();
}

void FakeApp::exit(int code) {
  std::lock_guard lock(mu_);
  // The first request wins. After exit(3), a later exit(0) or restart changes nothing, and
  // restart_argv() stays empty.
  if (!exit_code_) exit_code_ = code;
  cv_.notify_all();
}

void FakeApp::restart(std::vector<std::string> argv) {
  std::lock_guard lock(mu_);
  if (!exit_code_) {
    exit_code_ = 0;
    restart_argv_ = std::move(argv);
  }
  cv_.notify_all();
}

std::optional<std::vector<std::string>> FakeApp::restart_argv() const {
  std::lock_guard lock(mu_);
  return restart_argv_;
}

int FakeApp::run(RunCallback callback) {
  if (callback) callback(*this, RunEvent::Ready);
  while (!exit_code()) pump_until([&] { return exit_code().has_value(); }, std::chrono::milliseconds(50));
  if (callback) callback(*this, RunEvent::Exit);
  // The code is never cleared once set, so it is present here.
  return *exit_code();
}

std::optional<CallAnswer> FakeApp::call(const std::string& label, const std::string& command, Json payload,
                                        std::string origin, std::chrono::milliseconds timeout) {
  auto slot = std::make_shared<Oneshot<CallAnswer>>();
  Invocation inv;
  inv.command = command;
  inv.payload = std::move(payload);
  inv.window_label = label;
  inv.origin = std::move(origin);
  inv.responder = std::make_shared<FakeResponder>(slot);

  // The handler may answer before this returns; the slot keeps the answer until the loop below
  // takes it.
  route_call(*this, builder_.plugins, builder_.invoke, inv);

  // Waits on the answer itself, so one from a worker is taken the moment it
  // comes; main-thread work queued meanwhile runs within a millisecond.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pump();
    if (auto answer = slot->recv_for(std::chrono::milliseconds(1))) return answer;
    // The deadline is checked last, so even a zero timeout gets one pump and one short wait.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
  }
}

void FakeApp::fire(const std::string& label, WindowEvent event) {
  FakeWindow* w = fake_window(label);
  if (!w) {
    // Destroyed windows are a fallback for late events. The loop has no break, so among several
    // with this label the one removed last is used.
    for (auto& d : destroyed_)
      if (d->label() == label) w = d.get();
  }
  if (w && builder_.window_event_hook) builder_.window_event_hook(*this, *w, event);
}

size_t FakeApp::pump() {
  size_t n = 0;
  for (;;) {
    std::function<void()> fn;
    {
      // The lock is released before fn runs, because fn may call run_on_main, exit or emit, which
      // take the same mutex and would deadlock. Work queued by fn runs in this same pump and is
      // counted too.
      std::lock_guard lock(mu_);
      if (main_queue_.empty()) return n;
      fn = std::move(main_queue_.front());
      main_queue_.pop_front();
    }
    fn();
    ++n;
  }
}

bool FakeApp::pump_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pump();
    // pred runs without the lock, since it may call exit_code() or emitted(). The wait below ends
    // on new work or after 5 ms, so a condition changed by another thread is still noticed.
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::milliseconds(5), [&] { return !main_queue_.empty(); });
  }
}

std::vector<EmittedEvent> FakeApp::emitted() const {
  std::lock_guard lock(mu_);
  return emitted_;
}

void FakeApp::clear_emitted() {
  std::lock_guard lock(mu_);
  emitted_.clear();
}

std::optional<int> FakeApp::exit_code() const {
  std::lock_guard lock(mu_);
  return exit_code_;
}

void FakeApp::record_emit(const std::string& label, const std::string& event, const Json& payload) {
  std::lock_guard lock(mu_);
  emitted_.push_back(EmittedEvent{label, event, payload});
}

void FakeApp::focus_window(const std::string& label) {
  FakeWindow* target = fake_window(label);
  // Focusing the focused window sends no events.
  if (!target || target->focused_) return;
  for (auto& w : windows_) {
    if (w.get() != target && w->focused_) {
      // Each flag changes before its event, so a hook sees the new state. Other windows lose focus
      // before the target gains it.
      w->focused_ = false;
      fire(w->label(), WindowEvent{WindowEvent::Kind::Unfocused, {}, nullptr});
    }
  }
  target->focused_ = true;
  target->minimized_ = false;
  fire(label, WindowEvent{WindowEvent::Kind::Focused, {}, nullptr});
}

void FakeApp::remove_window(const std::string& label) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w->label() == label; });
  // A second removal finds nothing and returns, so a window sends Destroyed once.
  if (it == windows_.end()) return;
  std::unique_ptr<FakeWindow> w = std::move(*it);
  windows_.erase(it);
  // The record stays for later events; what the window's handlers held goes
  // with the window, as it does in the real backend.
  w->options_.on_page_load = nullptr;
  FakeWindow* raw = w.get();
  // The window is already off the live list when the hook runs: window(label) no longer finds it,
  // but the reference passed to the hook is valid.
  destroyed_.push_back(std::move(w));
  if (builder_.window_event_hook)
    builder_.window_event_hook(*this, *raw, WindowEvent{WindowEvent::Kind::Destroyed, {}, nullptr});
}

}  // namespace host::fake
