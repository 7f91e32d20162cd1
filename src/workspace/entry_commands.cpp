/*
 * Turns the page's calls into workspace operations and their results into JSON answers. A command
 * decodes its arguments first and stops at the first bad one, so nothing is touched on malformed
 * input. Most then go through on_workspace, which finds the shared Workspace, runs the operation
 * and hands its result to answer_of. Commands come in two shapes: some return an Answer, others
 * take a mutable call and send the answer themselves through bridge::respond. The table at the end
 * ties each name to its function and shape.
 */
#include "workspace/entry_commands.h"

#include "bridge/decode.h"
#include "workspace/commands.h"
#include "workspace/copy.h"
#include "workspace/entries.h"
#include "workspace/handover.h"
#include "workspace/import.h"
#include "workspace/move.h"
#include "workspace/workspace.h"

namespace workspace {

namespace {

using bridge::Answer;

// Answered when the app holds no Workspace, both by on_workspace and by the asset grant, which
// looks the state up itself.
const char* const kNoWorkspaceState = "[operationFailed]工作区状态未注册";

Result<WorkspaceLease> lease_arg(const host::Invocation& call) {
  return bridge::arg<WorkspaceLease>(call, "lease", bridge::Reader<WorkspaceLease>(read_workspace_lease));
}

// Errors become their text as a JSON string. A success without a value becomes null, a string or
// bool is passed as it is, and other types need a to_json overload. For example, create_entry's
// path arrives as a plain JSON string, while rename_entry's MoveResult goes through to_json. The
// branches are if constexpr because to_json need not exist for the simple types.
template <class T>
Answer answer_of(const WsResult<T>& r) {
  if (!r) return err(Json(r.error().text()));
  if constexpr (std::is_same_v<T, Ok>) {
    return Json(nullptr);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
    return Json(r.value());
  } else {
    return to_json(r.value());
  }
}

// Runs `body` on the program's Workspace and answers what it gives.
template <class Body>
Answer on_workspace(host::App& app, Body&& body) {
  Workspace* ws = app.state<Workspace>();
  if (!ws) return err(kNoWorkspaceState);
  return answer_of(body(*ws));
}

// For operations whose error is already a plain string, where answer_of would call text() on a
// workspace error.
Answer plain_answer(const Status<>& r) {
  if (!r) return err(Json(r.error()));
  return Json(nullptr);
}

// The arguments lease, from, toDir and name of copy and move.
struct Transfer {
  // Inside this unnamed namespace the name hides workspace::Transfer from entries.h. That one
  // holds opened and resolved places; this one holds only the decoded arguments.
  WorkspaceLease lease;
  std::string from, to_dir, name;
};

// The decoding order decides which error the page sees when several arguments are bad: lease,
// from, toDir, then name.
Result<Transfer> transfer_args(const host::Invocation& call) {
  auto lease = lease_arg(call);
  if (!lease) return err(lease.error());
  auto from = bridge::text_arg(call, "from");
  if (!from) return err(from.error());
  auto to_dir = bridge::text_arg(call, "toDir");
  if (!to_dir) return err(to_dir.error());
  auto name = bridge::text_arg(call, "name");
  if (!name) return err(name.error());
  return Transfer{std::move(*lease), std::move(*from), std::move(*to_dir), std::move(*name)};
}

Answer cmd_workspace_create_entry(host::App& app, const host::Invocation& call) {
  auto lease = lease_arg(call);
  if (!lease) return err(lease.error());
  auto parent = bridge::text_arg(call, "parent");
  if (!parent) return err(parent.error());
  auto name = bridge::text_arg(call, "name");
  if (!name) return err(name.error());
  auto is_dir = bridge::bool_arg(call, "isDir");
  if (!is_dir) return err(is_dir.error());
  // The lambda captures by reference, which holds because on_workspace runs it before returning;
  // the decoded arguments are still alive then.
  return on_workspace(app, [&](Workspace& ws) { return create_entry(ws, *lease, *parent, *name, *is_dir); });
}

Answer cmd_workspace_rename_entry(host::App& app, const host::Invocation& call) {
  auto lease = lease_arg(call);
  if (!lease) return err(lease.error());
  auto path = bridge::text_arg(call, "path");
  if (!path) return err(path.error());
  auto new_name = bridge::text_arg(call, "newName");
  if (!new_name) return err(new_name.error());
  return on_workspace(app, [&](Workspace& ws) { return rename_entry(ws, *lease, *path, *new_name); });
}

// Answers through bridge::respond on each path, so a new early exit must respond too before it
// returns. The desktop is passed along because deletion uses its trash.
void cmd_workspace_delete_entry(host::App& app, host::Invocation& call) {
  auto lease = lease_arg(call);
  if (!lease) return bridge::respond(call, err(lease.error()));
  auto path = bridge::text_arg(call, "path");
  if (!path) return bridge::respond(call, err(path.error()));
  bridge::respond(call,
                  on_workspace(app, [&](Workspace& ws) { return delete_entry(ws, app.desktop(), *lease, *path); }));
}

Answer cmd_workspace_move_entry(host::App& app, const host::Invocation& call) {
  auto args = transfer_args(call);
  if (!args) return err(args.error());
  return on_workspace(
      app, [&](Workspace& ws) { return move_workspace_entry(ws, args->lease, args->from, args->to_dir, args->name); });
}

// Takes no lease: the compensation id alone names the move to settle, and a rename registers one
// as well. The same goes for compensation below.
Answer cmd_workspace_settle_move(host::App& app, const host::Invocation& call) {
  auto id = bridge::text_arg(call, "compensationId");
  if (!id) return err(id.error());
  return on_workspace(app, [&](Workspace& ws) { return settle_move(ws, *id); });
}

Answer cmd_workspace_compensate_move(host::App& app, const host::Invocation& call) {
  auto id = bridge::text_arg(call, "compensationId");
  if (!id) return err(id.error());
  return on_workspace(app, [&](Workspace& ws) { return compensate_move(ws, *id); });
}

Answer cmd_workspace_copy_entry(host::App& app, const host::Invocation& call) {
  auto args = transfer_args(call);
  if (!args) return err(args.error());
  return on_workspace(
      app, [&](Workspace& ws) { return copy_workspace_entry(ws, args->lease, args->from, args->to_dir, args->name); });
}

Answer cmd_workspace_import_files(host::App& app, const host::Invocation& call) {
  auto lease = lease_arg(call);
  if (!lease) return err(lease.error());
  // The list reader applies read_import_item to the elements, so the import starts only once the
  // whole list has decoded.
  auto items = bridge::arg<std::vector<ImportItem>>(call, "items", [](const Json& v) {
    return bridge::read_list<ImportItem>(v, bridge::Reader<ImportItem>(read_import_item));
  });
  if (!items) return err(items.error());
  auto to_dir = bridge::text_arg(call, "toDir");
  if (!to_dir) return err(to_dir.error());
  auto extensions = bridge::text_list_arg(call, "supportedExtensions");
  if (!extensions) return err(extensions.error());
  // A bad extension list is answered as its plain message, before anything
  // else is looked at.
  auto set = parse_supported_extensions(*extensions);
  if (!set) return err(Json(set.error()));
  return on_workspace(app, [&](Workspace& ws) { return import_files(ws, *lease, *items, *to_dir, *set); });
}

// Does not use on_workspace, because add_asset_file_scope reports a plain string error and also
// needs the app for its asset scope. The state lookup and its null check are therefore repeated
// here.
void cmd_add_asset_file_scope(host::App& app, host::Invocation& call) {
  auto lease = lease_arg(call);
  if (!lease) return bridge::respond(call, err(lease.error()));
  auto path = bridge::text_arg(call, "path");
  if (!path) return bridge::respond(call, err(path.error()));
  Workspace* ws = app.state<Workspace>();
  if (!ws) return bridge::respond(call, err(kNoWorkspaceState));
  bridge::respond(call, plain_answer(add_asset_file_scope(app, *ws, *lease, *path)));
}

// Needs neither lease nor Workspace; reveal_in_folder makes its own checks on the path. It waits
// for the file manager's reply, so the answer is sent only after that.
void cmd_reveal_in_folder(host::App& app, host::Invocation& call) {
  auto path = bridge::text_arg(call, "path");
  if (!path) return bridge::respond(call, err(path.error()));
  bridge::respond(call, plain_answer(reveal_in_folder(app, *path)));
}

// Opening is stricter than revealing: the file's content type is checked too, and a path with a
// double quote or a control character is refused.
void cmd_open_local_path(host::App& app, host::Invocation& call) {
  auto path = bridge::text_arg(call, "path");
  if (!path) return bridge::respond(call, err(path.error()));
  bridge::respond(call, plain_answer(open_local_path(app, *path)));
}

}  // namespace

std::vector<bridge::CommandSpec> entry_commands() {
  using bridge::handler_command;
  using bridge::inline_command;
  // The signature decides the wrapper: inline_command for functions that return an Answer,
  // handler_command for those that respond themselves. The strings are the names the commands are
  // registered under, so changing one breaks callers that use it.
  return {
      inline_command("workspace_create_entry", cmd_workspace_create_entry),
      inline_command("workspace_rename_entry", cmd_workspace_rename_entry),
      handler_command("workspace_delete_entry", cmd_workspace_delete_entry),
      inline_command("workspace_move_entry", cmd_workspace_move_entry),
      inline_command("workspace_settle_move", cmd_workspace_settle_move),
      inline_command("workspace_compensate_move", cmd_workspace_compensate_move),
      inline_command("workspace_copy_entry", cmd_workspace_copy_entry),
      inline_command("workspace_import_files", cmd_workspace_import_files),
      handler_command("add_asset_file_scope", cmd_add_asset_file_scope),
      handler_command("reveal_in_folder", cmd_reveal_in_folder),
      handler_command("open_local_path", cmd_open_local_path),
  };
}

}  // namespace workspace
