#pragma once
// The window plugin: what a page does to its own window. Every command acts
// on the calling window; a `label` argument, when sent, must name it.
//
//   show, hide, unminimize, set_focus, destroy          {}            -> null
//   set_title {value: text}; set_theme {value: "light"|"dark"|null};
//   set_fullscreen {value: bool}                                      -> null
//   title -> text; theme -> "light"|"dark"|null (null: the system's)
//   is_fullscreen, is_visible, is_minimized, is_focused               -> bool
//   outer_position -> {x, y}; scale_factor -> number
//   get_all_windows -> [label]
//
// Other window queries the grant table admits are not offered on this
// platform and answer "Command <name> not found".
#include "host/host.h"

namespace plugins {

host::Plugin make_window_plugin();

}  // namespace plugins
