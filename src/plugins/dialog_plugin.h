#pragma once
// The dialog plugin: native open, save and message dialogs, parented to the
// calling window. A file or folder the user picks joins the file-access
// scope (files alone; folders with their direct entries, or everything below
// them when `recursive` is set).
//
//   open    {options?: {title?, defaultPath?, filters?: [{name, extensions}],
//                       directory?, multiple?, recursive?}}
//           -> null (cancelled), a path, or a list of paths with `multiple`
//   save    {options?: {title?, defaultPath?, filters?}} -> null or a path
//   message {message, title?, kind?: "info"|"warning"|"error",
//            buttons?: "Ok"|"OkCancel"|"YesNo", okLabel?, cancelLabel?}
//           -> true for OK/Yes
//
// Its page script turns the page's alert into a native message dialog and
// its confirm into one that answers a promise of a boolean.
#include "host/host.h"

namespace plugins {

// Picks widen the application's managed FsScope (src/access/fs_scope.h).
host::Plugin make_dialog_plugin();

}  // namespace plugins
