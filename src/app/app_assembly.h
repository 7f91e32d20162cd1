#pragma once
// Everything the program registers with the framework before the
// application is built, in its fixed order: plugins, managed state, the
// window-event hook, the paper scheme, the command dispatcher and set-up.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

struct AssemblyInputs {
  std::chrono::steady_clock::time_point boot_instant;
  bool diag = false;
  std::vector<std::string> args;  // the process's argument list
  // The origins written into the served page's policy; shared with the
  // asset source that serves it (a fresh list when none is given).
  std::shared_ptr<class ConnectOrigins> connect_origins;
};

host::Builder assemble_app(const AssemblyInputs& inputs);
