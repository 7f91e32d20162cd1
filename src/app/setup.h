#pragma once
// The set-up step: runs once on the main thread when the event loop is ready
// and the configured windows exist.
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/tray.h"
#include "shell/default_app.h"

// What set-up reads from the process, gathered so tests can supply their own.
struct SetupEnv {
  std::vector<std::string> args;  // the command line, the program's own path first
  AssocEnv assoc;                 // the association store's environment
  static SetupEnv from_process();
};

inline constexpr host::Rgba kDarkBackground{26, 26, 26, 255};
inline constexpr host::Rgba kLightBackground{247, 248, 250, 255};

// Background from the main window's theme, start-up files to the router (one
// file's text to the main window's page as well, see start_file.h),
// association repair, tray and menu, Ctrl+Shift+N, set-up instant. Only the
// tray and the shortcut can fail it.
Status<> setup_app(host::App& app, host::Tray& tray, host::GlobalShortcuts& shortcuts, const SetupEnv& env);
