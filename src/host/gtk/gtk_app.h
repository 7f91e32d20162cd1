#pragma once
// The GTK 3 + WebKitGTK 4.1 backend: the one users run.
#include <memory>

#include "host/host.h"

namespace host::gtk {

struct Options {
  // Admits a WebDriver session (WebKitWebDriver) controlling every window.
  bool automation = false;
};

// Builds the application: initialises GTK, the shared web context and the
// URL schemes, then starts the plugins in registration order.
Result<std::unique_ptr<App>> build_app(Builder builder, Context context, Options options);

}  // namespace host::gtk
