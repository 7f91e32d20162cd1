/*
 * Turns notification commands from pages into calls on the desktop and gives pages a Notification
 * object that uses the same route. Arguments are decoded into typed records first, then handed to
 * one sending helper that every notification passes through. The table of action types is the only
 * state the commands share: registration fills it and sending reads it under its mutex. A type
 * therefore has to be registered before a notification names it. The permission, listing and
 * listener commands touch neither the table nor the desktop and give fixed replies.
 */
#include "plugins/notification_plugin.h"

#include <map>
#include <memory>
#include <mutex>

#include "bridge/decode.h"
#include "plugins/plugin_table.h"

namespace plugins {

namespace {

using bridge::Answer;

// Replaces window.Notification in the page. The constructor sends at once, but "show" and "error"
// fire from promise callbacks, so handlers the page assigns right after `new Notification(...)`
// are in place by then. With no native host the promise starts out rejected, and the page gets an
// "error" event instead of an exception.
constexpr const char* kPageScript = R"JS((() => {
  const host = () => window.__RAVLO_HOST__;
  class RavloNotification extends EventTarget {
    constructor(title, options = {}) {
      super();
      this.title = String(title);
      this.body = options && options.body !== undefined ? String(options.body) : "";
      this.onshow = null;
      this.onerror = null;
      const h = host();
      const sent = h
        ? h.invoke("plugin:notification|notify", { options: { title: this.title, body: this.body } })
        : Promise.reject("no native host");
      sent.then(
        () => this.fire("show"),
        (e) => {
          console.error("[notification] 系统通知发送失败:", e);
          this.fire("error");
        },
      );
    }
    fire(type) {
      const event = new Event(type);
      const handler = this["on" + type];
      if (typeof handler === "function") handler.call(this, event);
      this.dispatchEvent(event);
    }
    close() {}
    static get permission() {
      return "granted";
    }
    static requestPermission(callback) {
      if (typeof callback === "function") callback("granted");
      return Promise.resolve("granted");
    }
  }
  Object.defineProperty(window, "Notification", { value: RavloNotification, writable: true, configurable: true });
})();
)JS";

// One notification as a page describes it; a missing body is sent as empty text, and a missing
// action type means no buttons.
struct Note {
  std::string title;
  std::optional<std::string> body;
  std::optional<std::string> action_type_id;
};

// The JSON key "actionTypeId" and the member name differ, so this table is where the two are tied
// together. It is static and so built on the first call only.
Result<Note> read_note(const Json& v) {
  static const std::vector<bridge::Field<Note>> fields = {
      bridge::field<Note, std::string>("title", &Note::title, bridge::read_text),
      bridge::opt_field<Note, std::string>("body", &Note::body, bridge::read_text),
      bridge::opt_field<Note, std::string>("actionTypeId", &Note::action_type_id, bridge::read_text),
  };
  return bridge::read_record<Note>(v, "NotificationOptions", fields, false);
}

// A named set of buttons, held in this form only between decoding and being moved into the shared
// table.
struct ActionType {
  std::string id;
  std::vector<host::NotificationAction> actions;
};

Result<host::NotificationAction> read_action(const Json& v) {
  static const std::vector<bridge::Field<host::NotificationAction>> fields = {
      bridge::field<host::NotificationAction, std::string>("id", &host::NotificationAction::id, bridge::read_text),
      bridge::field<host::NotificationAction, std::string>("title", &host::NotificationAction::title,
                                                           bridge::read_text),
  };
  return bridge::read_record<host::NotificationAction>(v, "Action", fields, false);
}

// Nests read_action inside the "actions" field, so a whole registration is decoded before anything
// is stored.
Result<ActionType> read_action_type(const Json& v) {
  static const std::vector<bridge::Field<ActionType>> fields = {
      bridge::field<ActionType, std::string>("id", &ActionType::id, bridge::read_text),
      bridge::field<ActionType, std::vector<host::NotificationAction>>(
          "actions", &ActionType::actions,
          [](const Json& list) { return bridge::read_list<host::NotificationAction>(list, read_action); }),
  };
  return bridge::read_record<ActionType>(v, "ActionType", fields, false);
}

// The action types pages registered, by id, for the whole program: a
// notification names one and shows its buttons.
struct ActionTypes {
  // Guards by_id; take it for each read or write of the map.
  std::mutex mu;
  std::map<std::string, std::vector<host::NotificationAction>> by_id;
};

// Sends one note for the window `label`. It returns null on success and the desktop's own error on
// failure.
Answer send(host::App& app, ActionTypes& types, const std::string& label, const Note& note) {
  host::NotificationOptions options;
  options.title = note.title;
  options.body = note.body.value_or("");
  if (note.action_type_id) {
    {
      // The lock covers only the lookup and the copy of the buttons, and is released before the
      // desktop is called. A later registration of the same id therefore can't alter this
      // notification. An unknown id isn't an error: actions stays empty, no callback is set, and
      // the notification goes out without buttons.
      std::lock_guard lock(types.mu);
      if (auto it = types.by_id.find(*note.action_type_id); it != types.by_id.end()) options.actions = it->second;
    }
    // A pressed button goes back to the window that asked for the notification.
    if (!options.actions.empty())
      options.on_action = [&app, label, type_id = *note.action_type_id](const std::string& action_id) {
        // Runs when a button is pressed, after the locals of send are gone, hence the copies of
        // label and type_id. The app is held by reference and must outlive the callback.
        app.emit_to(label, kNotificationActionEvent, Json{{"actionTypeId", type_id}, {"actionId", action_id}});
      };
  }
  if (auto r = app.desktop().notify(options); !r) return err(r.error());
  return Json(nullptr);
}

// Builds a command that ignores its arguments and gives the same reply on every call; the value is
// copied into the handler.
bridge::CommandSpec answer(std::string name, Json value) {
  return bridge::inline_command(std::move(name),
                                [value](host::App&, const host::Invocation&) -> Answer { return value; });
}

}  // namespace

host::Plugin make_notification_plugin() {
  // Owned jointly by the handlers below, so the table lives as long as any of them does.
  auto types = std::make_shared<ActionTypes>();
  auto notify = [types](host::App& app, const host::Invocation& call) -> Answer {
    auto note = bridge::arg<Note>(call, "options", read_note);
    if (!note) return err(note.error());
    return send(app, *types, call.window_label, *note);
  };
  auto batch = [types](host::App& app, const host::Invocation& call) -> Answer {
    auto notes = bridge::arg<std::vector<Note>>(call, "notifications",
                                                [](const Json& v) { return bridge::read_list<Note>(v, read_note); });
    // The whole list is decoded before the first send, so a decoding error means nothing is shown.
    if (!notes) return err(notes.error());
    // Sends in list order and stops at the first failure, without taking back what was sent: if
    // the second of three fails, the first has been handed over and the third is never tried.
    for (const auto& note : *notes)
      if (auto r = send(app, *types, call.window_label, note); !r) return r;
    return Json(nullptr);
  };
  auto register_types = [types](host::App&, const host::Invocation& call) -> Answer {
    auto list = bridge::arg<std::vector<ActionType>>(
        call, "types", [](const Json& v) { return bridge::read_list<ActionType>(v, read_action_type); });
    if (!list) return err(list.error());
    // Locked only after decoding succeeded, so a bad request leaves the table as it was.
    std::lock_guard lock(types->mu);
    // Within one list the last entry with an id wins too: "a" with [x] followed by "a" with [y]
    // leaves [y].
    for (auto& type : *list) types->by_id[type.id] = std::move(type.actions);
    return Json(nullptr);
  };
  // "notify" and "show" are two names for one handler. "register_listener" stores nothing, because
  // button presses reach the page through the event emitted in send.
  return make_table_plugin(
      "notification",
      {
          bridge::inline_command("notify", notify),
          bridge::inline_command("show", notify),
          bridge::inline_command("batch", batch),
          bridge::inline_command("register_action_types", register_types),
          answer("is_permission_granted", true),
          answer("request_permission", "granted"),
          answer("permission_state", "granted"),
          answer("check_permissions", Json{{"notification", "granted"}}),
          answer("register_listener", nullptr),
          answer("remove_listener", nullptr),
          answer("cancel", nullptr),
          answer("remove_active", nullptr),
          answer("get_active", Json::array()),
          answer("get_pending", Json::array()),
          answer("list_channels", Json::array()),
          bridge::inline_command("create_channel",
                                 [](host::App&, const host::Invocation&) -> Answer {
                                   return err("notification channels are not available on this desktop");
                                 }),
          bridge::inline_command("delete_channel",
                                 [](host::App&, const host::Invocation&) -> Answer {
                                   return err("notification channels are not available on this desktop");
                                 }),
      },
      kPageScript);
}

}  // namespace plugins
