/*
 * Turns calls from the page into work on the program's Workspace and the results back into JSON. A
 * command decodes its arguments in order, stops at the first bad one, then fetches the managed
 * state it needs and does the work. Inline commands return their failures. Handlers go through
 * helpers that have already answered when they come back empty, so the handler must then simply
 * return. Lifecycle changes are announced to the windows before the caller gets its answer.
 * Searches and replacements move their arguments into a worker task, which answers through the
 * shared responder.
 */
#include "workspace/commands.h"

#include "access/fs_scope.h"
#include "bridge/decode.h"
#include "bridge/events.h"
#include "bridge/records.h"
#include "documents/state_broadcast.h"
#include "host/runtime.h"
#include "workspace/description.h"
#include "workspace/lifecycle.h"
#include "workspace/open_search.h"
#include "workspace/scan.h"
#include "workspace/search.h"
#include "workspace/workspace.h"

namespace workspace {

namespace {

// Answers a plain failure (argument errors, extension-list messages).
void reject_plain(host::Invocation& inv, const std::string& message) { inv.responder->reject(Json(message)); }

void reject_ws(host::Invocation& inv, const WorkspaceError& e) { inv.responder->reject(Json(e.text())); }

// Shared by the inline commands and the handlers, so a missing Workspace reads the same in both.
const WorkspaceError kNoWorkspaceState{"operationFailed", "工作区状态未注册"};

// Null means the call has already been rejected: the caller must return without answering, or the
// call would be answered twice.
Workspace* workspace_of(host::App& app, host::Invocation& inv) {
  Workspace* ws = app.state<Workspace>();
  if (!ws) reject_ws(inv, kNoWorkspaceState);
  return ws;
}

// Decodes one argument; on failure answers the call and gives none.
template <class T>
std::optional<T> take(host::Invocation& inv, Result<T> r) {
  if (!r) {
    reject_plain(inv, r.error());
    return std::nullopt;
  }
  // r is held by value, so large arguments such as the texts of open files are moved out rather
  // than copied.
  return std::move(r.value());
}

// Lets a plain reader function be passed by name: T is given at the call, and the function is
// wrapped in the bridge::Reader that bridge::arg takes.
template <class T>
Result<T> arg_with(const host::Invocation& inv, std::string_view key, Result<T> (*reader)(const Json&)) {
  return bridge::arg<T>(inv, key, bridge::Reader<T>(reader));
}

// Answers a list of records, each as its to_json gives it.
template <class T>
void resolve_list(host::Responder& responder, const std::vector<T>& records) {
  // Starts as an explicit array, so that no records give [] and not null.
  Json list = Json::array();
  for (const auto& r : records) list.push_back(to_json(r));
  responder.resolve(std::move(list));
}

// Sends watcher events on the main thread, and only while the watcher that
// produced them is still the running one.
WatchEmitter main_thread_emitter(host::App& app) {
  // The event, the payload and the check are copied into the posted task, which may run after this
  // call has returned. app is held by reference and must outlive the watcher and its posted tasks.
  return [&app](const std::string& event, const Json& payload, const std::function<bool()>& still_current) {
    app.run_on_main([&app, event, payload, still_current] {
      // Asked on the main thread at delivery, not when the event was posted, so events still
      // waiting when the watcher is stopped or replaced are dropped.
      if (!still_current()) return;
      // Any other event name is sent as a watch error. A new kind of watcher event therefore needs
      // a branch of its own, since the last branch reads a "message" from the payload where this
      // one reads "roots".
      if (event == bridge::events::kWorkspaceChanged) {
        bridge::events::emit_workspace_changed(app, payload["workspaceId"].get<std::string>(),
                                               payload["gen"].get<uint64_t>(),
                                               payload["roots"].get<std::vector<std::string>>());
      } else {
        bridge::events::emit_workspace_watch_error(app, payload["workspaceId"].get<std::string>(),
                                                   payload["gen"].get<uint64_t>(),
                                                   payload["message"].get<std::string>());
      }
    });
  };
}

// A workspace result as the command's answer.
template <class T>
bridge::Answer answer_of(const WsResult<T>& r) {
  if (!r) return err(Json(r.error().text()));
  return to_json(r.value());
}

// A lifecycle change's answer, after every window was told, in that order
// of effect: the change is made, the lock released, the windows told.
template <class T>
bridge::Answer announced_answer_of(host::App& app, const WsResult<T>& r) {
  // A failure is answered at once and no window is told.
  if (!r) return err(Json(r.error().text()));
  announce_workspace_config_changed(app);
  return to_json(r.value());
}

// The same, answered through the responder by the handler commands.
template <class T>
void answer(host::Invocation& inv, const WsResult<T>& r) {
  bridge::respond(inv, answer_of(r));
}

// The announcement happens while the argument of respond is being worked out, so the windows are
// told before the caller has its answer.
template <class T>
void answer_and_announce(host::App& app, host::Invocation& inv, const WsResult<T>& r) {
  bridge::respond(inv, announced_answer_of(app, r));
}

}  // namespace

// The rows stand in the order of the array form, [configId, generation], which has no names to go
// by; keep them so. The table is static and built once, on the first call.
Result<WorkspaceLease> read_workspace_lease(const Json& v) {
  static const std::vector<bridge::Field<WorkspaceLease>> fields = {
      bridge::field<WorkspaceLease, std::string>("configId", &WorkspaceLease::configId, bridge::read_text),
      bridge::field<WorkspaceLease, uint64_t>("generation", &WorkspaceLease::generation, bridge::read_u64),
  };
  return bridge::read_record<WorkspaceLease>(v, "WorkspaceLease", fields, true);
}

bridge::Answer cmd_workspace_open_folder(host::App& app, const host::Invocation& inv) {
  auto folder = bridge::text_arg(inv, "folder");
  if (!folder) return err(folder.error());
  Workspace* ws = app.state<Workspace>();
  if (!ws) return err(kNoWorkspaceState.text());
  // Uses answer_of and not announced_answer_of: this command makes no announcement of its own and
  // the result goes to the caller.
  return answer_of(open_folder(*ws, *folder));
}

// open_config gets nothing but the path, so this command needs no registered Workspace.
void cmd_workspace_open_config(host::App&, host::Invocation& inv) {
  auto path = take(inv, bridge::text_arg(inv, "path"));
  if (!path) return;
  answer(inv, open_config(*path));
}

// All three arguments are decoded before the Workspace is looked up, so a malformed call gets the
// argument's own message even when the state is missing too.
bridge::Answer cmd_workspace_activate_config(host::App& app, const host::Invocation& inv) {
  auto path = bridge::text_arg(inv, "path");
  if (!path) return err(path.error());
  auto expected = bridge::u64_arg(inv, "expectedGeneration");
  if (!expected) return err(expected.error());
  auto prepared = arg_with<ResolvedWorkspaceConfig>(inv, "preparedConfig", read_resolved_config);
  if (!prepared) return err(prepared.error());
  Workspace* ws = app.state<Workspace>();
  if (!ws) return err(kNoWorkspaceState.text());
  return announced_answer_of(app, activate_config(*ws, *path, *expected, *prepared));
}

// The lease is only decoded here and goes on to add_folder as it came. The scan, watch start and
// workspace search commands call check_lease themselves, because they need the snapshot it gives.
void cmd_workspace_add_folder(host::App& app, host::Invocation& inv) {
  auto lease = take(inv, arg_with<WorkspaceLease>(inv, "lease", read_workspace_lease));
  if (!lease) return;
  auto folder = take(inv, bridge::text_arg(inv, "folder"));
  if (!folder) return;
  Workspace* ws = workspace_of(app, inv);
  if (!ws) return;
  answer_and_announce(app, inv, add_folder(*ws, *lease, *folder));
}

// As an inline command it returns each failure, so take and workspace_of, which answer through the
// responder, have no place here.
bridge::Answer cmd_workspace_remove_folder(host::App& app, const host::Invocation& inv) {
  auto lease = arg_with<WorkspaceLease>(inv, "lease", read_workspace_lease);
  if (!lease) return err(lease.error());
  auto path = bridge::text_arg(inv, "path");
  if (!path) return err(path.error());
  Workspace* ws = app.state<Workspace>();
  if (!ws) return err(kNoWorkspaceState.text());
  return announced_answer_of(app, remove_folder(*ws, *lease, *path));
}

void cmd_workspace_save_as(host::App& app, host::Invocation& inv) {
  auto lease = take(inv, arg_with<WorkspaceLease>(inv, "lease", read_workspace_lease));
  if (!lease) return;
  auto path = take(inv, bridge::text_arg(inv, "path"));
  if (!path) return;
  auto overwrite = take(inv, bridge::bool_arg(inv, "overwrite"));
  // Tests whether the flag was decoded, not its value: a false passes this line and reaches
  // save_as as *overwrite.
  if (!overwrite) return;
  Workspace* ws = workspace_of(app, inv);
  if (!ws) return;
  answer_and_announce(app, inv, save_as(*ws, *lease, *path, *overwrite));
}

void cmd_workspace_close(host::App& app, host::Invocation& inv) {
  auto lease = take(inv, arg_with<WorkspaceLease>(inv, "lease", read_workspace_lease));
  if (!lease) return;
  Workspace* ws = workspace_of(app, inv);
  if (!ws) return;
  auto closed = close_workspace(*ws, *lease);
  if (!closed) return reject_ws(inv, closed.error());
  // Closing leaves no record to answer with, so the steps of answer_and_announce are written out:
  // close, tell the windows, then answer null.
  announce_workspace_config_changed(app);
  inv.responder->resolve(Json(nullptr));
}

void cmd_workspace_current(host::App& app, host::Invocation& inv) {
  Workspace* ws = workspace_of(app, inv);
  if (!ws) return;
  auto current = current_workspace(*ws);
  if (!current) return reject_ws(inv, current.error());
  // current is a result that holds an optional. A failure was rejected above; an empty optional
  // means no workspace is open, which is a success answered with null.
  inv.responder->resolve(current->has_value() ? to_json(**current) : Json(nullptr));
}

void cmd_workspace_scan(host::App& app, host::Invocation& inv) {
  auto lease = take(inv, arg_with<WorkspaceLease>(inv, "lease", read_workspace_lease));
  if (!lease) return;
  auto root = take(inv, bridge::text_arg(inv, "root"));
  if (!root) return;
  auto sort = take(inv, arg_with<SortKey>(inv, "sort", bridge::read_sort_key));
  if (!sort) return;
  auto extensions = take(inv, bridge::text_list_arg(inv, "supportedExtensions"));
  if (!extensions) return;
  Workspace* ws = workspace_of(app, inv);
  if (!ws) return;
  // The order of the checks decides which error is reported when several apply: the lease first,
  // then the extension list, then the path. The snapshot that comes with the lease is what the
  // scan works on.
  auto snapshot = ws->model.check_lease(*lease);
  if (!snapshot) return reject_ws(inv, snapshot.error());
  auto set = parse_supported_extensions(*extensions);
  if (!set) return reject_plain(inv, set.error());
  // Serves as a test only: a root that cannot be normalized is refused, while the scan is given
  // the root as the page wrote it.
  auto guarded = normalize_path(*root);
  if (!guarded) return reject_ws(inv, guarded.error());
  answer(inv, scan_workspace_root(*snapshot, *root, *sort, *set));
}

void cmd_workspace_watch_start(host::App& app, host::Invocation& inv) {
  auto lease = take(inv, arg_with<WorkspaceLease>(inv, "lease", read_workspace_lease));
  if (!lease) return;
  Workspace* ws = workspace_of(app, inv);
  if (!ws) return;
  // Held until the function returns, so checking the lease and starting the watcher form one step.
  // Without it, a change that takes the same lock could fall between the two and the watcher would
  // start on an outdated snapshot.
  auto lifecycle = ws->model.lock_workspace_lifecycle();
  if (!lifecycle) return reject_ws(inv, lifecycle.error());
  auto snapshot = ws->model.check_lease(*lease);
  if (!snapshot) return reject_ws(inv, snapshot.error());
  answer(inv, ws->watcher.start(*snapshot, main_thread_emitter(app)));
}

// Takes no lease, so it stops whichever watcher is running. The lifecycle lock keeps it from
// crossing with a start.
void cmd_workspace_watch_stop(host::App& app, host::Invocation& inv) {
  Workspace* ws = workspace_of(app, inv);
  if (!ws) return;
  auto lifecycle = ws->model.lock_workspace_lifecycle();
  if (!lifecycle) return reject_ws(inv, lifecycle.error());
  ws->watcher.stop();
  inv.responder->resolve(Json(nullptr));
}

// Carries {id, result} and goes to the calling window alone.
constexpr const char* kSearchFirstHitsEvent = "workspace-search-first-hits";

void cmd_workspace_search(host::App& app, host::Invocation& inv) {
  auto lease = take(inv, arg_with<WorkspaceLease>(inv, "lease", read_workspace_lease));
  if (!lease) return;
  auto query = take(inv, bridge::text_arg(inv, "query"));
  if (!query) return;
  auto roots = take(inv, bridge::text_list_arg(inv, "roots"));
  if (!roots) return;
  auto sort = take(inv, arg_with<SortKey>(inv, "sort", bridge::read_sort_key));
  if (!sort) return;
  auto opts = take(inv, arg_with<SearchOpts>(inv, "opts", bridge::read_search_opts));
  if (!opts) return;
  // With an id, the hits as far as the first file that has any go to the
  // calling window as soon as they are known, so the page can show them
  // before the walk of every other file has ended.
  auto first_hits_id = take(inv, bridge::opt_text_arg(inv, "firstHitsId"));
  // There are two layers here. An empty outer optional means a bad argument, already answered; an
  // empty inner one means no id was sent, and the search runs without reporting early hits.
  if (!first_hits_id) return;
  Workspace* ws = workspace_of(app, inv);
  if (!ws) return;
  // Checked before the epoch is advanced, so a call with a stale lease is refused without stopping
  // a search that is still running.
  auto snapshot = ws->model.check_lease(*lease);
  if (!snapshot) return reject_ws(inv, snapshot.error());
  FirstHits first_hits;
  if (*first_hits_id) {
    // Called while the worker searches, so the label and the id are copied in and the event is
    // posted to the main thread. The id goes back with the hits so the page can tell which search
    // they belong to.
    first_hits = [&app, label = inv.window_label, id = **first_hits_id](const SearchResult& r) {
      Json payload = Json::object();
      payload["id"] = id;
      payload["result"] = to_json(r);
      app.run_on_main(
          [&app, label, payload = std::move(payload)] { app.emit_to(label, kSearchFirstHitsEvent, payload); });
    };
  }
  // fetch_add gives the old value, so adding 1 yields the counter's new one: from 7, both the
  // counter and my_epoch become 8. The next search makes the counter 9 and this one no longer
  // matches. There is one counter per Workspace, so a search from another window supersedes this
  // one as well.
  const uint64_t my_epoch = ws->search_epoch.fetch_add(1) + 1;
  // The walk runs on a worker so the event loop stays free and a newer
  // search, which advances the epoch, can stop this one.
  auto responder = inv.responder;
  // The task owns the snapshot and the arguments, because the locals here are gone once the
  // command returns. ws, and app inside first_hits, are only pointed to and must outlive the task.
  app.runtime().spawn([ws, responder, my_epoch, snapshot = std::move(snapshot.value()), query = std::move(*query),
                       roots = std::move(*roots), sort = *sort, opts = *opts, first_hits = std::move(first_hits)] {
    auto result = search_workspace(snapshot, query, roots, sort, opts, ws->search_epoch, my_epoch, first_hits);
    if (!result) {
      responder->reject(Json(result.error().text()));
    } else {
      responder->resolve(to_json(result.value()));
    }
  });
}

// The texts handed over may be large and a regular expression slow on
// them: the work runs on a worker, which answers when it ends.
void cmd_workspace_search_open_files(host::App& app, host::Invocation& inv) {
  auto query = take(inv, bridge::text_arg(inv, "query"));
  if (!query) return;
  // read_list also needs the reader for a single element, so a small lambda joins the two instead
  // of a function named to arg_with.
  auto files = take(inv, bridge::arg<std::vector<TextFileInput>>(inv, "files", [](const Json& v) {
                      return bridge::read_list<TextFileInput>(v, bridge::Reader<TextFileInput>(read_text_file_input));
                    }));
  if (!files) return;
  auto opts = take(inv, arg_with<SearchOpts>(inv, "opts", bridge::read_search_opts));
  if (!opts) return;
  // Needs neither a Workspace nor a lease, since the texts come with the call. It leaves the
  // search epoch alone, so it does not stop a workspace search that is under way.
  app.runtime().spawn([responder = inv.responder, query = std::move(*query), files = std::move(*files), opts = *opts] {
    auto result = search_open_files(query, files, opts);
    if (!result) return responder->reject(Json(result.error().text()));
    responder->resolve(to_json(result.value()));
  });
}

void cmd_workspace_replace_text_batch(host::App& app, host::Invocation& inv) {
  auto query = take(inv, bridge::text_arg(inv, "query"));
  if (!query) return;
  auto replacement = take(inv, bridge::text_arg(inv, "replacement"));
  if (!replacement) return;
  auto items =
      take(inv, bridge::arg<std::vector<ReplaceTextInput>>(inv, "items", [](const Json& v) {
             return bridge::read_list<ReplaceTextInput>(v, bridge::Reader<ReplaceTextInput>(read_replace_text_input));
           }));
  if (!items) return;
  auto opts = take(inv, arg_with<SearchOpts>(inv, "opts", bridge::read_search_opts));
  if (!opts) return;
  auto preserve = take(inv, bridge::bool_arg(inv, "preserveCase"));
  // Again this asks whether the flag was given; false is a valid value and is unwrapped in the
  // capture list below.
  if (!preserve) return;
  app.runtime().spawn([responder = inv.responder, query = std::move(*query), replacement = std::move(*replacement),
                       items = std::move(*items), opts = *opts, preserve = *preserve] {
    auto outcomes = replace_text_batch(query, replacement, items, opts, preserve);
    if (!outcomes) return responder->reject(Json(outcomes.error().text()));
    resolve_list(*responder, outcomes.value());
  });
}

// The files are read through the file-access scope, as the page's own reads
// would be, and replaced on a worker; the answer carries each changed file's
// text as read and as replaced, for the compare-and-write that follows.
void cmd_workspace_replace_files(host::App& app, host::Invocation& inv) {
  auto query = take(inv, bridge::text_arg(inv, "query"));
  if (!query) return;
  auto replacement = take(inv, bridge::text_arg(inv, "replacement"));
  if (!replacement) return;
  auto paths = take(inv, bridge::text_list_arg(inv, "paths"));
  if (!paths) return;
  auto opts = take(inv, arg_with<SearchOpts>(inv, "opts", bridge::read_search_opts));
  if (!opts) return;
  auto preserve = take(inv, bridge::bool_arg(inv, "preserveCase"));
  if (!preserve) return;
  // Looked up before the task is started, so a missing scope is rejected at once. The worker keeps
  // the bare pointer, so the scope must outlive it.
  const FsScope* scope = app.state<FsScope>();
  if (scope == nullptr) return reject_plain(inv, "the file-access scope is not registered");
  app.runtime().spawn([scope, responder = inv.responder, query = std::move(*query),
                       replacement = std::move(*replacement), paths = std::move(*paths), opts = *opts,
                       preserve = *preserve] {
    // The scope is bound into this callback, so replace_in_files works from paths alone and gets
    // each text through read_text_in_scope.
    auto read = [scope](const std::string& path) { return read_text_in_scope(*scope, path); };
    auto outcomes = replace_in_files(query, replacement, paths, read, opts, preserve);
    if (!outcomes) return responder->reject(Json(outcomes.error()));
    resolve_list(*responder, outcomes.value());
  });
}

std::vector<bridge::CommandSpec> workspace_commands() {
  using bridge::handler_command;
  using bridge::inline_command;
  // The kind of a row must fit its function: inline_command for those that return an Answer,
  // handler_command for those that answer through the responder. The names are what the page
  // calls, so changing one breaks its callers.
  return {
      inline_command("workspace_open_folder", cmd_workspace_open_folder),
      handler_command("workspace_open_config", cmd_workspace_open_config),
      inline_command("workspace_activate_config", cmd_workspace_activate_config),
      handler_command("workspace_add_folder", cmd_workspace_add_folder),
      inline_command("workspace_remove_folder", cmd_workspace_remove_folder),
      handler_command("workspace_save_as", cmd_workspace_save_as),
      handler_command("workspace_close", cmd_workspace_close),
      handler_command("workspace_current", cmd_workspace_current),
      handler_command("workspace_scan", cmd_workspace_scan),
      handler_command("workspace_watch_start", cmd_workspace_watch_start),
      handler_command("workspace_watch_stop", cmd_workspace_watch_stop),
      // A handler rather than an inline body: the walk runs on a worker, so
      // the event loop stays free, and the answer comes from there.
      handler_command("workspace_search", cmd_workspace_search),
      // Handlers for the same reason: their matching runs on a worker.
      handler_command("workspace_search_open_files", cmd_workspace_search_open_files),
      handler_command("workspace_replace_text_batch", cmd_workspace_replace_text_batch),
      handler_command("workspace_replace_files", cmd_workspace_replace_files),
  };
}

}  // namespace workspace
