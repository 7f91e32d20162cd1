#pragma once
// The notification plugin: system notifications. The desktop always lets
// the program notify, so every permission question answers "granted".
//
//   register_action_types {types: [{id, actions: [{id, title}]}]} -> null;
//     a type registered again replaces the earlier one, for every window
//   notify / show {options: {title, body?, actionTypeId?}} -> null; the
//     buttons of the named type are shown where the notification server
//     offers actions, and a pressed one is sent to the asking window as
//     "notification-action" {actionTypeId, actionId}
//   batch {notifications: [{title, body?, actionTypeId?}]} -> null
//   is_permission_granted -> true; request_permission, permission_state
//   -> "granted"; check_permissions -> {notification: "granted"}
//   register_listener {event, handler}, remove_listener, cancel,
//   remove_active -> null
//   get_active, get_pending, list_channels -> []
//   create_channel, delete_channel -> an error (no channels on this desktop)
//
// Its page script backs the page's Notification object with the plugin.
#include "host/host.h"

namespace plugins {

inline constexpr const char* kNotificationActionEvent = "notification-action";

host::Plugin make_notification_plugin();

}  // namespace plugins
