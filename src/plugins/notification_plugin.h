#pragma once
// The notification plugin: system notifications. The desktop always lets
// the program notify, so every permission question answers "granted".
//
//   notify / show {options: {title, body?}} -> null
//   batch {notifications: [{title, body?}]} -> null
//   is_permission_granted -> true; request_permission, permission_state
//   -> "granted"; check_permissions -> {notification: "granted"}
//   register_action_types {types}, register_listener {event, handler},
//   remove_listener, cancel, remove_active -> null
//   get_active, get_pending, list_channels -> []
//   create_channel, delete_channel -> an error (no channels on this desktop)
//
// Its page script backs the page's Notification object with the plugin.
#include "host/host.h"

namespace plugins {

host::Plugin make_notification_plugin();

}  // namespace plugins
