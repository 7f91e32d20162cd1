/*
 * Runs the program's windows on GTK and WebKitGTK from start-up to the end of the process. init
 * prepares the web context, the URI schemes and the plugins; run then queues on_ready, which
 * builds the configured windows, and stays in the GTK loop until exit or restart stops it. Page
 * calls arrive as script messages, pass through the decoder and are routed with a responder that
 * carries the answer back, while events reach the pages as evaluated JavaScript. Work for GTK from
 * other threads goes through run_on_main. The application owns the windows until their destroy
 * signal removes them.
 */
#include "host/gtk/gtk_app.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "base/log.h"
#include "base/os_error.h"
#include "host/asset_protocol.h"
#include "host/call_route.h"
#include "host/gtk/bridge_script.h"
#include "host/gtk/call_decoder.h"
#include "host/gtk/gtk_desktop.h"
#include "host/gtk/gtk_file_assets.h"
#include "host/gtk/gtk_tray.h"
#include "host/gtk/secret_service_store.h"
#include "host/runtime.h"
#include "host/start_trace.h"

namespace host::gtk {

namespace {

// The scheme is also written out in build_window's allow list and in the bridge script's check of
// the page address, so these places must change together.
constexpr const char* kAppScheme = "ravlomd";
// The bridge script looks the handler up under this same name; if the two differ, it returns early
// and the page gets no bridge.
constexpr const char* kMessageHandler = "ravloHost";
// The page's drop-path channel (window.__RAVLO_WEB_MESSAGE__).
constexpr const char* kDropPathHandler = "ravloDropPath";
// Automation only: a test drives a drop of files with these URIs, which the
// web view reports as it reports a drop from the file manager. Its message is
// a JSON array of URI texts.
constexpr const char* kTestDropHandler = "ravloTestDrop";

// A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and the default below the home
// directory is used. With HOME unset too, the result is "/.local/share".
std::string data_home() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

std::string cache_home() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.cache";
}

// "ravlomd://localhost/x" -> "ravlomd://localhost"; "" when there is no URI.
std::string origin_of(const char* uri) {
  if (!uri) return {};
  std::string u = uri;
  auto scheme_end = u.find("://");
  if (scheme_end == std::string::npos) return {};
  auto path = u.find('/', scheme_end + 3);
  return path == std::string::npos ? u : u.substr(0, path);
}

class GtkAppImpl;

// One top-level GTK window around one web view. build_window sets window_ and view_ right after
// construction, and the methods use them without a null check. Both widgets belong to GTK, not to
// this object: when the window is destroyed, on_window_destroy takes this object out of the
// application's table and frees it.
class GtkWindowImpl : public Window {
 public:
  GtkWindowImpl(GtkAppImpl& app, WindowOptions options) : app_(app), options_(std::move(options)) {}
  ~GtkWindowImpl() override {
    if (next_document_script_) webkit_user_script_unref(next_document_script_);
  }

  const std::string& label() const override { return options_.label; }
  Status<> show() override {
    gtk_widget_show(GTK_WIDGET(window_));
    return ok();
  }
  Status<> hide() override {
    gtk_widget_hide(GTK_WIDGET(window_));
    return ok();
  }
  Status<> unminimize() override {
    gtk_window_deiconify(window_);
    return ok();
  }
  Status<> set_focus() override {
    gtk_window_present(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return ok();
  }
  Result<Position> outer_position() const override {
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    // GTK gives logical units and callers get device pixels: a window at 100, 50 on a display of
    // scale 2 is reported at 200, 100.
    return Position{x * scale, y * scale};
  }
  Result<double> scale_factor() const override {
    return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(window_)));
  }
  Status<> set_title(const std::string& title) override {
    gtk_window_set_title(window_, title.c_str());
    return ok();
  }
  std::string title() const override {
    const char* t = gtk_window_get_title(window_);
    return t ? t : "";
  }
  Status<> set_theme(std::optional<Theme> theme) override {
    // No theme hands the choice back to the system's. Because the setting below is shared by the
    // process, the last window to set it decides how all of them look, while theme_ still holds
    // each window's own choice.
    theme_ = theme;
    // GTK keeps the dark preference per process; the page's colour scheme
    // follows it.
    gboolean dark = theme ? *theme == Theme::Dark : system_prefers_dark();
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
    return ok();
  }
  std::optional<Theme> theme() const override {
    if (theme_) return theme_;
    return system_prefers_dark() ? Theme::Dark : Theme::Light;
  }
  Status<> set_fullscreen(bool on) override {
    if (on)
      gtk_window_fullscreen(window_);
    else
      gtk_window_unfullscreen(window_);
    // Recorded at once so that is_fullscreen agrees before the window manager has acted;
    // on_window_state_event later overwrites it with the state really reached.
    fullscreen_ = on;
    return ok();
  }
  bool is_fullscreen() const override { return fullscreen_; }
  bool is_visible() const override { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
  bool is_minimized() const override { return minimized_; }
  bool is_focused() const override { return gtk_window_is_active(window_); }
  Status<> set_background_color(std::optional<Rgba> color) override {
    GdkRGBA c{1, 1, 1, 1};
    // Channels of 0 to 255 become GDK's 0.0 to 1.0, so 51 turns into 0.2. Without a colour the
    // view gets opaque white.
    if (color) c = GdkRGBA{color->r / 255.0, color->g / 255.0, color->b / 255.0, color->a / 255.0};
    webkit_web_view_set_background_color(view_, &c);
    return ok();
  }
  // The destroy signal runs on_window_destroy before the GTK call returns, and that frees this
  // object. Neither the rest of this method nor the caller may use the window afterwards.
  Status<> destroy() override {
    gtk_widget_destroy(GTK_WIDGET(window_));
    return ok();
  }
  Status<> close() override {
    // Goes through the delete event, so the CloseRequested hook can still refuse, which destroy
    // does not allow.
    gtk_window_close(window_);
    return ok();
  }
  void emit(const std::string& event, const Json& payload) override;
  Status<> observe_drops(std::shared_ptr<DropObserver> observer) override {
    if (!options_.bridge) return err("the web view of window " + options_.label + " has no drop-path channel");
    drop_observer_ = std::move(observer);
    return ok();
  }
  Status<> print_to_pdf(const PdfPrintRequest& request, PrintDone done) override;
  Status<> run_at_next_document_start(const std::string& source) override {
    if (!options_.bridge) return err("the web view of window " + options_.label + " has no bridge");
    // One such script waits at a time: a second call before the next load has finished replaces
    // the first. The new one is added beside the bridge script, which stays for every document of
    // the program's own pages.
    drop_next_document_script();
    const std::string own_page = std::string(kAppScheme) + "://localhost/*";
    const char* allow[] = {own_page.c_str(), nullptr};
    next_document_script_ = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_), next_document_script_);
    return ok();
  }
  // The next document has started with the script (its load has finished): the later ones go without it.
  void drop_next_document_script() {
    if (!next_document_script_) return;
    // The pointer is kept for this call, which removes just that script and leaves the bridge
    // script in place. Setting it to null afterwards makes a repeated call do nothing.
    webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(view_), next_document_script_);
    webkit_user_script_unref(next_document_script_);
    next_document_script_ = nullptr;
  }

  // The number of the drag a drag context belongs to: the contexts are only
  // compared, never used once their drag is over.
  uint64_t drag_number(const void* context) {
    // Signals of one drag carry the same context and so get the same number: contexts A, A, B are
    // numbered 1, 1, 2. This is how dropped URIs are matched to their drop.
    if (context != drag_context_) {
      drag_context_ = context;
      ++drags_;
    }
    return drags_;
  }
  // A drag that is no toolkit drag (a test's).
  uint64_t new_drag() {
    // Forgetting the last context makes the next toolkit drag count as new, so it cannot share the
    // test drag's number.
    drag_context_ = nullptr;
    return ++drags_;
  }

  static bool system_prefers_dark() {
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, nullptr);
    // Judged by the theme's name, such as "Adwaita-dark", and not by the dark preference, which
    // set_theme itself writes: reading that back would report the program's own choice as the
    // system's.
    bool dark = name && g_str_has_suffix(name, "-dark");
    g_free(name);
    return dark;
  }

  GtkAppImpl& app_;
  WindowOptions options_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::optional<Theme> theme_;
  bool fullscreen_ = false;
  bool minimized_ = false;
  bool closing_ok_ = false;
  std::shared_ptr<DropObserver> drop_observer_;
  WebKitUserScript* next_document_script_ = nullptr;
  const void* drag_context_ = nullptr;
  uint64_t drags_ = 0;
};

// Answers one call from a page through WebKit's message reply. The answer
// may come from any thread; the reply itself is sent on the main thread.
class GtkResponder : public Responder {
 public:
  // Both references keep the reply and its script context alive after the signal handler has
  // returned, since the answer may come much later. The function queued by answer releases them.
  GtkResponder(App& app, WebKitScriptMessageReply* reply, JSCContext* context)
      : app_(app), reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~GtkResponder() override {
    // Dropped without an answer: the page must not wait for ever.
    answer(Json{{"ok", false}, {"error", "command dropped without an answer"}});
  }
  void resolve(Json value) override { answer(Json{{"ok", true}, {"value", std::move(value)}}); }
  void resolve_bytes(std::vector<uint8_t> bytes) override {
    // The reply is JSON text, which cannot hold raw bytes, so they travel as base64 under "bytes";
    // the bridge script tells this envelope from a plain value by that key.
    gchar* b64 = g_base64_encode(bytes.data(), bytes.size());
    Json envelope{{"ok", true}, {"bytes", std::string(b64)}};
    g_free(b64);
    answer(std::move(envelope));
  }
  void reject(Json error) override { answer(Json{{"ok", false}, {"error", std::move(error)}}); }

 private:
  void answer(const Json& envelope) {
    // The exchange lets one caller through, so the first answer wins even between threads, and the
    // destructor's fallback error does nothing after a real answer.
    if (answered_.exchange(true)) return;
    // Invalid UTF-8 in a value is replaced instead of making dump throw, so the page still gets a
    // reply it can parse.
    std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The queued function must not touch this object, which may be destroyed before it runs; when
    // the destructor is the caller, it surely is. It therefore gets plain pointers and takes over
    // the two references, dropping them once the reply is sent.
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    app_.run_on_main([reply, context, text] {
      JSCValue* v = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  App& app_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

class GtkAppImpl : public App {
 public:
  GtkAppImpl(Builder builder, Context context, Options options)
      : builder_(std::move(builder)), context_(std::move(context)), options_(options) {}

  Status<> init() {
    // Unlike gtk_init, this reports a missing display instead of ending the process, so build_app
    // can pass the error on.
    if (!gtk_init_check(nullptr, nullptr)) return err("cannot open the display");
    start_trace().mark("gtk.init");
    app_data_dir_ = data_home() + "/" + context_.identifier;
    std::string data_dir = app_data_dir_ + "/webview";
    std::string cache_dir = cache_home() + "/" + context_.identifier + "/webview";
    // The owner-only mode applies to directories created here; those already present keep their
    // permissions.
    g_mkdir_with_parents(data_dir.c_str(), 0700);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
    webkit_web_context_register_uri_scheme(web_context_, kAppScheme, &GtkAppImpl::on_app_scheme_request, this, nullptr);
    // Local media granted at run time; the page's policy admits the scheme
    // for images, audio and video.
    webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
    webkit_web_context_register_uri_scheme(web_context_, kAssetScheme, &GtkAppImpl::on_asset_scheme_request, this,
                                           nullptr);
    for (auto& [scheme, handler] : builder_.schemes) {
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
      // WebKit keeps this raw pointer for as long as the scheme is registered. scheme_entries_
      // owns the entry, and since it holds pointers, a growing vector does not move the entry
      // itself.
      auto* entry = new SchemeEntry{this, handler};
      scheme_entries_.emplace_back(entry);
      webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), &GtkAppImpl::on_custom_scheme_request, entry,
                                             nullptr);
    }

    if (options_.automation) {
      webkit_web_context_set_automation_allowed(web_context_, TRUE);
      g_signal_connect(web_context_, "automation-started", G_CALLBACK(&GtkAppImpl::on_web_context_automation_started),
                       this);
    }

    // WebKit's own drag-drop handler ends the signal's emission, so the drop
    // is seen from a hook that runs before every handler.
    g_signal_add_emission_hook(g_signal_lookup("drag-drop", GTK_TYPE_WIDGET), 0, &GtkAppImpl::on_widget_drag_drop_hook,
                               this, nullptr);

    start_trace().mark("web.context");
    // These services are made before the plugin setups run, because a setup receives the
    // application and may ask for them; their accessors dereference the pointers unchecked.
    desktop_ = std::make_unique<GtkDesktop>(*this, context_.product_name, data_home() + "/Trash");
    secrets_ = std::make_unique<SecretServiceStore>(context_.identifier);
    tray_ = make_tray();
    shortcuts_ = make_shortcuts();
    // A pass of its own, so that page_scripts_ is complete before the first setup runs. A window
    // built inside a setup would otherwise lack the page scripts of the plugins after it.
    for (auto& plugin : builder_.plugins) {
      page_scripts_ += plugin.page_script;
      // The line break keeps a closing line comment in one script from swallowing the start of the
      // next.
      page_scripts_ += "\n";
    }
    for (auto& plugin : builder_.plugins) {
      if (!plugin.setup) continue;
      if (auto r = plugin.setup(*this); !r) return err("plugin " + plugin.name + ": " + r.error());
    }
    start_trace().mark("plugins.setup");
    return ok();
  }

  const Context& context() const override { return context_; }

  Window* window(const std::string& label) override {
    for (auto& w : windows_)
      if (w->label() == label) return w.get();
    return nullptr;
  }

  std::vector<std::string> window_labels() const override {
    std::vector<std::string> out;
    for (const auto& w : windows_) out.push_back(w->label());
    return out;
  }

  Result<Window*> build_window(const WindowOptions& options) override {
    // Labels are the key by which events, calls and the program find a window, so a second window
    // under the same one would be out of reach.
    if (window(options.label)) return err("a window with label `" + options.label + "` already exists");
    auto win = std::make_unique<GtkWindowImpl>(*this, options);
    // The signal handlers below keep this raw pointer. It stays valid when the unique_ptr moves
    // into windows_, because the object itself does not move.
    GtkWindowImpl* w = win.get();

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (options.bridge) {
      webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);
      // The handler's name is the signal's detail, so each callback gets the messages of its own
      // channel and need not tell them apart.
      g_signal_connect(content, (std::string("script-message-with-reply-received::") + kMessageHandler).c_str(),
                       G_CALLBACK(&GtkAppImpl::on_content_manager_script_message_with_reply_received), w);
      webkit_user_content_manager_register_script_message_handler_with_reply(content, kDropPathHandler, nullptr);
      g_signal_connect(content, (std::string("script-message-with-reply-received::") + kDropPathHandler).c_str(),
                       G_CALLBACK(&GtkAppImpl::on_content_manager_drop_path_message_received), w);
      if (options_.automation) {
        webkit_user_content_manager_register_script_message_handler_with_reply(content, kTestDropHandler, nullptr);
        g_signal_connect(content, (std::string("script-message-with-reply-received::") + kTestDropHandler).c_str(),
                         G_CALLBACK(&GtkAppImpl::on_content_manager_test_drop_received), w);
      }
      // Bridge and plugin scripts are joined into one script with the bridge first, so that
      // window.__RAVLO_HOST__ is there when the plugins' parts run.
      std::string source = bridge_script(options.label) + page_scripts_;
      const char* allow[] = {"ravlomd://localhost/*", nullptr};
      WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }
    // The web context and the content manager can be given to a view just at construction, hence
    // g_object_new with properties. The view holds its own reference to the content manager, so
    // the local one is dropped below.
    w->view_ =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", content,
                                     "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    start_trace().mark("view.created");
    WebKitSettings* settings = webkit_web_view_get_settings(w->view_);
    webkit_settings_set_enable_javascript(settings, options.javascript ? TRUE : FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    g_signal_connect(w->view_, "decide-policy", G_CALLBACK(&GtkAppImpl::on_view_decide_policy), w);
    g_signal_connect(w->view_, "load-changed", G_CALLBACK(&GtkAppImpl::on_view_load_changed), w);
    g_signal_connect(w->view_, "web-process-terminated", G_CALLBACK(&GtkAppImpl::on_view_web_process_terminated), w);
    g_signal_connect(w->view_, "drag-data-received", G_CALLBACK(&GtkAppImpl::on_view_drag_data_received), w);
    g_signal_connect(w->view_, "context-menu", G_CALLBACK(&GtkAppImpl::on_view_context_menu), w);
    if (!options.zoom_hotkeys_enabled) webkit_web_view_set_zoom_level(w->view_, 1.0);

    w->window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(w->window_, options.title.c_str());
    gtk_window_set_default_size(w->window_, static_cast<int>(options.width), static_cast<int>(options.height));
    if (options.min_width || options.min_height) {
      GdkGeometry geometry{};
      // The hint covers both directions at once, so a minimum that was not given becomes 0: a
      // minimum width of 400 alone sets 400 by 0.
      geometry.min_width = static_cast<int>(options.min_width.value_or(0));
      geometry.min_height = static_cast<int>(options.min_height.value_or(0));
      gtk_window_set_geometry_hints(w->window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(w->window_, options.resizable);
    gtk_window_set_decorated(w->window_, options.decorations);
    gtk_window_set_skip_taskbar_hint(w->window_, options.skip_taskbar);
    gtk_window_set_keep_above(w->window_, options.always_on_top);
    if (!options.focus) {
      gtk_window_set_accept_focus(w->window_, FALSE);
      gtk_window_set_focus_on_map(w->window_, FALSE);
    }
    // A position needs both coordinates; one alone is ignored.
    if (options.x && options.y) gtk_window_move(w->window_, static_cast<int>(*options.x), static_cast<int>(*options.y));
    if (options.center) gtk_window_set_position(w->window_, GTK_WIN_POS_CENTER);
    if (context_.default_window_icon) set_icon(w->window_, *context_.default_window_icon);
    gtk_container_add(GTK_CONTAINER(w->window_), GTK_WIDGET(w->view_));
    g_signal_connect(w->window_, "delete-event", G_CALLBACK(&GtkAppImpl::on_window_delete_event), w);
    g_signal_connect(w->window_, "destroy", G_CALLBACK(&GtkAppImpl::on_window_destroy), w);
    g_signal_connect(w->window_, "focus-in-event", G_CALLBACK(&GtkAppImpl::on_window_focus_in_event), w);
    g_signal_connect(w->window_, "focus-out-event", G_CALLBACK(&GtkAppImpl::on_window_focus_out_event), w);
    g_signal_connect(w->window_, "window-state-event", G_CALLBACK(&GtkAppImpl::on_window_state_event), w);
    // Touched when a theme was asked for and not otherwise, because the call changes the dark
    // preference of the whole process.
    if (options.theme) (void)w->set_theme(options.theme);
    if (options.background_color) (void)w->set_background_color(options.background_color);

    // The window must be in the table before the plugins hear of it and before its page loads:
    // lookups by label, and the custom schemes' search for the asking window, go through this
    // table.
    windows_.push_back(std::move(win));
    // The hooks run before the first load is asked for, so a drop observer or a document-start
    // script they install already counts for the first page.
    for (auto& plugin : builder_.plugins)
      if (plugin.on_webview_created) plugin.on_webview_created(*this, *w);

    std::string url = options.url;
    if (url.find("://") == std::string::npos) url = std::string(kAppScheme) + "://localhost/" + url;
    webkit_web_view_load_uri(w->view_, url.c_str());
    start_trace().mark("view.loadAsked");
    if (options.fullscreen) (void)w->set_fullscreen(true);
    if (options.maximized) gtk_window_maximize(w->window_);
    // A window built hidden is never mapped, so it does not flash on the
    // screen; its web view loads all the same.
    if (options.visible)
      gtk_widget_show_all(GTK_WIDGET(w->window_));
    else
      gtk_widget_show(GTK_WIDGET(w->view_));
    start_trace().mark("window.shown");
    return static_cast<Window*>(w);
  }

  void emit_all(const std::string& event, const Json& payload) override {
    // The window table belongs to the main thread, so a call from elsewhere is queued with its own
    // copies of the event and payload.
    if (!on_main_thread()) {
      run_on_main([this, event, payload] { emit_all(event, payload); });
      return;
    }
    for (auto& w : windows_) w->emit(event, payload);
  }

  bool emit_to(const std::string& label, const std::string& event, const Json& payload) override {
    if (!on_main_thread()) {
      // From a worker the window is looked up when the event is delivered.
      run_on_main([this, label, event, payload] { emit_to(label, event, payload); });
      // From a worker, true means just that the event was queued; if the window is missing at
      // delivery, the event is dropped.
      return true;
    }
    Window* w = window(label);
    if (!w) return false;
    w->emit(event, payload);
    return true;
  }

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  void run_on_main(std::function<void()> fn) override {
    // Always queued, never run in place: callers on the main thread expect
    // the work after what they are doing, in the order it was asked for.
    auto* boxed = new std::function<void()>(std::move(fn));
    // The source gets default priority, above the usual idle one, so steady input and redraws do
    // not hold it back; sources of equal priority run in the order they were added. The destroy
    // callback frees the boxed function, also when the source is removed without having run.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  void exit(int code) override {
    // The value -1 stands for "no end asked for yet", and the exchange succeeds just from there.
    // The quit is queued, so exit may be called from other threads, and the callback that asked
    // for it completes before the loop stops.
    int expected = -1;
    // Only the first request ends the loop; later ones find it ending.
    if (exit_code_.compare_exchange_strong(expected, code)) run_on_main([] { gtk_main_quit(); });
  }

  void restart(std::vector<std::string> argv) override {
    int expected = -1;
    // An empty command line is ignored, and so is a restart after an exit was already asked for.
    // Claiming the exit code first means a single caller gets to write restart_argv_, and run
    // reads it after the loop has stopped.
    if (argv.empty() || !exit_code_.compare_exchange_strong(expected, 0)) return;
    restart_argv_ = std::move(argv);
    run_on_main([] { gtk_main_quit(); });
  }

  Runtime& runtime() override { return runtime_; }
  Desktop& desktop() override { return *desktop_; }
  Tray& tray() override { return *tray_; }
  GlobalShortcuts& shortcuts() override { return *shortcuts_; }
  AssetScope& asset_scope() override { return assets_; }
  SecretStore& secrets() override { return *secrets_; }
  std::string app_data_dir() const override { return app_data_dir_; }

  int run(RunCallback callback) override {
    callback_ = std::move(callback);
    // Queued so that the windows are built from inside the running loop, where a failing start can
    // stop it through exit.
    run_on_main([this] { on_ready(); });
    gtk_main();
    // The Exit callback runs while the windows are still in the table; from exiting_ on, window
    // events no longer reach the program's hook.
    if (callback_) callback_(*this, RunEvent::Exit);
    int code = exit_code_.load();
    exiting_ = true;
    // Let the web views go so their storage is written out, then end the
    // process without running static destructors of threads still alive.
    // Taken out of the table first: destroying a window comes back through
    // on_window_destroy, which must not change the list being walked.
    auto closing = std::move(windows_);
    windows_.clear();
    for (auto& w : closing) {
      // The objects stay alive in closing, since on_window_destroy no longer finds them in the
      // table and returns early.
      if (w->window_) gtk_widget_destroy(GTK_WIDGET(w->window_));
    }
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    // Neither _Exit nor execv flushes the C streams, so text still buffered would be lost without
    // these calls.
    std::fflush(stdout);
    std::fflush(stderr);
    if (!restart_argv_.empty()) {
      // The same process id goes on as the new program; descriptors opened
      // close-on-exec (the single-instance lock among them) are let go.
      std::vector<char*> argv;
      // The pointers lead into the strings of restart_argv_, which must stay unchanged until
      // execv. The first entry has to be a path, because execv does not search PATH.
      for (auto& arg : restart_argv_) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      // execv returns on failure and not otherwise; the process then ends below with the claimed
      // exit code.
      base::log_line("host", "重新启动失败: " + base::os_error_text(errno));
    }
    // A code still at -1 means the loop ended without exit or restart, and counts as success.
    std::_Exit(code < 0 ? 0 : code);
  }

 protected:
  const StateRegistry& state_registry() const override { return builder_.state; }

 private:
  struct SchemeEntry {
    GtkAppImpl* app;
    SchemeHandler handler;
  };

  // The start sequence within the loop: first the Ready callback, then the configured windows in
  // their order, last the program's setup step, which can therefore look the windows up by label.
  // A window that cannot be built ends the sequence with exit code 1, and the setup step is not
  // run; a failing setup step is reported and ends with the same code.
  void on_ready() {
    start_trace().mark("loop.ready");
    if (callback_) callback_(*this, RunEvent::Ready);
    for (const auto& options : context_.windows) {
      if (auto r = build_window(options); !r) {
        base::log_line("host", "创建窗口 " + options.label + " 失败：" + r.error());
        exit(1);
        return;
      }
    }
    if (builder_.setup_step) {
      if (auto r = builder_.setup_step(*this); !r) {
        report_setup_failure(r.error());
        exit(1);
      }
    }
    start_trace().mark("setup.done");
  }

  void fire(GtkWindowImpl* w, WindowEvent event) {
    // Windows torn down while the process ends are no program business.
    if (exiting_) return;
    if (builder_.window_event_hook) builder_.window_event_hook(*this, *w, event);
  }

  static void set_icon(GtkWindow* window, const Icon& icon) {
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    // The data is RGBA with 8 bits a channel and no padding, so a row takes four bytes a pixel:
    // 128 for an icon 32 wide. g_bytes_new has copied the data, so the icon need not outlive this
    // call.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(bytes);
  }

  static void finish_scheme(WebKitURISchemeRequest* request, const std::string& mime, int status,
                            std::vector<uint8_t> body,
                            const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    // The stream reads the body where it is: a page chunk is not copied again.
    auto* owned = new std::vector<uint8_t>(std::move(body));
    const gsize size = owned->size();
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), size, [](gpointer data) { delete static_cast<std::vector<uint8_t>*>(data); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    if (!headers.empty()) {
      SoupMessageHeaders* list = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      soup_message_headers_append(list, "content-type", mime.c_str());
      for (const auto& [name, value] : headers) soup_message_headers_append(list, name.c_str(), value.c_str());
      // The response takes the header list over, so it is not freed here.
      webkit_uri_scheme_response_set_http_headers(response, list);
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // Answers the program's own pages from the built-in assets. Another host under the scheme,
  // missing assets or an unknown path finish the request with a load error, not with an HTTP
  // status.
  static void on_app_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkAppImpl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (origin_of(uri) != kOwnOrigin || !self->context_.assets) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    const std::string asked = path ? path : "";
    start_trace().mark("asked " + asked);
    auto answer = serve_asset(*self->context_.assets, asked);
    if (!answer) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, answer.error().c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    finish_scheme(request, answer->mime, 200, std::move(answer->body));
    start_trace().mark("served " + asked);
  }

  static void on_asset_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkAppImpl*>(data);
    // Just the host is checked here; the path is passed on together with the table of granted
    // files.
    if (origin_of(webkit_uri_scheme_request_get_uri(request)) != std::string(kAssetScheme) + "://localhost") {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    answer_asset_request(request, self->assets_);
  }

  // Serves the schemes registered through the builder. The handler is called in place, so a slow
  // one holds up the main loop until it returns.
  static void on_custom_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* entry = static_cast<SchemeEntry*>(data);
    SchemeRequest req;
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    req.uri = uri ? uri : "";
    req.path = path ? path : "";
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    // The request names a view and handlers know windows by label, so the table is searched; for a
    // view that is not in it, no label is set.
    for (auto& w : entry->app->windows_)
      if (w->view_ == view) req.window_label = w->label();
    SchemeResponse res = entry->handler(*entry->app, req);
    finish_scheme(request, res.mime, res.status, std::move(res.body), res.headers);
  }

  static gboolean on_content_manager_script_message_with_reply_received(WebKitUserContentManager*, JSCValue* message,
                                                                        WebKitScriptMessageReply* reply,
                                                                        gpointer data) {
    auto* w = static_cast<GtkWindowImpl*>(data);
    GtkAppImpl& self = w->app_;
    // Made before anything can go wrong, so each way out answers the page: if the call is dropped,
    // the last copy of the pointer destroys the responder, which sends an error.
    auto responder = std::make_shared<GtkResponder>(self, reply, jsc_value_get_context(message));
    Invocation inv;
    inv.window_label = w->label();
    // Read when the message arrives: by the time a large call has been parsed, the view may show
    // another page.
    inv.origin = origin_of(webkit_web_view_get_uri(w->view_));
    inv.responder = responder;
    if (!jsc_value_is_string(message)) {
      responder->reject("invalid call");
      return TRUE;
    }
    gchar* text = jsc_value_to_string(message);
    std::string copy = text ? text : "";
    g_free(text);
    // The window pointer is not captured, because for a large message this runs later and the
    // window may have been freed; the label is looked up again. The lambda is mutable because it
    // moves the parsed command and payload into inv.
    self.decoder_.decode(std::move(copy), [&self, inv = std::move(inv)](Result<CallMessage> call) mutable {
      if (!call) {
        inv.responder->reject(call.error());
        return;
      }
      // A large call is routed after its parse; its window may be gone.
      if (!self.window(inv.window_label)) {
        inv.responder->reject("window closed before the call was read");
        return;
      }
      inv.command = std::move(call->command);
      inv.payload = std::move(call->payload);
      start_trace().mark("call " + inv.command);
      route_call(self, self.builder_.plugins, self.builder_.invoke, inv);
    });
    return TRUE;
  }

  // The page's postMessage returns a promise that stays open until a reply comes, so the channels
  // without a result still answer null.
  static void reply_null(WebKitScriptMessageReply* reply, JSCValue* message) {
    JSCValue* nothing = jsc_value_new_null(jsc_value_get_context(message));
    webkit_script_message_reply_return_value(reply, nothing);
    g_object_unref(nothing);
  }

  static bool from_own_page(GtkWindowImpl* w) { return origin_of(webkit_web_view_get_uri(w->view_)) == kOwnOrigin; }

  static gboolean on_content_manager_drop_path_message_received(WebKitUserContentManager*, JSCValue* message,
                                                                WebKitScriptMessageReply* reply, gpointer data) {
    auto* w = static_cast<GtkWindowImpl*>(data);
    // Messages that are not texts, and texts from other pages, are ignored.
    if (w->drop_observer_ && from_own_page(w) && jsc_value_is_string(message)) {
      gchar* text = jsc_value_to_string(message);
      std::string copy = text ? text : "";
      g_free(text);
      // The observer may answer the page, or be replaced, while it runs.
      auto observer = w->drop_observer_;
      observer->on_page_message(copy);
    }
    reply_null(reply, message);
    return TRUE;
  }

  static gboolean on_content_manager_test_drop_received(WebKitUserContentManager*, JSCValue* message,
                                                        WebKitScriptMessageReply* reply, gpointer data) {
    auto* w = static_cast<GtkWindowImpl*>(data);
    if (w->drop_observer_ && from_own_page(w) && jsc_value_is_string(message)) {
      gchar* text = jsc_value_to_string(message);
      // Parsing without exceptions turns malformed text into a discarded value, which fails the
      // array test below.
      Json list = Json::parse(text ? text : "", nullptr, false);
      g_free(text);
      if (list.is_array()) {
        std::vector<std::string> uris;
        for (const auto& entry : list)
          if (entry.is_string()) uris.push_back(entry.get<std::string>());
        // The same two reports a drop from the file manager gives.
        const uint64_t drag = w->new_drag();
        auto observer = w->drop_observer_;
        // The URIs must come before the drop and under the same number, or the observer could not
        // match the two.
        observer->on_drag_uris(drag, std::move(uris));
        observer->on_drop(drag);
      }
    }
    reply_null(reply, message);
    return TRUE;
  }

  static void on_view_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                                         guint, gpointer user_data) {
    auto* w = static_cast<GtkWindowImpl*>(user_data);
    if (!w->drop_observer_ || !data) return;
    gchar* target = gdk_atom_name(gtk_selection_data_get_target(data));
    // The same drag may deliver its data in other formats as well; just the URI list names files,
    // so the others are left to WebKit.
    const bool uri_list = target && std::string_view(target) == "text/uri-list";
    g_free(target);
    if (!uri_list) return;
    std::vector<std::string> uris;
    if (gchar** list = gtk_selection_data_get_uris(data)) {
      for (gchar** it = list; *it; ++it) uris.emplace_back(*it);
      g_strfreev(list);
    }
    // The number ties these URIs to the drop that the emission hook reports for the same context.
    w->drop_observer_->on_drag_uris(w->drag_number(context), std::move(uris));
  }

  // An emission hook sees the signal on every widget of the process, so the widget, value 0, is
  // compared with each window's view; value 1 is the drag context. Returning FALSE would remove
  // the hook after its first run, which is why the early way out returns TRUE as well.
  static gboolean on_widget_drag_drop_hook(GSignalInvocationHint*, guint n_values, const GValue* values,
                                           gpointer data) {
    auto* self = static_cast<GtkAppImpl*>(data);
    if (n_values < 2) return TRUE;
    gpointer widget = g_value_get_object(&values[0]);
    gpointer context = g_value_get_object(&values[1]);
    for (auto& w : self->windows_) {
      if (static_cast<gpointer>(w->view_) != widget || !w->drop_observer_) continue;
      // A drop of a drag whose data never arrived is a drag of its own.
      w->drop_observer_->on_drop(w->drag_number(context));
    }
    return TRUE;  // stay installed
  }

  // TRUE tells WebKit that the decision was made here; FALSE leaves it to WebKit's default, which
  // lets the load go on. A refusal thus needs both the ignore call and TRUE.
  static gboolean on_view_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer data) {
    auto* w = static_cast<GtkWindowImpl*>(data);
    if (!w->options_.navigation && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      // A window that shows one page only: its own address (and reloads of
      // it) loads, nothing else.
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // The whole text is compared with the address from the window's options, so a window with
      // navigation off has to be given its full address; a changed query or fragment counts as
      // another page.
      if (uri == nullptr || w->options_.url != uri) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // New windows are the program's to open; links to the outside are
      // handed to the system by the shell plugin's page script.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      std::string origin = origin_of(webkit_uri_request_get_uri(request));
      if (webkit_navigation_action_is_redirect(action) || origin.rfind("about:", 0) == 0) return FALSE;
      // Top-level navigation stays within the program's own pages; the
      // paper windows load their own scheme.
      if (origin != kOwnOrigin && origin.rfind("ravlomd-paper://", 0) != 0) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  // The page draws its own menus. The web view's default one would offer
  // reloading and navigating, which would bypass the page's guards on leaving,
  // so it never shows, whatever the page did with the right-click.
  static gboolean on_view_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
  }

  static void on_view_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* w = static_cast<GtkWindowImpl*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    std::optional<WindowEvent> reported;
    start_trace().mark(event == WEBKIT_LOAD_STARTED     ? "load.started"
                       : event == WEBKIT_LOAD_COMMITTED ? "load.committed"
                       : event == WEBKIT_LOAD_FINISHED  ? "load.finished"
                                                        : "load.redirected");
    if (event == WEBKIT_LOAD_STARTED)
      reported = WindowEvent{WindowEvent::Kind::PageLoadStarted, uri ? uri : "", nullptr};
    else if (event == WEBKIT_LOAD_FINISHED)
      reported = WindowEvent{WindowEvent::Kind::PageLoadFinished, uri ? uri : "", nullptr};
    // Done before the hooks hear of the finished load: a hook may ask for a script for the
    // following document, and removing afterwards would take that new one away.
    if (event == WEBKIT_LOAD_FINISHED) w->drop_next_document_script();
    if (!reported) return;
    w->app_.fire(w, *reported);
    if (w->options_.on_page_load) w->options_.on_page_load(*reported);
  }

  static void on_view_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    auto* w = static_cast<GtkWindowImpl*>(data);
    base::log_line("host", "窗口 " + w->label() + " 的页面进程已终止，重新加载");
    // The reload reports a new page load, which clears the window's ready mark.
    webkit_web_view_reload(view);
  }

  static gboolean on_window_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<GtkWindowImpl*>(data);
    // The hook refuses the closing by setting this flag, which travels in the event. It is read as
    // soon as fire returns, so a later change has no effect. TRUE keeps the window; FALSE lets GTK
    // go on and destroy it, which leads to on_window_destroy.
    auto prevent = std::make_shared<bool>(false);
    w->app_.fire(w, WindowEvent{WindowEvent::Kind::CloseRequested, {}, prevent});
    return *prevent ? TRUE : FALSE;
  }

  static void on_window_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<GtkWindowImpl*>(data);
    GtkAppImpl& self = w->app_;
    auto it = std::find_if(self.windows_.begin(), self.windows_.end(), [&](const auto& p) { return p.get() == w; });
    // Not found means run is tearing the windows down: it has emptied the table and still owns the
    // objects, so nothing may be freed here.
    if (it == self.windows_.end()) return;
    // Keeps the object alive until the end of this function, so the Destroyed hook still gets a
    // valid window although its label can no longer be looked up.
    std::unique_ptr<GtkWindowImpl> owned = std::move(*it);
    self.windows_.erase(it);
    self.fire(w, WindowEvent{WindowEvent::Kind::Destroyed, {}, nullptr});
    owned->window_ = nullptr;
    // The last window closing ends the process; hidden windows still count.
    if (self.windows_.empty() && self.exit_code_.load() < 0) self.exit(0);
  }

  static gboolean on_window_focus_in_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<GtkWindowImpl*>(data);
    w->app_.fire(w, WindowEvent{WindowEvent::Kind::Focused, {}, nullptr});
    // FALSE lets GTK handle the event further, which it needs to move the keyboard focus inside
    // the window.
    return FALSE;
  }

  static gboolean on_window_focus_out_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<GtkWindowImpl*>(data);
    w->app_.fire(w, WindowEvent{WindowEvent::Kind::Unfocused, {}, nullptr});
    return FALSE;
  }

  static gboolean on_window_state_event(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* w = static_cast<GtkWindowImpl*>(data);
    w->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    // Corrects the value set_fullscreen recorded, and also picks up changes made by the window
    // manager and not by the program.
    w->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
  }

  static WebKitWebView* on_session_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<GtkAppImpl*>(data);
    // The session's first browsing context is the main window; WebDriver
    // sees the program's other windows as further handles.
    if (self->automation_claimed_main_) return nullptr;
    for (auto& w : self->windows_) {
      if (w->label() == "main") {
        self->automation_claimed_main_ = true;
        return w->view_;
      }
    }
    return nullptr;
  }

  static void on_web_context_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<GtkAppImpl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->context_.product_name.c_str());
    const auto& v = self->context_.package.version;
    webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                        static_cast<guint64>(v.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The session asks for its view through this signal. WebKit takes just views created as
    // controlled by automation, which build_window does when the option is on.
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkAppImpl::on_session_create_web_view), self);
  }

  Builder builder_;
  Context context_;
  Options options_;
  Runtime runtime_;
  std::unique_ptr<GtkDesktop> desktop_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<GlobalShortcuts> shortcuts_;
  std::unique_ptr<SecretServiceStore> secrets_;
  AssetScope assets_;
  std::string app_data_dir_;
  std::string page_scripts_;
  WebKitWebContext* web_context_ = nullptr;
  // Owns the windows. Each sits behind a pointer because signal handlers hold its address, which
  // must not change when the list grows or shrinks.
  std::vector<std::unique_ptr<GtkWindowImpl>> windows_;
  std::vector<std::unique_ptr<SchemeEntry>> scheme_entries_;
  // Stays -1 until exit or restart claims it; atomic because the claim may come from another
  // thread.
  std::atomic<int> exit_code_{-1};
  // Set once, before the loop is told to stop; read after it stopped.
  std::vector<std::string> restart_argv_;
  // The thread that built the application runs the GTK loop.
  std::thread::id main_thread_ = std::this_thread::get_id();
  RunCallback callback_;
  // run_on_main fits the decoder because it always queues: the worker calls it with the decoder's
  // mutex held.
  CallDecoder decoder_{[this](std::function<void()> fn) { run_on_main(std::move(fn)); }};
  bool automation_claimed_main_ = false;
  bool exiting_ = false;
};

void GtkWindowImpl::emit(const std::string& event, const Json& payload) {
  if (!options_.bridge) return;
  if (!app_.on_main_thread()) {
    // Delivered through the application, which finds the window by label
    // on the main thread (it may be gone by then).
    app_.emit_to(options_.label, event, payload);
    return;
  }
  // Name and payload go in as JSON, which is valid as JavaScript literals, so quotes in them
  // cannot break the script: event saved with {"n":1} runs __ravloHostDeliver("saved",{"n":1}).
  // The test in front makes the call do nothing in a document without the bridge, and the event is
  // then lost, not kept for later.
  std::string script = "window.__ravloHostDeliver && window.__ravloHostDeliver(" + Json(event).dump() + "," +
                       payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
  // The -1 says the text ends at its null character. No callback is given, so the script's result
  // is not looked at.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// One print of a window's page; lives until the engine has finished.
struct PrintJob {
  PrintDone done;
  std::string error;
  bool failed = false;
  WebKitPrintOperation* operation = nullptr;
};

// Just notes the failure. WebKit emits "finished" after "failed" too, and the report goes out from
// there, so the callback runs once for either outcome.
void on_print_operation_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  job->failed = true;
  job->error = error && error->message ? error->message : "";
}

void on_print_operation_finished(WebKitPrintOperation*, gpointer data) {
  std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
  PrintDone done = std::move(job->done);
  PrintReport report{!job->failed, job->error};
  // The engine is done with the operation once it says so.
  g_signal_handlers_disconnect_by_data(job->operation, job.get());
  WebKitPrintOperation* operation = job->operation;
  // The job is freed before the callback runs; callback, report and operation were taken out of it
  // first. The handlers had to be disconnected earlier, because they hold the job's address.
  job.reset();
  if (done) done(std::move(report));
  g_object_unref(operation);
}

// Starts a print to a PDF file without a dialog. An error is returned just for a destination that
// cannot become a file URI, such as a relative path, and done is then not called. Otherwise the
// method returns while printing goes on, and done brings the outcome.
Status<> GtkWindowImpl::print_to_pdf(const PdfPrintRequest& request, PrintDone done) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(request.dest_path.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::string message = error && error->message ? error->message : "bad destination";
    g_clear_error(&error);
    return err(message);
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  // The file printer of the print dialog, under the name GTK gives it in
  // the user's language.
  gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  // GTK wants percent, so a scale of 0.8 is passed as 80.
  gtk_print_settings_set_scale(settings, request.scale * 100.0);
  gtk_print_settings_set_orientation(settings, GTK_PAGE_ORIENTATION_PORTRAIT);
  g_free(uri);
  GtkPaperSize* paper =
      gtk_paper_size_new_custom("ravlomd-paper", "A4", request.page_width_mm, request.page_height_mm, GTK_UNIT_MM);
  gtk_print_settings_set_paper_size(settings, paper);
  GtkPageSetup* setup = gtk_page_setup_new();
  gtk_page_setup_set_paper_size(setup, paper);
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  // The same margin applies to the four sides: a page 210 mm wide with 20 mm margins leaves 170 mm
  // for the content.
  gtk_page_setup_set_top_margin(setup, request.margin_mm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, request.margin_mm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, request.margin_mm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, request.margin_mm, GTK_UNIT_MM);
  gtk_paper_size_free(paper);
  // The engine prints no header or footer lines of its own.
  (void)request.headers_and_footers;
  // This is a setting of the view and not of the operation, so it stays in force after the print.
  webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view_), request.print_backgrounds ? TRUE : FALSE);

  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  webkit_print_operation_set_print_settings(operation, settings);
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(settings);
  g_object_unref(setup);
  // Owned by no one in between: the finished handler takes it back into a unique_ptr and frees it.
  // It also holds the one reference to the operation, which that handler releases last.
  auto* job = new PrintJob{std::move(done), {}, false, operation};
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_operation_failed), job);
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_operation_finished), job);
  webkit_print_operation_print(operation);
  return ok();
}

}  // namespace

// Must be called on the thread that will later call run, because the application takes the
// constructing thread for its main thread. If init fails, the half-built application is destroyed
// here and the caller gets the error text.
Result<std::unique_ptr<App>> build_app(Builder builder, Context context, Options options) {
  auto app = std::make_unique<GtkAppImpl>(std::move(builder), std::move(context), options);
  if (auto r = app->init(); !r) return err(r.error());
  return std::unique_ptr<App>(std::move(app));
}

}  // namespace host::gtk
