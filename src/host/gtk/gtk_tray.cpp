/*
 * Provides a tray icon with a menu through GtkStatusIcon, and global shortcuts through keybinder
 * on X11. Both pass raw pointers to C callbacks, to the tray object itself or to a stored
 * std::function, so these must keep their address for as long as events can arrive. The factories
 * at the end are the way in, and they hand out heap objects typed by their interfaces.
 */
#include "host/gtk/gtk_tray.h"

#include <gtk/gtk.h>
#include <keybinder.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
// Xlib defines Status as a macro; the program's Status<> is meant here.
#undef Status

#include <map>

namespace host::gtk {

namespace {

// GtkStatusIcon is deprecated in GTK 3, so the warnings are silenced for the tray class alone.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

class GtkTray : public Tray {
 public:
  ~GtkTray() override {
    if (icon_) g_object_unref(icon_);
  }

  Status<> create(TrayOptions options) override {
    // One object holds one icon. A create that failed leaves icon_ null, so it may be called
    // again.
    if (icon_) return err("托盘图标已存在");
    options_ = std::move(options);
    const Icon& img = options_.icon;
    // The pixels must be tightly packed RGBA: a 32 by 32 icon needs exactly 4096 bytes. The cast
    // makes the product a size_t, so large dimensions do not wrap in a narrower type, and the
    // check keeps the pixbuf from reading past the data.
    if (img.width == 0 || img.rgba.size() != static_cast<size_t>(img.width) * img.height * 4)
      return err("托盘图标无效");
    // The bytes are copied, and the pixbuf keeps its own reference to them. Rows are width * 4
    // bytes apart, 128 for a width of 32.
    GBytes* bytes = g_bytes_new(img.rgba.data(), img.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(img.width),
                                                  static_cast<int>(img.height), static_cast<int>(img.width * 4));
    g_bytes_unref(bytes);
    icon_ = gtk_status_icon_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    if (!icon_) return err("无法创建托盘图标");

    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    for (const auto& entry : options_.menu) {
      if (entry.kind == TrayMenuEntry::Kind::Separator) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
        continue;
      }
      GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
      // The widget is the key by which the activate handler finds the entry's id. Separators have
      // no id and no handler.
      ids_[item] = entry.id;
      g_signal_connect(item, "activate", G_CALLBACK(&GtkTray::on_menu_item_activate), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    }
    gtk_widget_show_all(menu_);
    g_signal_connect(icon_, "button-press-event", G_CALLBACK(&GtkTray::on_icon_button_event), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(&GtkTray::on_icon_button_event), this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(&GtkTray::on_icon_popup_menu), this);
    gtk_status_icon_set_visible(icon_, TRUE);
    return ok();
  }

 private:
  static void on_menu_item_activate(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<GtkTray*>(data);
    auto it = self->ids_.find(GTK_WIDGET(item));
    if (it != self->ids_.end() && self->options_.on_menu) self->options_.on_menu(it->second);
  }

  // Serves presses and releases alike. GDK sends a double click as an extra press event among the
  // ordinary ones, so on_icon sees a DoubleClick in state Down besides the usual Clicks. Buttons
  // other than 1 and 3 are reported as Middle.
  static gboolean on_icon_button_event(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkTray*>(data);
    TrayIconEvent e;
    e.kind = event->type == GDK_2BUTTON_PRESS ? TrayIconEvent::Kind::DoubleClick : TrayIconEvent::Kind::Click;
    e.button = event->button == 1   ? TrayIconEvent::Button::Left
               : event->button == 3 ? TrayIconEvent::Button::Right
                                    : TrayIconEvent::Button::Middle;
    e.state = event->type == GDK_BUTTON_RELEASE ? TrayIconEvent::ButtonState::Up : TrayIconEvent::ButtonState::Down;
    if (self->options_.on_icon) self->options_.on_icon(e);
    // The menu opens on release, after on_icon has run, and only if the options ask for it.
    if (e.button == TrayIconEvent::Button::Left && e.state == TrayIconEvent::ButtonState::Up &&
        self->options_.menu_on_left_click)
      gtk_menu_popup_at_pointer(GTK_MENU(self->menu_), reinterpret_cast<GdkEvent*>(event));
    // FALSE lets the icon's own handling continue, and that is what raises "popup-menu" for a
    // right click.
    return FALSE;
  }

  static void on_icon_popup_menu(GtkStatusIcon*, guint, guint, gpointer data) {
    auto* self = static_cast<GtkTray*>(data);
    // With a null event GTK takes the one being handled now to place the menu.
    gtk_menu_popup_at_pointer(GTK_MENU(self->menu_), nullptr);
  }

  TrayOptions options_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::map<GtkWidget*, std::string> ids_;
};

G_GNUC_END_IGNORE_DEPRECATIONS

class KeybinderShortcuts : public GlobalShortcuts {
 public:
  // Having X11 support compiled in is not enough: under Wayland the default display is of another
  // type, and the answer is false.
  bool available() const override {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display);
#else
    return false;
#endif
  }

  Status<> register_shortcut(const std::string& accelerator, std::function<void(ShortcutState)> callback) override {
    if (!available()) return err("桌面不支持全局快捷键");
    if (!initialised_) {
      keybinder_init();
      initialised_ = true;
    }
    // Accelerators are compared as text, exactly as written.
    if (callbacks_.count(accelerator)) return err("快捷键已注册：" + accelerator);
    auto& slot = callbacks_[accelerator];
    // The callback is stored before binding because keybinder keeps the raw pointer. The
    // unique_ptr holds it at a fixed address while the map grows.
    slot = std::make_unique<std::function<void(ShortcutState)>>(std::move(callback));
    if (!keybinder_bind(accelerator.c_str(), &KeybinderShortcuts::on_shortcut_key_pressed, slot.get())) {
      // Removing the entry lets a later attempt with the same accelerator get past the duplicate
      // check.
      callbacks_.erase(accelerator);
      return err("无法注册全局快捷键 " + accelerator + "（可能已被其他程序占用）");
    }
    return ok();
  }

 private:
  static void on_shortcut_key_pressed(const char*, void* data) {
    // The X11 grab reports the press only.
    (*static_cast<std::function<void(ShortcutState)>*>(data))(ShortcutState::Pressed);
  }

  bool initialised_ = false;
  std::map<std::string, std::unique_ptr<std::function<void(ShortcutState)>>> callbacks_;
};

}  // namespace

std::unique_ptr<Tray> make_tray() { return std::make_unique<GtkTray>(); }
std::unique_ptr<GlobalShortcuts> make_shortcuts() { return std::make_unique<KeybinderShortcuts>(); }

}  // namespace host::gtk
