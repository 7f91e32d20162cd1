#pragma once
// The app plugin: the application's identity as the page asks for it.
//
//   name, version, identifier -> text; bundle_type -> null (no installer
//   bundle is known to the running program); supports_multiple_windows -> true
//   framework_version -> the desktop framework's own version
//   register_listener {event, handler: number} -> null; remove_listener -> null
#include "host/host.h"

namespace plugins {

// The desktop framework's version, answered by "framework_version".
inline constexpr const char* kFrameworkVersion = "1.0.0";

host::Plugin make_app_plugin();

}  // namespace plugins
