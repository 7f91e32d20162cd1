#pragma once
// The page's workspace commands: each decodes its arguments by key and does
// its work on the program's Workspace (managed state). An inline command
// returns its answer; a handler answers through the call's responder.
// Failures are "[code]message" texts, except argument errors and the
// extension-list messages, which are plain texts.
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "bridge/dispatcher.h"
#include "host/host.h"
#include "workspace/model.h"

namespace workspace {

// {configId, generation} or [configId, generation].
Result<WorkspaceLease> read_workspace_lease(const Json& v);

bridge::Answer cmd_workspace_open_folder(host::App& app, const host::Invocation& inv);
void cmd_workspace_open_config(host::App& app, host::Invocation& inv);
bridge::Answer cmd_workspace_activate_config(host::App& app, const host::Invocation& inv);
void cmd_workspace_add_folder(host::App& app, host::Invocation& inv);
bridge::Answer cmd_workspace_remove_folder(host::App& app, const host::Invocation& inv);
void cmd_workspace_save_as(host::App& app, host::Invocation& inv);
void cmd_workspace_close(host::App& app, host::Invocation& inv);
void cmd_workspace_current(host::App& app, host::Invocation& inv);
void cmd_workspace_scan(host::App& app, host::Invocation& inv);
void cmd_workspace_watch_start(host::App& app, host::Invocation& inv);
void cmd_workspace_watch_stop(host::App& app, host::Invocation& inv);
// Answers from a worker thread: a newer search can then supersede it.
void cmd_workspace_search(host::App& app, host::Invocation& inv);
// Answer from a worker thread, as the workspace search does.
void cmd_workspace_search_open_files(host::App& app, host::Invocation& inv);
void cmd_workspace_replace_text_batch(host::App& app, host::Invocation& inv);
void cmd_workspace_replace_files(host::App& app, host::Invocation& inv);

// The rows of these commands for the dispatcher's catalogue.
std::vector<bridge::CommandSpec> workspace_commands();

}  // namespace workspace
