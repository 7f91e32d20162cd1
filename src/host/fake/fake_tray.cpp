/*
 * Records what the program asks of the tray and the global shortcuts, and lets a test play the
 * user's side by calling the recorded callbacks. choose and pointer do nothing while no tray is
 * built or its callback is empty. Registering an accelerator twice keeps the later callback.
 */
#include "host/fake/fake_tray.h"

namespace host::fake {

Status<> FakeTray::create(TrayOptions options) {
  if (fail_create) return err(*fail_create);
  built = std::move(options);
  return ok();
}

void FakeTray::choose(const std::string& item_id) {
  if (built && built->on_menu) built->on_menu(item_id);
}

void FakeTray::pointer(const TrayIconEvent& event) {
  if (built && built->on_icon) built->on_icon(event);
}

Status<> FakeShortcuts::register_shortcut(const std::string& accelerator, std::function<void(ShortcutState)> callback) {
  if (!has_display) return err("no X11 display");
  if (held_elsewhere.count(accelerator)) return err("shortcut " + accelerator + " is held by another program");
  registered[accelerator] = std::move(callback);
  return ok();
}

bool FakeShortcuts::play(const std::string& accelerator, ShortcutState state) {
  auto it = registered.find(accelerator);
  if (it == registered.end()) return false;
  it->second(state);
  return true;
}

}  // namespace host::fake
