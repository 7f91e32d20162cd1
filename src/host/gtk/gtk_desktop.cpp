/*
 * Puts GTK, libnotify, GIO and D-Bus behind the Desktop interface. The dialogs are asynchronous: a
 * call shows a modal dialog and returns, while the completion callback waits on the heap until the
 * "response" handler runs it once and frees it, so the GTK main loop must be running. The
 * launching and notification calls answer through their return value instead, turning a GError
 * into its message or a fallback text, and may block while they wait for D-Bus. Content typing
 * asks the system for a type twice, from name plus bytes and from bytes alone, and sorts the
 * result into a family.
 */
#include "host/gtk/gtk_desktop.h"

#include <gtk/gtk.h>
#include <libnotify/notify.h>

#include <iterator>
#include <string_view>

#include "host/trash.h"

namespace host::gtk {

namespace {

// How long a reveal waits for the file manager to answer.
constexpr int kFileManagerTimeoutMs = 5000;

// Picks the parent by focus alone; the label passed in plays no part. The result is null when none
// of the program's windows is active, and the dialog then opens without a parent.
GtkWindow* parent_of(const std::string&) {
  // Dialogs are modal to the active window when there is one.
  GList* list = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* l = list; l; l = l->next) {
    if (gtk_window_is_active(GTK_WINDOW(l->data))) found = GTK_WINDOW(l->data);
  }
  // Only the list belongs to this function. The windows in it are borrowed, so the returned
  // pointer must be used at once and not stored or released.
  g_list_free(list);
  return found;
}

// Gives the chooser one selectable filter per entry, each matching any of its extensions.
// Extensions come without a leading dot, which is added here. With no filters the chooser shows
// every file.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      // A lone "*" must match names without a dot as well, so it skips the "*." prefix used below.
      if (ext == "*") {
        gtk_file_filter_add_pattern(filter, "*");
        continue;
      }
      // Case-insensitive glob: "md" -> "*.[mM][dD]".
      std::string pattern = "*.";
      // Works byte by byte and touches ASCII letters only, so "tar.gz" becomes
      // "*.[tT][aA][rR].[gG][zZ]", while digits, dots and the bytes of UTF-8 characters pass
      // through unchanged.
      for (char c : ext) {
        if (g_ascii_isalpha(c)) {
          pattern += '[';
          pattern += g_ascii_tolower(c);
          pattern += g_ascii_toupper(c);
          pattern += ']';
        } else if (c == '[' || c == ']' || c == '*' || c == '?') {
          // Inside brackets a wildcard stands for itself: "a?" gives "*.[aA][?]", which matches a
          // real question mark and not just any character.
          pattern += '[';
          pattern += c;
          pattern += ']';
        } else {
          pattern += c;
        }
      }
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    // The chooser takes over the new filter's floating reference, so there is nothing to release
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Takes a GError's message (freeing it), or the fallback text.
std::string take_message(GError* error, const char* fallback) {
  // The text is copied before the error is freed. The caller's pointer dangles afterwards and must
  // not be read again.
  std::string message = error ? error->message : fallback;
  if (error) g_error_free(error);
  return message;
}

Status<> launch_default_for_path(const std::string& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) return err(take_message(error, "无法构造文件地址"));
  gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (!launched) return err(take_message(error, "没有能打开它的程序"));
  return ok();
}

// Asks the file manager to show the item selected (the freedesktop
// FileManager1 interface on the session bus).
Status<> show_items(const std::string& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) return err(take_message(error, "无法构造文件地址"));
  // This is a new reference to the shared session connection. Dropping it after the call does not
  // close the connection for its other users.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_free(uri);
    return err(take_message(error, "没有会话总线"));
  }
  // ShowItems takes an array of URIs and a startup id, hence "(ass)". The array holds a single
  // item here, and g_variant_new consumes the builder, so it needs no clearing.
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri);
  g_free(uri);
  // Blocks the calling thread until the file manager replies or the timeout of 5000 ms passes. A
  // missing service, a refusal and a timeout all come back as a null reply with the error set,
  // which lets the caller fall back.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (!reply) return err(take_message(error, "文件管理器没有答复"));
  g_variant_unref(reply);
  return ok();
}

}  // namespace

GtkDesktop::GtkDesktop(App& app, std::string app_name, std::string home_trash)
    : app_(app), app_name_(std::move(app_name)), home_trash_(std::move(home_trash)) {}

// Shows the chooser and returns before the user has chosen. The callback gets the selected paths,
// or an empty list when the dialog is cancelled or closed, so callers tell the two apart by
// emptiness.
void GtkDesktop::open_dialog(const FileDialogOptions& options, std::function<void(std::vector<std::string>)> done) {
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      options.title.empty() ? nullptr : options.title.c_str(), parent_of(options.parent_label),
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  if (options.default_path) {
    // An existing folder becomes the place where the dialog opens. Any other path is taken as a
    // file to preselect, which also makes its folder the current one.
    if (g_file_test(options.default_path->c_str(), G_FILE_TEST_IS_DIR))
      gtk_file_chooser_set_current_folder(chooser, options.default_path->c_str());
    else
      gtk_file_chooser_set_filename(chooser, options.default_path->c_str());
  }
  add_filters(chooser, options.filters);
  // The callback has to outlive this call, and a C signal handler carries only one pointer, so it
  // moves to the heap and the handler deletes it.
  auto* cb = new std::function<void(std::vector<std::string>)>(std::move(done));
  g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     auto* done = static_cast<std::function<void(std::vector<std::string>)>*>(data);
                     std::vector<std::string> paths;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       // Both the list and each name in it are owned by the caller: the names are
                       // freed as they are copied, the list after the loop.
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                       for (GSList* l = files; l; l = l->next) {
                         paths.emplace_back(static_cast<char*>(l->data));
                         g_free(l->data);
                       }
                       g_slist_free(files);
                     }
                     (*done)(std::move(paths));
                     // The callback has returned by now, so its storage can go. The unref gives up
                     // the reference from gtk_file_chooser_native_new, which kept the dialog alive
                     // while it was on screen.
                     delete done;
                     g_object_unref(dialog);
                   }),
                   cb);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// Works like open_dialog, but hands over one path, or nullopt when the user backs out. Nothing is
// written here; the callback does the saving.
void GtkDesktop::save_dialog(const FileDialogOptions& options, std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(options.title.empty() ? nullptr : options.title.c_str(),
                                  parent_of(options.parent_label), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  // GTK asks before it accepts the name of an existing file, so an accepted path may still point
  // to one that is to be replaced.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (options.default_path) {
    // The suggestion is split because the file need not exist yet: "/home/u/notes.md" opens
    // "/home/u" with "notes.md" typed in. A bare "notes.md" has "." as its folder, which is not
    // applied, so only the name is filled in.
    gchar* dir = g_path_get_dirname(options.default_path->c_str());
    gchar* base = g_path_get_basename(options.default_path->c_str());
    if (g_path_is_absolute(options.default_path->c_str())) gtk_file_chooser_set_current_folder(chooser, dir);
    gtk_file_chooser_set_current_name(chooser, base);
    g_free(dir);
    g_free(base);
  }
  add_filters(chooser, options.filters);
  auto* cb = new std::function<void(std::optional<std::string>)>(std::move(done));
  g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     auto* done = static_cast<std::function<void(std::optional<std::string>)>*>(data);
                     std::optional<std::string> path;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                       if (name) path = name;
                       g_free(name);
                     }
                     (*done)(path);
                     delete done;
                     g_object_unref(dialog);
                   }),
                   cb);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// Shows a message with one or two buttons and reports a single bool: true for OK or Yes, false for
// every other way out. Kinds other than Error and Warning appear as information.
void GtkDesktop::message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) {
  GtkMessageType type = options.kind == MessageKind::Error     ? GTK_MESSAGE_ERROR
                        : options.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                                                               : GTK_MESSAGE_INFO;
  // The message goes through "%s" because this parameter is a printf format; a text such as "100%
  // done" would otherwise be read as a conversion.
  GtkWidget* dialog = gtk_message_dialog_new(parent_of(options.parent_label), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                             "%s", options.message.c_str());
  if (!options.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  // Returns a pointer into the options or to a literal. That is enough because GTK copies the
  // label when the button is added.
  auto label = [](const std::optional<std::string>& custom, const char* fallback) {
    return custom ? custom->c_str() : fallback;
  };
  switch (options.buttons) {
    case MessageButtons::Ok:
      gtk_dialog_add_button(GTK_DIALOG(dialog), label(options.ok_label, "确定"), GTK_RESPONSE_OK);
      break;
    case MessageButtons::OkCancel:
      gtk_dialog_add_button(GTK_DIALOG(dialog), label(options.cancel_label, "取消"), GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(GTK_DIALOG(dialog), label(options.ok_label, "确定"), GTK_RESPONSE_OK);
      break;
    // There are no separate labels for Yes and No: ok_label replaces Yes and cancel_label replaces
    // No.
    case MessageButtons::YesNo:
      gtk_dialog_add_button(GTK_DIALOG(dialog), label(options.cancel_label, "否"), GTK_RESPONSE_NO);
      gtk_dialog_add_button(GTK_DIALOG(dialog), label(options.ok_label, "是"), GTK_RESPONSE_YES);
      break;
  }
  auto* cb = new std::function<void(bool)>(std::move(done));
  // Closing the window or pressing Escape also ends in this signal, with a response that is
  // neither OK nor Yes, so the callback gets false.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* done = static_cast<std::function<void(bool)>*>(data);
                     (*done)(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
                     delete done;
                     // GTK itself holds a top-level window until it is destroyed, so this dialog
                     // needs a destroy where the native choosers need an unref.
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   cb);
  gtk_widget_show_all(dialog);
}

namespace {

// Whether the running notification server shows action buttons.
bool server_offers_actions() {
  // A synchronous query to the notification server. The list and its strings belong to the caller,
  // and a failed query gives an empty list, which counts as no support.
  GList* caps = notify_get_server_caps();
  bool offered = false;
  for (GList* l = caps; l; l = l->next)
    if (l->data && std::string_view(static_cast<const char*>(l->data)) == "actions") offered = true;
  g_list_free_full(caps, g_free);
  return offered;
}

using ActionHandler = std::function<void(const std::string&)>;

// Marks the one "closed" handler of a notification that waits for its buttons.
char kReleaseOnClose;

}  // namespace

// Sends a notification and returns once the server has accepted or refused it. Button presses
// arrive later through on_action, with the id of the pressed action.
Status<> GtkDesktop::notify(const NotificationOptions& note) {
  // libnotify is set up on first use. A failure leaves the flag false, so the next notification
  // tries again.
  if (!notify_ready_) notify_ready_ = notify_init(app_name_.c_str());
  if (!notify_ready_) return err("通知服务不可用");
  NotifyNotification* n =
      notify_notification_new(note.title.c_str(), note.body.empty() ? nullptr : note.body.c_str(), nullptr);
  // Without actions from the server the notification goes out without its
  // buttons, as a plain one.
  bool with_actions = !note.actions.empty() && note.on_action && server_offers_actions();
  if (with_actions) {
    // Every button gets its own heap copy of the handler. The notification owns the copies and
    // deletes them through the last argument, so note need not outlive this call.
    for (const auto& action : note.actions)
      notify_notification_add_action(
          n, action.id.c_str(), action.title.c_str(),
          +[](NotifyNotification*, char* id, gpointer data) { (*static_cast<ActionHandler*>(data))(id ? id : ""); },
          new ActionHandler(note.on_action), +[](gpointer data) { delete static_cast<ActionHandler*>(data); });
  }
  GError* error = nullptr;
  bool shown = notify_notification_show(n, &error);
  // A plain notification needs no local object once the server has it, and a failed one will never
  // be closed by the server, so both are released at once.
  if (!shown || !with_actions) {
    g_object_unref(n);
  } else {
    // The server reports a pressed button to this object, so it stays alive
    // until the server closes the notification; it is let go once that
    // signal has been delivered.
    g_signal_connect(n, "closed", G_CALLBACK(+[](NotifyNotification* closed, gpointer marker) {
                       // Disconnecting by the marker's address makes sure that a repeated "closed"
                       // signal cannot queue a second unref. The unref itself waits for an idle
                       // callback because the object is still emitting the signal here.
                       g_signal_handlers_disconnect_by_data(closed, marker);
                       g_idle_add(
                           +[](gpointer obj) -> gboolean {
                             g_object_unref(obj);
                             return G_SOURCE_REMOVE;
                           },
                           closed);
                     }),
                     &kReleaseOnClose);
  }
  if (!shown) {
    std::string message = error ? error->message : "通知发送失败";
    if (error) g_error_free(error);
    return err(message);
  }
  return ok();
}

// Success means that a handler for the URL's scheme was launched, not that the page loaded.
Status<> GtkDesktop::open_url(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string message = error ? error->message : "无法打开地址";
    if (error) g_error_free(error);
    return err(message);
  }
  return ok();
}

// Starts a program without waiting for it to finish. The arguments go straight to the program with
// no shell between, so spaces and quotes in them keep their literal form. The first one is looked
// up in PATH when it contains no slash.
Status<> GtkDesktop::spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return err("empty command");
  std::vector<gchar*> args;
  // The pointers borrow from argv, which outlives the call. GLib expects a null-terminated array
  // of non-const strings but does not change them.
  for (const auto& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
  args.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, args.data(), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr, nullptr,
                     nullptr, &error)) {
    std::string message = error ? error->message : "无法启动程序";
    if (error) g_error_free(error);
    return err(message);
  }
  return ok();
}

// Tries the D-Bus call first, then the folder. Only when both fail does the caller see an error,
// and it carries both messages joined together.
Status<> GtkDesktop::reveal_in_file_manager(const std::string& path) {
  auto shown = show_items(path);
  if (shown) return ok();
  // Without a file manager on the bus the folder that holds the item opens.
  gchar* parent = g_path_get_dirname(path.c_str());
  auto opened = launch_default_for_path(parent);
  g_free(parent);
  if (!opened) return err(shown.error() + "；" + opened.error());
  return ok();
}

Status<> GtkDesktop::open_with_default(const std::string& path) { return launch_default_for_path(path); }

namespace {

// Types that run code when handed to what the system associates with them,
// with everything the type database derives from them: executables and
// libraries, scripts (most script types derive from the executable type),
// desktop entries and their kin, and installers.
constexpr const char* kProgramTypes[] = {
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/javascript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-mswinurl",
    "application/x-ms-shortcut",
    "application/x-java-jnlp-file",
    "application/vnd.flatpak.ref",
    "application/vnd.flatpak.repo",
    "application/vnd.flatpak",
    "application/x-php",
    "text/tcl",
    "text/vbscript",
    "text/vnd.wap.wmlscript",
};

// Documents that are not plain text: office files (several of them are zip
// archives to the type database), PDF and e-books. Macro-enabled office
// types are not here.
constexpr const char* kDocumentTypes[] = {
    "application/pdf",
    "application/epub+zip",
    "application/rtf",
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.presentation",
    "application/vnd.oasis.opendocument.graphics",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/msword",
    "application/vnd.ms-excel",
    "application/vnd.ms-powerpoint",
};

// Archives and software packages, named in the refusal.
constexpr const char* kArchiveTypes[] = {
    "application/zip",
    "application/x-tar",
    "application/gzip",
    "application/x-xz",
    "application/x-bzip",
    "application/zstd",
    "application/x-7z-compressed",
    "application/vnd.rar",
    "application/x-archive",
    "application/x-cpio",
    "application/x-rpm",
    "application/vnd.debian.binary-package",
    "application/java-archive",
    "application/x-iso9660-image",
};

// True when the type equals an entry or derives from one in the system's type database. The length
// is passed because the lists differ in size.
bool is_any(const gchar* type, const char* const* list, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (g_content_type_is_a(type, list[i])) return true;
  return false;
}

// The order of the tests decides. Programs come first, so a script type is caught before the text
// test could call it a document. Documents precede archives because a word-processing file can
// also count as a zip. Documents are compared for equality, not derivation, so a type derived from
// one of them does not slip in as a document.
ContentFamily family_of(const gchar* type) {
  if (is_any(type, kProgramTypes, std::size(kProgramTypes))) return ContentFamily::Program;
  for (const char* document : kDocumentTypes)
    if (g_content_type_equals(type, document)) return ContentFamily::Document;
  if (is_any(type, kArchiveTypes, std::size(kArchiveTypes))) return ContentFamily::Archive;
  const std::string_view t(type);
  if (t.rfind("image/", 0) == 0) return ContentFamily::Image;
  if (t.rfind("audio/", 0) == 0) return ContentFamily::Audio;
  if (t.rfind("video/", 0) == 0) return ContentFamily::Video;
  // Text of any kind (notes, source code, tables, web pages) is read, not
  // run, by what opens it.
  if (t.rfind("text/", 0) == 0 && g_content_type_is_a(type, "text/plain")) return ContentFamily::Document;
  return ContentFamily::Other;
}

}  // namespace

// Names the type of a file from its name and its first bytes, without opening it. When the system
// gives no type, the result is "application/octet-stream" in the family Other.
ContentKind GtkDesktop::content_kind(const std::string& name, std::string_view head) {
  const auto* data = reinterpret_cast<const guchar*>(head.data());
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(name.c_str(), data, head.size(), &uncertain);
  ContentKind kind{type ? type : "application/octet-stream", type ? family_of(type) : ContentFamily::Other};
  g_free(type);
  // The name decides the type when it matches a pattern; the bytes alone
  // tell an ELF file or a script under a picture's name.
  gchar* sniffed = g_content_type_guess(nullptr, data, head.size(), &uncertain);
  // The second guess can only raise the result to Program. For "photo.png" that starts with an ELF
  // header, the name gives an image and the bytes an executable, so Program wins; a file already
  // classed as a program stays one whatever its bytes suggest.
  if (sniffed && kind.family != ContentFamily::Program && family_of(sniffed) == ContentFamily::Program) {
    kind.type = sniffed;
    kind.family = ContentFamily::Program;
  }
  g_free(sniffed);
  return kind;
}

Status<int> GtkDesktop::trash(int dir_fd, const std::string& name, const std::string& path) {
  return move_to_trash(dir_fd, name, path, home_trash_);
}

}  // namespace host::gtk
