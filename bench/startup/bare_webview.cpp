// The reference for the start-up benchmark: a bare GTK window with one
// WebKit web view loading a page whose first script reports back. Prints
// "FIRST_SCRIPT <ms since main>" on stderr and exits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>

namespace {

std::chrono::steady_clock::time_point g_start;

void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start).count();
  std::fprintf(stderr, "FIRST_SCRIPT %.1f\n", ms);
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  g_start = std::chrono::steady_clock::now();
  gtk_init(&argc, &argv);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "t");
  g_signal_connect(content, "script-message-received::t", G_CALLBACK(on_message), nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<!doctype html><html><body><script>"
                            "window.webkit.messageHandlers.t.postMessage(1)</script></body></html>",
                            "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
