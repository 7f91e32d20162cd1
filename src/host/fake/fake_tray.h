#pragma once
// In-memory tray and shortcuts for tests: what was built is recorded, and
// the test plays the user's clicks and key presses.
#include <map>
#include <optional>
#include <set>

#include "host/tray.h"

namespace host::fake {

class FakeTray : public Tray {
 public:
  Status<> create(TrayOptions options) override;
  // The tray built, if any.
  std::optional<TrayOptions> built;
  // Makes create() fail with this text.
  std::optional<std::string> fail_create;
  // Plays a click on a menu item, or a pointer event on the icon.
  void choose(const std::string& item_id);
  void pointer(const TrayIconEvent& event);
};

class FakeShortcuts : public GlobalShortcuts {
 public:
  bool available() const override { return has_display; }
  Status<> register_shortcut(const std::string& accelerator, std::function<void(ShortcutState)> callback) override;
  bool has_display = true;
  // Accelerators another program holds: registering them fails.
  std::set<std::string> held_elsewhere;
  std::map<std::string, std::function<void(ShortcutState)>> registered;
  // Plays the key going down or up; false when nothing is registered.
  bool play(const std::string& accelerator, ShortcutState state);
};

}  // namespace host::fake
