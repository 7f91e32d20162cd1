/*
 * Builds a plugin that consists of a name and one web view hook.
 */
#include "plugins/drop_path_probe_plugin.h"

#include "shell/drop_path_probe.h"

namespace plugins {

host::Plugin make_drop_path_probe_plugin() {
  host::Plugin p;
  p.name = "drop-path-probe";
  p.on_webview_created = &attach_drop_path_probe;
  return p;
}

}  // namespace plugins
