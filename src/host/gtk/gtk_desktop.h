#pragma once
// Desktop services on GTK: native file and message dialogs, libnotify
// notifications, the system's URI handlers and GLib process spawning.
#include "host/host.h"

namespace host::gtk {

class GtkDesktop : public Desktop {
 public:
  GtkDesktop(App& app, std::string app_name);
  void open_dialog(const FileDialogOptions& options, std::function<void(std::vector<std::string>)> done) override;
  void save_dialog(const FileDialogOptions& options, std::function<void(std::optional<std::string>)> done) override;
  void message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) override;
  Status<> notify(const std::string& title, const std::string& body) override;
  Status<> open_url(const std::string& url) override;
  Status<> spawn(const std::vector<std::string>& argv) override;

 private:
  App& app_;
  std::string app_name_;
  bool notify_ready_ = false;
};

}  // namespace host::gtk
