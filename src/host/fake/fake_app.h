#pragma once
// In-memory backend for native tests: windows are records, events sent to
// pages are captured, and main-thread work runs when the test pumps it.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "host/fake/fake_secret_store.h"
#include "host/fake/fake_tray.h"
#include "host/file_assets.h"
#include "host/host.h"
#include "host/runtime.h"

namespace host::fake {

struct EmittedEvent {
  std::string label;
  std::string event;
  Json payload;
};

class FakeWindow : public Window {
 public:
  FakeWindow(class FakeApp& app, WindowOptions options);
  const std::string& label() const override { return options_.label; }
  Status<> show() override;
  Status<> hide() override;
  Status<> unminimize() override;
  Status<> set_focus() override;
  Result<Position> outer_position() const override { return position; }
  Result<double> scale_factor() const override { return scale; }
  Status<> set_title(const std::string& title) override;
  std::string title() const override { return title_; }
  Status<> set_theme(std::optional<Theme> theme) override;
  std::optional<Theme> theme() const override { return theme_; }
  Status<> set_fullscreen(bool on) override;
  bool is_fullscreen() const override { return fullscreen_; }
  bool is_visible() const override { return visible_; }
  bool is_minimized() const override { return minimized_; }
  bool is_focused() const override { return focused_; }
  Status<> set_background_color(std::optional<Rgba> color) override;
  Status<> destroy() override;
  Status<> close() override;
  void emit(const std::string& event, const Json& payload) override;
  Status<> observe_drops(std::shared_ptr<DropObserver> observer) override;
  // Hands the request to the application's printer script.
  Status<> print_to_pdf(const PdfPrintRequest& request, PrintDone done) override;

  const WindowOptions& options() const { return options_; }
  // The page reports a load event (started or finished) to the window's
  // page-load handler, as the web view would.
  void report_page_load(WindowEvent::Kind kind);
  std::optional<Rgba> background() const { return background_; }
  // Test controls: what the user or the system does to the window.
  void minimize() { minimized_ = true; }
  Position position{0, 0};
  double scale = 1.0;
  // Makes the next operation of this name fail (e.g. "show").
  std::optional<std::string> fail_next;
  // Drag and drop as the toolkit reports it: files with these URIs dragged
  // over the web view and dropped there (false when nothing observes drops).
  bool drop_files(std::vector<std::string> uris);
  // The page posts a text on the drop-path channel.
  bool post_page_message(const std::string& message);
  // Web views of this window report no drops.
  bool drops_unavailable = false;

 private:
  friend class FakeApp;
  Status<> maybe_fail(const char* op);
  FakeApp& app_;
  WindowOptions options_;
  std::string title_;
  std::optional<Theme> theme_;
  std::optional<Rgba> background_;
  bool visible_ = true, minimized_ = false, focused_ = false, fullscreen_ = false;
  std::shared_ptr<DropObserver> drop_observer_;
  uint64_t drags_ = 0;
};

// The answer a fake command call received.
struct CallAnswer {
  bool ok = false;
  Json value;                  // result or error value
  std::vector<uint8_t> bytes;  // raw-bytes answers
  bool is_bytes = false;
};

// Dialogs answer from a script; notifications and hand-overs are recorded.
class FakeDesktop : public Desktop {
 public:
  void open_dialog(const FileDialogOptions& options, std::function<void(std::vector<std::string>)> done) override;
  void save_dialog(const FileDialogOptions& options, std::function<void(std::optional<std::string>)> done) override;
  void message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) override;
  Status<> notify(const NotificationOptions& note) override;
  Status<> open_url(const std::string& url) override;
  Status<> spawn(const std::vector<std::string>& argv) override;
  Status<> reveal_in_file_manager(const std::string& path) override;
  Status<> open_with_default(const std::string& path) override;
  // A small table of names and signatures in place of the system's type
  // database.
  ContentKind content_kind(const std::string& name, std::string_view head) override;
  // Moves the entry to the real trash under `trash_home` (refused while it
  // is empty), so tests see what the system would do.
  Status<int> trash(int dir_fd, const std::string& name, const std::string& path) override;

  // Script: answers the next dialogs take, in order (none = cancelled).
  std::deque<std::vector<std::string>> open_answers;
  std::deque<std::optional<std::string>> save_answers;
  std::deque<bool> message_answers;
  // Record.
  std::vector<FileDialogOptions> open_requests, save_requests;
  std::vector<MessageDialogOptions> message_requests;
  std::vector<NotificationOptions> notifications;
  // The user presses the button `action_id` of the notification shown
  // `index`-th; false when that notification has no such button.
  bool press_notification_action(size_t index, const std::string& action_id);
  std::vector<std::string> opened_urls;
  std::vector<std::vector<std::string>> spawned;
  bool fail_spawn = false;
  // Hand-overs to the system; reveals arrive from a worker thread.
  std::vector<std::string> revealed() const;
  std::vector<std::string> opened_paths;
  std::vector<std::string> trashed;
  std::optional<std::string> fail_reveal, fail_open;
  std::string trash_home;

 private:
  mutable std::mutex reveal_mu_;
  std::vector<std::string> revealed_;
};

class FakeApp : public App {
 public:
  explicit FakeApp(Builder builder, Context context = {});
  ~FakeApp() override;

  // App
  const Context& context() const override { return context_; }
  Window* window(const std::string& label) override;
  std::vector<std::string> window_labels() const override;
  Result<Window*> build_window(const WindowOptions& options) override;
  void emit_all(const std::string& event, const Json& payload) override;
  bool emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  void run_on_main(std::function<void()> fn) override;
  void exit(int code) override;
  void restart(std::vector<std::string> argv) override;
  Runtime& runtime() override { return runtime_; }
  Desktop& desktop() override { return desktop_; }
  FakeDesktop& fake_desktop() { return desktop_; }
  Tray& tray() override { return tray_; }
  GlobalShortcuts& shortcuts() override { return shortcuts_; }
  FakeTray& fake_tray() { return tray_; }
  FakeShortcuts& fake_shortcuts() { return shortcuts_; }
  AssetScope& asset_scope() override { return assets_; }
  SecretStore& secrets() override { return other_secrets_ ? *other_secrets_ : secrets_; }
  FakeSecretStore& fake_secrets() { return secrets_; }
  // Puts another keyring (a real one, in the keyring tests) in place of the in-memory one.
  void use_secret_store(std::shared_ptr<SecretStore> store) { other_secrets_ = std::move(store); }
  std::string app_data_dir() const override { return app_data_dir_; }
  int run(RunCallback callback) override;

  // Starts the plugins and runs the set-up step, as building the real
  // application does; creates the windows of the context first.
  Status<> start();

  // Calls a command as the page of `label` would and pumps the main queue
  // until it is answered (or the timeout passes).
  std::optional<CallAnswer> call(const std::string& label, const std::string& command, Json payload = Json::object(),
                                 std::string origin = "ravlomd://localhost",
                                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Sends a window event to the hook as the real backend would.
  void fire(const std::string& label, WindowEvent event);
  // Test controls. Runs after a window was built (on the main thread).
  std::function<void(FakeWindow&)> on_window_built;
  // What a window's print does: the script answers `done` now, later or
  // never; without a script every print is refused.
  std::function<Status<>(FakeWindow&, const PdfPrintRequest&, PrintDone)> printer;
  // Runs queued main-thread work; returns how many items ran.
  size_t pump();
  // Pumps until pred() holds or the timeout passes.
  bool pump_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  FakeWindow* fake_window(const std::string& label);
  // Every event sent to a page, in order.
  std::vector<EmittedEvent> emitted() const;
  void clear_emitted();
  std::optional<int> exit_code() const;
  // What a restart asked to run, if one was asked for.
  std::optional<std::vector<std::string>> restart_argv() const;
  void set_app_data_dir(std::string dir) { app_data_dir_ = std::move(dir); }

  // Used by FakeWindow.
  void record_emit(const std::string& label, const std::string& event, const Json& payload);
  void remove_window(const std::string& label);
  void focus_window(const std::string& label);

 protected:
  const StateRegistry& state_registry() const override { return builder_.state; }

 private:
  Builder builder_;
  Context context_;
  FakeDesktop desktop_;
  FakeTray tray_;
  FakeShortcuts shortcuts_;
  AssetScope assets_;
  FakeSecretStore secrets_;
  std::shared_ptr<SecretStore> other_secrets_;
  std::string app_data_dir_;
  std::vector<std::unique_ptr<FakeWindow>> windows_;
  std::vector<std::unique_ptr<FakeWindow>> destroyed_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> main_queue_;
  std::vector<EmittedEvent> emitted_;
  std::optional<int> exit_code_;
  std::optional<std::vector<std::string>> restart_argv_;
  // Last, so its workers are joined before anything they may post to goes.
  Runtime runtime_;
};

}  // namespace host::fake
