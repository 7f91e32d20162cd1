/*
 * Checks event calls from pages and hands the emitted ones to the application for delivery. emit
 * and emit_to validate the name, take the payload as it came and pass both on; listen and unlisten
 * check their arguments but record no listener. The only state shared between calls is the counter
 * from which listen draws its ids.
 */
#include "plugins/event_plugin.h"

#include <atomic>
#include <memory>

#include "bridge/decode.h"
#include "plugins/plugin_table.h"

namespace plugins {

namespace {

using bridge::Answer;

// All four commands take their name through here, so none uses one that has not been checked. A
// missing or ill-typed `event` keeps the decoder's own error.
Result<std::string> event_name(const host::Invocation& call) {
  auto name = bridge::text_arg(call, "event");
  if (!name) return name;
  if (!is_valid_event_name(*name))
    return err("invalid event name `" + *name + "`: only letters, digits, \"-\", \"/\", \":\" and \"_\" are allowed");
  return name;
}

// Arguments that are no object, a missing key and an explicit null all give null, so emitting
// without a payload is no error.
Json payload_of(const host::Invocation& call) {
  if (!call.payload.is_object()) return nullptr;
  auto it = call.payload.find("payload");
  return it == call.payload.end() ? Json(nullptr) : *it;
}

// Accepts "main" and {"label": "main"} alike; an object whose label is missing or not text ends in
// the same type error as a number.
Result<std::string> read_target(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object()) {
    auto it = v.find("label");
    if (it != v.end() && it->is_string()) return it->get<std::string>();
  }
  return err(bridge::invalid_type(v, "a window label"));
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  // Needs its own test, since the loop below finds no bad byte in an empty name and would accept
  // it.
  if (name.empty()) return false;
  // Goes byte by byte, so any non-ASCII character fails: "file:saved" passes, "file saved" stops
  // at the space.
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

host::Plugin make_event_plugin() {
  // Held by shared pointer so that copies of the listen closure draw from one counter, and atomic
  // so that concurrent calls get different ids. The first listen answers 1, the next 2.
  auto next_id = std::make_shared<std::atomic<uint64_t>>(1);
  return make_table_plugin(
      "event", {
                   bridge::inline_command("listen",
                                          [next_id](host::App&, const host::Invocation& call) -> Answer {
                                            auto name = event_name(call);
                                            if (!name) return err(name.error());
                                            auto handler = bridge::u64_arg(call, "handler");
                                            if (!handler) return err(handler.error());
                                            return Json(next_id->fetch_add(1));
                                          }),
                   bridge::inline_command("unlisten",
                                          [](host::App&, const host::Invocation& call) -> Answer {
                                            auto name = event_name(call);
                                            if (!name) return err(name.error());
                                            // The id is checked for its type only, not against
                                            // those handed out, so repeating an unlisten answers
                                            // null again.
                                            auto id = bridge::u64_arg(call, "eventId");
                                            if (!id) return err(id.error());
                                            return Json(nullptr);
                                          }),
                   bridge::inline_command("emit",
                                          [](host::App& app, const host::Invocation& call) -> Answer {
                                            auto name = event_name(call);
                                            if (!name) return err(name.error());
                                            app.emit_all(*name, payload_of(call));
                                            return Json(nullptr);
                                          }),
                   bridge::inline_command("emit_to",
                                          [](host::App& app, const host::Invocation& call) -> Answer {
                                            auto target = bridge::arg<std::string>(call, "target", read_target);
                                            if (!target) return err(target.error());
                                            auto name = event_name(call);
                                            if (!name) return err(name.error());
                                            // Fire-and-forget: a window that is gone is not an error.
                                            (void)app.emit_to(*target, *name, payload_of(call));
                                            return Json(nullptr);
                                          }),
               });
}

}  // namespace plugins
