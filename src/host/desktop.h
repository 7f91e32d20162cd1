#pragma once
// Desktop services behind the built-in plugins and the program: native
// dialogs, system notifications, handing addresses and files to the system,
// and the trash. Answers of dialogs come back through callbacks on the main
// thread.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace host {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots
};

struct FileDialogOptions {
  std::string title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
  bool directory = false;
  bool multiple = false;
  std::string parent_label;  // window the dialog belongs to
};

// What the system's type database makes of a file: its content type
// ("image/png") and the family that type belongs to. Programs are
// executables, scripts, desktop entries and the like; archives include
// software packages.
enum class ContentFamily { Document, Image, Audio, Video, Program, Archive, Other };
struct ContentKind {
  std::string type;
  ContentFamily family = ContentFamily::Other;
};

// A button of a system notification.
struct NotificationAction {
  std::string id;
  std::string title;
};

struct NotificationOptions {
  std::string title;
  std::string body;  // empty: none
  // Buttons, shown where the notification server offers actions.
  std::vector<NotificationAction> actions;
  // Called on the main thread with the id of the button the user pressed.
  // A server that offers no actions shows the notification without its
  // buttons, and this is never called.
  std::function<void(const std::string& action_id)> on_action;
};

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo };

struct MessageDialogOptions {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::Info;
  MessageButtons buttons = MessageButtons::Ok;
  std::optional<std::string> ok_label, cancel_label;
  std::string parent_label;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Shows an open dialog; the callback gets the chosen paths (empty when cancelled).
  virtual void open_dialog(const FileDialogOptions& options, std::function<void(std::vector<std::string>)> done) = 0;
  // Shows a save dialog; the callback gets the chosen path, none when cancelled.
  virtual void save_dialog(const FileDialogOptions& options, std::function<void(std::optional<std::string>)> done) = 0;
  // Shows a message dialog; the callback gets true for OK/Yes.
  virtual void message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) = 0;
  // Shows a system notification.
  virtual Status<> notify(const NotificationOptions& note) = 0;
  // Hands an address (http, https, mailto, tel) to the system's handler.
  virtual Status<> open_url(const std::string& url) = 0;
  // Starts a program with an argument vector, never through a shell.
  virtual Status<> spawn(const std::vector<std::string>& argv) = 0;
  // Shows a local file or folder selected in the file manager. It may wait
  // for the file manager, so it is called on a worker thread.
  virtual Status<> reveal_in_file_manager(const std::string& path) = 0;
  // Opens a local file or folder with the program the system associates
  // with its type.
  virtual Status<> open_with_default(const std::string& path) = 0;
  // The content type of a file named `name` that begins with `head`, as the
  // system reads it from both (the name's pattern, the bytes' signature),
  // and its family. Bytes that read as a program make it one whatever the
  // name says.
  virtual ContentKind content_kind(const std::string& name, std::string_view head) = 0;
  // Moves the entry `name` of the open folder `dir_fd` (whose absolute path
  // is `path`) to the user's trash; fails with the errno (host/trash.h).
  virtual Status<int> trash(int dir_fd, const std::string& name, const std::string& path) = 0;
};

}  // namespace host
