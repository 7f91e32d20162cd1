#pragma once
// Every event the native side sends to pages: its name, whether it goes to
// one window or to all, and its payload, built only by the helpers below.
// Sends are fire-and-forget: a missing window or a page that does not listen
// is not an error. Call the helpers on the main thread (from a worker, wrap
// the call in App::run_on_main).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace bridge::events {

inline constexpr std::string_view kStateChanged = "state-changed";
inline constexpr std::string_view kOpenMarkdownFiles = "open-markdown-files";
inline constexpr std::string_view kMenuNewDocument = "menu-new-document";
inline constexpr std::string_view kAppQuitRequested = "app-quit-requested";
inline constexpr std::string_view kDocActivateRequest = "doc-activate-request";
inline constexpr std::string_view kWorkspaceChanged = "workspace-changed";
inline constexpr std::string_view kWorkspaceWatchError = "workspace-watch-error";
inline constexpr std::string_view kAppQuitSettle = "app-quit-settle";
inline constexpr std::string_view kAppQuitExecute = "app-quit-execute";
inline constexpr std::string_view kAppQuitAbort = "app-quit-abort";
inline constexpr std::string_view kDropPathProbe = "ravlomd://drop-path-probe";

enum class Target {
  AllWindows,  // every web view, hidden ones and the sender's included
  OneWindow,   // the web view of one window, by label
};

struct EventSpec {
  std::string_view name;
  Target target;
  // The payload's shape, as the page reads it.
  std::string_view payload;
};

// The whole catalogue, one row per event.
const std::vector<EventSpec>& event_catalogue();

// {kind}, to every window.
void emit_state_changed(host::App& app, std::string_view kind);
// The paths to open, to the router's target window once its page is ready.
void emit_open_markdown_files(host::App& app, const std::string& label, const std::vector<std::string>& paths);
// null, to the router's target window.
void emit_menu_new_document(host::App& app, const std::string& label);
// null, to the router's target window.
void emit_app_quit_requested(host::App& app, const std::string& label);
// The document id, to the window that holds the document's lease.
void emit_doc_activate_request(host::App& app, const std::string& label, const std::string& doc_id);
// {workspaceId, gen, roots}, to every window.
void emit_workspace_changed(host::App& app, const std::string& workspace_id, uint64_t gen,
                            const std::vector<std::string>& roots);
// {workspaceId, gen, message}, to every window.
void emit_workspace_watch_error(host::App& app, const std::string& workspace_id, uint64_t gen,
                                const std::string& message);
// null, to one other editor window of the quit round.
void emit_app_quit_settle(host::App& app, const std::string& label);
// {choice, ids}, to one target window of the round.
void emit_app_quit_execute(host::App& app, const std::string& label, const std::string& choice,
                           const std::vector<std::string>& ids);
// {resolved}, to each editor window; the caller names them.
void emit_app_quit_abort(host::App& app, const std::vector<std::string>& labels,
                         const std::vector<std::string>& resolved);
// {id, paths}, to the window whose page asked.
void emit_drop_path_probe(host::App& app, const std::string& label, uint64_t id, const std::vector<std::string>& paths);

}  // namespace bridge::events
