#pragma once
// The tray on GTK (a status icon with a pop-up menu) and system-wide
// shortcuts through keybinder on X11.
#include <memory>

#include "host/tray.h"

namespace host::gtk {

std::unique_ptr<Tray> make_tray();
std::unique_ptr<GlobalShortcuts> make_shortcuts();

}  // namespace host::gtk
