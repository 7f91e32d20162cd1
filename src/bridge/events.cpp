/*
 * Builds each event's JSON payload in a typed helper and sends it through one of two private
 * functions, one for all windows and one for a single label. Nothing is queued or remembered here,
 * so a send reaches the pages that exist at that moment. The catalogue describes the same events
 * as data, but the helpers do not consult it.
 */
#include "bridge/events.h"

namespace bridge::events {

namespace {

void to_all(host::App& app, std::string_view event, const Json& payload) { app.emit_all(std::string(event), payload); }

// The cast discards the result on purpose, so callers are not told when a send to this label
// fails.
void to_one(host::App& app, const std::string& label, std::string_view event, const Json& payload) {
  (void)app.emit_to(label, std::string(event), payload);
}

}  // namespace

const std::vector<EventSpec>& event_catalogue() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. A
  // change to a helper's payload or target must be repeated in its row by hand.
  static const std::vector<EventSpec> catalogue = {
      {kStateChanged, Target::AllWindows, "{kind: text}"},
      {kOpenMarkdownFiles, Target::OneWindow, "[absolute path]"},
      {kMenuNewDocument, Target::OneWindow, "null"},
      {kAppQuitRequested, Target::OneWindow, "null"},
      {kDocActivateRequest, Target::OneWindow, "document id"},
      {kWorkspaceChanged, Target::AllWindows, "{workspaceId: text, gen: unsigned, roots: [text]}"},
      {kWorkspaceWatchError, Target::AllWindows, "{workspaceId: text, gen: unsigned, message: text}"},
      {kAppQuitSettle, Target::OneWindow, "null"},
      {kAppQuitExecute, Target::OneWindow, "{choice: text, ids: [document id]}"},
      {kAppQuitAbort, Target::OneWindow, "{resolved: [document id]}"},
      {kDropPathProbe, Target::OneWindow, "{id: unsigned, paths: [text]}"},
  };
  return catalogue;
}

void emit_state_changed(host::App& app, std::string_view kind) {
  to_all(app, kStateChanged, Json{{"kind", std::string(kind)}});
}

void emit_open_markdown_files(host::App& app, const std::string& label, const std::vector<std::string>& paths) {
  // An empty list is still sent, as an empty array; a caller that wants no event must not call.
  to_one(app, label, kOpenMarkdownFiles, Json(paths));
}

void emit_menu_new_document(host::App& app, const std::string& label) { to_one(app, label, kMenuNewDocument, nullptr); }

void emit_app_quit_requested(host::App& app, const std::string& label) {
  to_one(app, label, kAppQuitRequested, nullptr);
}

void emit_doc_activate_request(host::App& app, const std::string& label, const std::string& doc_id) {
  to_one(app, label, kDocActivateRequest, Json(doc_id));
}

void emit_workspace_changed(host::App& app, const std::string& workspace_id, uint64_t gen,
                            const std::vector<std::string>& roots) {
  // The key and value pairs become one JSON object: workspace "w", gen 3 and root "/a" give
  // workspaceId "w", gen 3 and roots ["/a"].
  to_all(app, kWorkspaceChanged, Json{{"workspaceId", workspace_id}, {"gen", gen}, {"roots", roots}});
}

void emit_workspace_watch_error(host::App& app, const std::string& workspace_id, uint64_t gen,
                                const std::string& message) {
  to_all(app, kWorkspaceWatchError, Json{{"workspaceId", workspace_id}, {"gen", gen}, {"message", message}});
}

void emit_app_quit_settle(host::App& app, const std::string& label) { to_one(app, label, kAppQuitSettle, nullptr); }

void emit_app_quit_execute(host::App& app, const std::string& label, const std::string& choice,
                           const std::vector<std::string>& ids) {
  to_one(app, label, kAppQuitExecute, Json{{"choice", choice}, {"ids", ids}});
}

void emit_app_quit_abort(host::App& app, const std::vector<std::string>& labels,
                         const std::vector<std::string>& resolved) {
  // Built once and shared by all sends. Empty labels send nothing, and a label listed twice gets
  // the event twice.
  const Json payload{{"resolved", resolved}};
  for (const auto& label : labels) to_one(app, label, kAppQuitAbort, payload);
}

void emit_drop_path_probe(host::App& app, const std::string& label, uint64_t id,
                          const std::vector<std::string>& paths) {
  to_one(app, label, kDropPathProbe, Json{{"id", id}, {"paths", paths}});
}

}  // namespace bridge::events
