#pragma once
// The program's own plugin "drop-path-probe": no commands, no page script;
// its one hook installs the drop-path probe (shell/drop_path_probe.h) in
// every web view once the web view exists.
#include "host/host.h"

namespace plugins {

host::Plugin make_drop_path_probe_plugin();

}  // namespace plugins
