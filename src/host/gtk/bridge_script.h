#pragma once
#include <string>

namespace host::gtk {

// The script that defines window.__RAVLO_HOST__ in a page of the program's
// own origin, for the window with this label.
std::string bridge_script(const std::string& window_label);

}  // namespace host::gtk
