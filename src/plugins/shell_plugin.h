#pragma once
// The shell plugin: `open` hands a web, mail or telephone address to the
// system's default handler. Nothing else of a shell is offered: no program
// is named, nothing is executed, and the address travels as one argument.
//
//   open {path: text, with?: null} -> null
//
// Its page script opens links with target "_blank" and an http, https,
// mailto or tel address with the system instead of in the web view.
#include <string>

#include "host/host.h"

namespace plugins {

// True when `target` may be opened: it matches
// ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ (\w in the Unicode sense) and
// holds no control character.
bool shell_open_allowed(const std::string& target);

host::Plugin make_shell_plugin();

}  // namespace plugins
