#include "plugins/notification_plugin.h"

#include "bridge/decode.h"
#include "plugins/plugin_table.h"

namespace plugins {

namespace {

using bridge::Answer;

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

struct Note {
  std::string title;
  std::optional<std::string> body;
};

Result<Note> read_note(const Json& v) {
  static const std::vector<bridge::Field<Note>> fields = {
      bridge::field<Note, std::string>("title", &Note::title, bridge::read_text),
      bridge::opt_field<Note, std::string>("body", &Note::body, bridge::read_text),
  };
  return bridge::read_record<Note>(v, "NotificationOptions", fields, false);
}

Answer send(host::App& app, const Note& note) {
  if (auto r = app.desktop().notify(note.title, note.body.value_or("")); !r) return err(r.error());
  return Json(nullptr);
}

Answer notify(host::App& app, const host::Invocation& call) {
  auto note = bridge::arg<Note>(call, "options", read_note);
  if (!note) return err(note.error());
  return send(app, *note);
}

Answer batch(host::App& app, const host::Invocation& call) {
  auto notes = bridge::arg<std::vector<Note>>(call, "notifications",
                                              [](const Json& v) { return bridge::read_list<Note>(v, read_note); });
  if (!notes) return err(notes.error());
  for (const auto& note : *notes)
    if (auto r = send(app, note); !r) return r;
  return Json(nullptr);
}

bridge::CommandSpec answer(std::string name, Json value) {
  return bridge::inline_command(std::move(name),
                                [value](host::App&, const host::Invocation&) -> Answer { return value; });
}

}  // namespace

host::Plugin make_notification_plugin() {
  return make_table_plugin(
      "notification",
      {
          bridge::inline_command("notify", notify),
          bridge::inline_command("show", notify),
          bridge::inline_command("batch", batch),
          answer("is_permission_granted", true),
          answer("request_permission", "granted"),
          answer("permission_state", "granted"),
          answer("check_permissions", Json{{"notification", "granted"}}),
          answer("register_action_types", nullptr),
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
