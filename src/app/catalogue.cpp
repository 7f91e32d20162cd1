#include "app/catalogue.h"

#include "app/boot_timing.h"
#include "bridge/decode.h"
#include "shell/default_app.h"
#include "documents/draft_mirror.h"
#include "access/fs_scope.h"
#include "documents/lease.h"
#include "documents/state_broadcast.h"
#include "shell/window_router.h"
#include "workspace/commands.h"

namespace bridge {

namespace {

void append(std::vector<CommandSpec>& to, std::vector<CommandSpec> rows) {
  for (auto& row : rows) to.push_back(std::move(row));
}

Answer grant_answer(const Status<>& r) {
  if (!r) return err(r.error());
  return Json(nullptr);
}

Answer add_file_scope(host::App& app, const host::Invocation& call) {
  auto path = text_arg(call, "path");
  if (!path) return err(path.error());
  FsScope* scope = app.state<FsScope>();
  if (scope == nullptr) return err("文件访问范围未注册");
  return grant_answer(add_fs_file_scope(*scope, *path));
}

Answer add_dir_scope(host::App& app, const host::Invocation& call) {
  auto path = text_arg(call, "path");
  if (!path) return err(path.error());
  auto recursive = bool_arg(call, "recursive");
  if (!recursive) return err(recursive.error());
  FsScope* scope = app.state<FsScope>();
  if (scope == nullptr) return err("文件访问范围未注册");
  return grant_answer(add_fs_dir_scope(*scope, *path, *recursive));
}

// The grant commands answer within the call, through their own handler.
void run_handler(host::Invocation& call, Answer answer) { respond(call, std::move(answer)); }

}  // namespace

std::vector<CommandSpec> command_catalogue() {
  std::vector<CommandSpec> all = {
      // Documents and drafts.
      {"read_draft_mirror", RunMode::Inline, run<cmd_read_draft_mirror>},
      {"merge_draft_mirror", RunMode::Inline, run<cmd_merge_draft_mirror>},
      {"acquire_doc_lease", RunMode::Handler, run<cmd_acquire_doc_lease>},
      {"release_doc_lease", RunMode::Handler, run<cmd_release_doc_lease>},
      {"add_fs_file_scope", RunMode::Handler,
       [](host::App& app, host::Invocation& call) { run_handler(call, add_file_scope(app, call)); }},
      {"add_fs_dir_scope", RunMode::Handler,
       [](host::App& app, host::Invocation& call) { run_handler(call, add_dir_scope(app, call)); }},
      // Preferences and themes: tell every window a shared state changed.
      {"notify_state_changed", RunMode::Inline, run<cmd_notify_state_changed>},
      // Application shell.
      {"take_pending_open_files", RunMode::Handler, run<cmd_take_pending_open_files>},
      {"new_window", RunMode::Handler, run<cmd_new_window>},
      {"has_other_editor_windows", RunMode::Handler, run<cmd_has_other_editor_windows>},
      {"get_boot_timing", RunMode::Handler, run<cmd_get_boot_timing>},
      {"is_perf_diagnostic_enabled", RunMode::Handler, run<cmd_is_perf_diagnostic_enabled>},
      {"write_perf_report", RunMode::Handler, run<cmd_write_perf_report>},
      {"get_default_handler_state", RunMode::Handler, run<cmd_get_default_handler_state>},
      {"set_default_handler", RunMode::Handler, run<cmd_set_default_handler>},
      {"open_default_apps_settings", RunMode::Handler, run<cmd_open_default_apps_settings>},
  };
  // Feature modules that keep their own table of commands join here, one
  // line each.
  append(all, workspace::workspace_commands());
  return all;
}

bool invoke_dispatcher(host::App& app, host::Invocation& call) {
  static const Dispatcher dispatcher(command_catalogue());
  return dispatcher.dispatch(app, call);
}

}  // namespace bridge
