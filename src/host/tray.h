#pragma once
// The tray icon with its menu, and system-wide shortcuts. The program codes
// against these; gtk/ backs them with a status icon and an X11 hot-key
// library, fake/ records them for tests. Callbacks run on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// One entry of the tray menu: a text item with its id, or a separator.
struct TrayMenuEntry {
  enum class Kind { Item, Separator };
  Kind kind = Kind::Item;
  std::string id;
  std::string text;
  static TrayMenuEntry item(std::string id, std::string text) { return {Kind::Item, std::move(id), std::move(text)}; }
  static TrayMenuEntry separator() { return {Kind::Separator, {}, {}}; }
};

// A pointer event on the tray icon.
struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class ButtonState { Down, Up };
  Kind kind = Kind::Click;
  Button button = Button::Left;
  ButtonState state = ButtonState::Up;
};

struct TrayOptions {
  Icon icon;
  // Entries from top to bottom; every text item enabled, no accelerator.
  std::vector<TrayMenuEntry> menu;
  // Whether a left click opens the menu (otherwise it goes to on_icon only).
  bool menu_on_left_click = false;
  std::function<void(const std::string& item_id)> on_menu;
  std::function<void(const TrayIconEvent&)> on_icon;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Builds the tray icon with its menu; it stays for the rest of the run.
  virtual Status<> create(TrayOptions options) = 0;
};

enum class ShortcutState { Pressed, Released };

class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;
  // Whether the desktop offers system-wide shortcuts at all (an X11
  // display); without them registering is pointless.
  virtual bool available() const = 0;
  // Registers an accelerator such as "<Control><Shift>N"; fails when it
  // cannot be had (for example because another program holds it).
  virtual Status<> register_shortcut(const std::string& accelerator, std::function<void(ShortcutState)> callback) = 0;
};

}  // namespace host
