#pragma once
// The desktop web-view framework the program is written against. The program's
// modules see only this interface; gtk/ implements it on GTK 3 + WebKitGTK and
// fake/ in memory for tests. Nothing here includes a GTK or WebKit header.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "host/desktop.h"
#include "host/secrets.h"

namespace host {

class App;
class Window;
class Runtime;
class Tray;
class GlobalShortcuts;
class AssetScope;

// The theme a window follows; none means the system's.
enum class Theme { Light, Dark };

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Position {
  int x = 0, y = 0;
};

// An image as rows of RGBA bytes, top row first.
struct Icon {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

struct WindowEvent;

// Options a window is built with, by the framework's option names.
struct WindowOptions {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height;
  std::optional<double> max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool drag_drop_enabled = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, visible = true, focus = true;
  bool fullscreen = false, maximized = false, always_on_top = false, skip_taskbar = false;
  std::optional<Theme> theme;
  std::optional<Rgba> background_color;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  // Whether the page gets the command bridge. Only editor windows do; paper
  // windows of the PDF export load a different scheme and get nothing.
  bool bridge = true;
  // Whether the page may run scripts.
  bool javascript = true;
  // False: the web view shows the page it was opened with and nothing else;
  // every later navigation and every new window it asks for is refused.
  bool navigation = true;
  // Called on the main thread with each page-load event of this window
  // (started, finished). It lives as long as the window: whatever it holds
  // is released when the window goes.
  std::function<void(const WindowEvent&)> on_page_load;
};

// A window event, delivered to the one window-event hook.
struct WindowEvent {
  enum class Kind { Focused, Unfocused, Destroyed, CloseRequested, PageLoadStarted, PageLoadFinished };
  Kind kind;
  std::string url;  // page loads only
  // Close requests only: set by the hook to keep the window open.
  std::shared_ptr<bool> prevent_close;
};

// Printing a window's page to a PDF file, without a dialog.
struct PdfPrintRequest {
  // Absolute path of the file to write.
  std::string dest_path;
  double page_width_mm = 210, page_height_mm = 297;
  double margin_mm = 0;
  double scale = 1.0;
  bool print_backgrounds = true;
  bool headers_and_footers = false;
};

// How a print ended, as the engine reported it.
struct PrintReport {
  bool printed = false;
  // Not printed: the engine's error text; empty when it gave no reason.
  std::string error;
};
using PrintDone = std::function<void(PrintReport)>;

// What a web view reports about files dragged onto it and about the
// messages its page posts on the drop-path channel
// (`window.__RAVLO_WEB_MESSAGE__.postMessage(text)`). Calls come on the main
// thread.
class DropObserver {
 public:
  virtual ~DropObserver() = default;
  // The URI list (text/uri-list) the toolkit delivered for the drag `drag`,
  // one entry per dragged file. Numbers tell drags of one web view apart.
  virtual void on_drag_uris(uint64_t drag, std::vector<std::string> uris) = 0;
  // The drag `drag` was dropped on the web view.
  virtual void on_drop(uint64_t drag) = 0;
  // A text the page of the program's own origin posted on the channel.
  virtual void on_page_message(const std::string& message) = 0;
};

// A window of the window table. Every operation runs on the main thread.
class Window {
 public:
  virtual ~Window() = default;
  // The label the window is known by in the window table.
  virtual const std::string& label() const = 0;
  // Shows a hidden window.
  virtual Status<> show() = 0;
  // Hides the window; a hidden window still counts as open.
  virtual Status<> hide() = 0;
  // Restores a minimised window.
  virtual Status<> unminimize() = 0;
  // Brings the window to the front and gives it the keyboard focus.
  virtual Status<> set_focus() = 0;
  // Top-left corner of the window frame in physical pixels.
  virtual Result<Position> outer_position() const = 0;
  // Physical pixels per logical pixel.
  virtual Result<double> scale_factor() const = 0;
  virtual Status<> set_title(const std::string& title) = 0;
  virtual std::string title() const = 0;
  // Sets or clears (system theme) the window's theme.
  virtual Status<> set_theme(std::optional<Theme> theme) = 0;
  virtual std::optional<Theme> theme() const = 0;
  virtual Status<> set_fullscreen(bool on) = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_focused() const = 0;
  virtual Status<> set_background_color(std::optional<Rgba> color) = 0;
  // Destroys the window without asking its page.
  virtual Status<> destroy() = 0;
  // Asks to close the window: the hook sees CloseRequested and may prevent it.
  virtual Status<> close() = 0;
  // Sends an event to this window's page.
  virtual void emit(const std::string& event, const Json& payload) = 0;
  // Hands the web view's drag-and-drop reports and drop-path messages to the
  // observer (replacing an earlier one). A backend whose web views report no
  // drops refuses.
  virtual Status<> observe_drops(std::shared_ptr<DropObserver> observer) {
    (void)observer;
    return err("this web view reports no drops");
  }
  // Runs `source` in the top frame of the program's own page at the start of
  // its next document, before the page's own scripts; the loads after that
  // one run without it. Refused by a web view without the program's bridge.
  virtual Status<> run_at_next_document_start(const std::string& source) {
    (void)source;
    return err("this web view runs no scripts of the program's");
  }
  // Prints the page as it stands to a PDF file. `done` is called once, on
  // the main thread, when the engine has finished; an engine that ends
  // without answering (its window destroyed meanwhile) releases `done`
  // uncalled. Refused, with nothing started, by a web view that cannot print.
  virtual Status<> print_to_pdf(const PdfPrintRequest& request, PrintDone done) {
    (void)request;
    (void)done;
    return err("this web view cannot print");
  }
};

// The one answer channel of a command call. Answers may come from any
// thread; only the first one counts.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(Json value) = 0;
  virtual void resolve_bytes(std::vector<uint8_t> bytes) = 0;
  virtual void reject(Json error) = 0;
};

// One command call from a page.
struct Invocation {
  std::string command;
  Json payload = Json::object();
  bool bytes_payload = false;
  std::string window_label;
  // Origin of the calling page, such as "ravlomd://localhost".
  std::string origin;
  std::shared_ptr<Responder> responder;
};

// The program's command handler: answers through the responder and returns
// true, or returns false when it does not know the command.
using InvokeHandler = std::function<bool(App&, Invocation&)>;

// A request to a custom URL scheme.
struct SchemeRequest {
  std::string uri;
  std::string path;
  std::string window_label;
};
struct SchemeResponse {
  int status = 200;
  // The content type, parameters included ("text/html; charset=utf-8").
  std::string mime = "text/plain";
  // Further response headers, by lower-case name.
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<uint8_t> body;
};
using SchemeHandler = std::function<SchemeResponse(App&, const SchemeRequest&)>;

// The page's own content: a table of files by key ("/index.html").
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The decompressed bytes of the entry with exactly this key.
  virtual std::optional<std::vector<uint8_t>> get(std::string_view key) const = 0;
  // Every key of the table.
  virtual std::vector<std::string> keys() const = 0;
  // Content-security hashes of the scripts a page may run.
  virtual std::vector<std::string> script_hashes(std::string_view page_key) const = 0;
};

// Name and version the page's identity queries answer.
struct PackageInfo {
  std::string name;
  struct Version {
    uint64_t major = 0, minor = 0, patch = 0;
    std::string pre, build;
    std::string text() const;
  } version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

// The checks the framework runs on plugin commands of a window.
class PermissionCheck {
 public:
  virtual ~PermissionCheck() = default;
  // True when the window with this label, showing a page of this origin, may
  // call the plugin command "plugin:<plugin>|<command>".
  virtual bool allowed(const std::string& window_label, const std::string& origin, const std::string& plugin,
                       const std::string& command) const = 0;
};

// Everything the application is built with, read-only for the process.
struct Context {
  std::string product_name;
  std::string identifier;
  std::vector<WindowOptions> windows;
  Json plugin_config = Json::object();
  std::shared_ptr<const AssetSource> assets;
  std::optional<Icon> default_window_icon;
  PackageInfo package;
  std::shared_ptr<const PermissionCheck> permissions;
};

// A plugin: started in registration order when the application is built.
struct Plugin {
  std::string name;
  // Runs when the application is built; a failure stops the build.
  std::function<Status<>(App&)> setup;
  // Handles "plugin:<name>|<command>" calls that passed the permission check.
  std::function<bool(App&, const std::string& command, Invocation&)> command;
  // Script run at document start in every page of the program's own origin.
  std::string page_script;
  // Runs for every web view once it exists.
  std::function<void(App&, Window&)> on_webview_created;
};

using WindowEventHook = std::function<void(App&, Window&, const WindowEvent&)>;
using SetupStep = std::function<Status<>(App&)>;

// Managed state: one object per type, registered once, looked up by type.
class StateRegistry {
 public:
  template <class T>
  bool add(std::shared_ptr<T> value) {
    return entries_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }
  template <class T>
  T* get() const {
    auto it = entries_.find(std::type_index(typeid(T)));
    return it == entries_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> entries_;
};

// What the program registers before the application is built.
class Builder {
 public:
  Builder& plugin(Plugin p) {
    plugins.push_back(std::move(p));
    return *this;
  }
  // Registers managed state; a second object of the same type is refused.
  template <class T>
  Status<> manage(std::shared_ptr<T> value) {
    if (!state.add<T>(std::move(value))) return err(std::string("state already managed: ") + typeid(T).name());
    return ok();
  }
  Builder& on_window_event(WindowEventHook hook) {
    window_event_hook = std::move(hook);
    return *this;
  }
  Builder& register_uri_scheme(std::string scheme, SchemeHandler handler) {
    schemes.emplace_back(std::move(scheme), std::move(handler));
    return *this;
  }
  Builder& invoke_handler(InvokeHandler handler) {
    invoke = std::move(handler);
    return *this;
  }
  Builder& setup(SetupStep step) {
    setup_step = std::move(step);
    return *this;
  }

  std::vector<Plugin> plugins;
  StateRegistry state;
  WindowEventHook window_event_hook;
  std::vector<std::pair<std::string, SchemeHandler>> schemes;
  InvokeHandler invoke;
  SetupStep setup_step;
};

// How every backend reports a set-up step that failed, on the standard
// error stream, before start-up ends: "Failed to setup app: <error>".
void report_setup_failure(const std::string& error);

// Called with every run event of the event loop.
enum class RunEvent { Ready, ExitRequested, Exit };
using RunCallback = std::function<void(App&, RunEvent)>;

// The built application.
class App {
 public:
  virtual ~App() = default;
  // The context the application was built with.
  virtual const Context& context() const = 0;
  // Managed state of type T, or null when none was registered.
  template <class T>
  T* state() const {
    return state_registry().get<T>();
  }
  // The window with this label, or null.
  virtual Window* window(const std::string& label) = 0;
  // Labels of every window, in creation order.
  virtual std::vector<std::string> window_labels() const = 0;
  // Builds a window with its web view; the label must be new.
  virtual Result<Window*> build_window(const WindowOptions& options) = 0;
  // Sends an event to every window's page.
  virtual void emit_all(const std::string& event, const Json& payload) = 0;
  // Sends an event to one window's page; false when there is no such window.
  virtual bool emit_to(const std::string& label, const std::string& event, const Json& payload) = 0;
  // Runs fn on the main thread, after what is already queued there.
  virtual void run_on_main(std::function<void()> fn) = 0;
  // Ends the process with this code, from any thread: the loop stops first.
  virtual void exit(int code) = 0;
  // Ends the process as exit(0) does, then runs `argv` (argv[0] the
  // program's file) in its place, so a program replaced on disk starts anew
  // once this one has let go of everything it held.
  virtual void restart(std::vector<std::string> argv) = 0;
  // The worker pool for long-running commands.
  virtual Runtime& runtime() = 0;
  // Dialogs, notifications and hand-over to the system.
  virtual Desktop& desktop() = 0;
  // The tray icon with its menu (host/tray.h).
  virtual Tray& tray() = 0;
  // System-wide shortcuts (host/tray.h).
  virtual GlobalShortcuts& shortcuts() = 0;
  // The local files the asset scheme may serve (host/file_assets.h).
  virtual AssetScope& asset_scope() = 0;
  // The desktop's keyring (host/secrets.h).
  virtual SecretStore& secrets() = 0;
  // The default window icon of the context, if any.
  const std::optional<Icon>& default_window_icon() const { return context().default_window_icon; }
  // The application data folder ($XDG_DATA_HOME/<identifier>).
  virtual std::string app_data_dir() const = 0;
  // Runs the event loop until the process ends; the fake backend returns.
  virtual int run(RunCallback callback) = 0;

 protected:
  virtual const StateRegistry& state_registry() const = 0;
};

}  // namespace host
