#pragma once
// The event plugin: events between pages. Listening itself happens in the
// page (window.__RAVLO_HOST__.listen); listen and unlisten here only check
// the names and hand out ids, so pages written against them keep working.
//
//   listen   {event, handler: number}            -> id (number)
//   unlisten {event, eventId: number}            -> null
//   emit     {event, payload?}                   -> null   (every window)
//   emit_to  {target: label | {label}, event, payload?} -> null (one window)
//
// Event names hold only ASCII letters, digits, "-", "/", ":" and "_".
#include <string_view>

#include "host/host.h"

namespace plugins {

bool is_valid_event_name(std::string_view name);

host::Plugin make_event_plugin();

}  // namespace plugins
