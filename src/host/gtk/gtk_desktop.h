#pragma once
// Desktop services on GTK: native file and message dialogs, libnotify
// notifications, the system's URI handlers and GLib process spawning, the
// file manager over D-Bus and the freedesktop trash.
#include "host/host.h"

namespace host::gtk {

class GtkDesktop : public Desktop {
 public:
  GtkDesktop(App& app, std::string app_name, std::string home_trash);
  void open_dialog(const FileDialogOptions& options, std::function<void(std::vector<std::string>)> done) override;
  void save_dialog(const FileDialogOptions& options, std::function<void(std::optional<std::string>)> done) override;
  void message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) override;
  Status<> notify(const NotificationOptions& note) override;
  Status<> open_url(const std::string& url) override;
  Status<> spawn(const std::vector<std::string>& argv) override;
  Status<> reveal_in_file_manager(const std::string& path) override;
  Status<> open_with_default(const std::string& path) override;
  ContentKind content_kind(const std::string& name, std::string_view head) override;
  Status<int> trash(int dir_fd, const std::string& name, const std::string& path) override;

 private:
  App& app_;
  std::string app_name_;
  std::string home_trash_;
  bool notify_ready_ = false;
};

}  // namespace host::gtk
