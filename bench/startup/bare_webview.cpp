// The reference for the start-up benchmark: a bare GTK window with one
// WebKit web view loading a static page, whose script reports back when it
// first runs and again at the first frame painted after it (the task after
// the next animation frame). The page's body is empty, or the HTML read
// from the file named by the first argument. Prints
// "FIRST_SCRIPT <ms since main>" and "FIRST_PAINT <ms since main>" on
// stderr and exits, after "STEP <name> <ms since main>" lines for the native
// steps the program's own start notes too (the toolkit started, the web
// context and the web view made, its load asked, the window shown, the page's
// load started). It
// chooses its renderer as the program does.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/renderer_choice.h"

namespace {

std::chrono::steady_clock::time_point g_start;

double since_start() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start).count();
}

void step(const char* name) { std::fprintf(stderr, "STEP %s %.1f\n", name, since_start()); }

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_STARTED) step("load.started");
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  const double ms = since_start();
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  const bool painted = jsc_value_to_int32(value) == 2;
  std::fprintf(stderr, "%s %.1f\n", painted ? "FIRST_PAINT" : "FIRST_SCRIPT", ms);
  std::fflush(stderr);
  if (painted) std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  g_start = std::chrono::steady_clock::now();
  prefer_cpu_rendering_without_gpu();
  gtk_init(&argc, &argv);
  step("gtk.init");
  std::string body;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    body = read.str();
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "t");
  g_signal_connect(content, "script-message-received::t", G_CALLBACK(on_message), nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  // The web view would make the default web context itself; made first, the
  // step of its making is seen apart from the view's.
  webkit_web_context_get_default();
  step("web.context");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  step("view.created");
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  const std::string html =
      "<!doctype html><html><head><meta charset=\"utf-8\"></head><body>" + body +
      "<script>const post = (n) => window.webkit.messageHandlers.t.postMessage(n); post(1);"
      "requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => post(2);"
      " c.port2.postMessage(0); });</script></body></html>";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "about:blank");
  step("view.loadAsked");
  gtk_widget_show_all(window);
  step("window.shown");
  gtk_main();
  return 0;
}
