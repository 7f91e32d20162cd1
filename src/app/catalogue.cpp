#include "app/catalogue.h"

#include "access/fs_scope.h"
#include "app/boot_timing.h"
#include "app/page_policy.h"
#include "bridge/decode.h"
#include "documents/credentials.h"
#include "documents/draft_mirror.h"
#include "documents/ext_data.h"
#include "documents/lease.h"
#include "documents/pdf_export.h"
#include "documents/state_broadcast.h"
#include "publishing/wechat.h"
#include "shell/default_app.h"
#include "shell/quit_flow.h"
#include "shell/update_telemetry.h"
#include "shell/window_router.h"
#include "workspace/commands.h"
#include "workspace/entry_commands.h"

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

// A handler or task whose body returns its answer: the answer goes out
// when the body returns.
CommandFn answering(InlineFn body) {
  return [body = std::move(body)](host::App& app, host::Invocation& call) { respond(call, body(app, call)); };
}

}  // namespace

std::vector<CommandSpec> command_catalogue() {
  std::vector<CommandSpec> all = {
      // Documents and drafts.
      // Handlers whose file work runs on a worker, in arrival order.
      handler_command("read_draft_mirror", cmd_read_draft_mirror),
      handler_command("merge_draft_mirror", cmd_merge_draft_mirror),
      handler_command("acquire_doc_lease", answering(cmd_acquire_doc_lease)),
      handler_command("release_doc_lease", answering(cmd_release_doc_lease)),
      handler_command("add_fs_file_scope", answering(add_file_scope)),
      handler_command("add_fs_dir_scope", answering(add_dir_scope)),
      // Preferences and themes: tell every window a shared state changed.
      inline_command("notify_state_changed", cmd_notify_state_changed),
      // Extension data: the page's small collections, one file each.
      inline_command("ext_data_read", cmd_ext_data_read),
      inline_command("ext_data_write", cmd_ext_data_write),
      inline_command("ext_data_remove", cmd_ext_data_remove),
      inline_command("ext_data_keys", cmd_ext_data_keys),
      inline_command("ext_data_dir", cmd_ext_data_dir),
      // Secrets in the desktop's keyring, answered from a worker in arrival order.
      handler_command("credential_get", cmd_credential_get),
      handler_command("credential_set", cmd_credential_set),
      handler_command("credential_remove", cmd_credential_remove),
      // The AI services the page's policy lets it connect to.
      inline_command("set_connect_origins", cmd_set_connect_origins),
      // Export: the paper printed to PDF from a hidden window; waits up to
      // 140 seconds, so it runs as a task.
      task_command("export_pdf", cmd_export_pdf),
      // Application shell.
      handler_command("take_pending_open_files", answering(cmd_take_pending_open_files)),
      handler_command("new_window", answering(cmd_new_window)),
      handler_command("has_other_editor_windows", answering(cmd_has_other_editor_windows)),
      handler_command("get_boot_timing", answering(cmd_get_boot_timing)),
      handler_command("is_perf_diagnostic_enabled", answering(cmd_is_perf_diagnostic_enabled)),
      handler_command("write_perf_report", answering(cmd_write_perf_report)),
      handler_command("note_page_marks", answering(cmd_note_page_marks)),
      handler_command("get_default_handler_state", answering(cmd_get_default_handler_state)),
      handler_command("set_default_handler", answering(cmd_set_default_handler)),
      handler_command("open_default_apps_settings", answering(cmd_open_default_apps_settings)),
      // Publishing: the WeChat proxy. Network calls of up to three minutes,
      // so they run on the runtime's workers.
      task_command("wechat_api", publishing::cmd_wechat_api),
      task_command("wechat_image_bytes", publishing::cmd_wechat_image_bytes),
      // Quit coordination: the two round-opening commands run as tasks that
      // park their answer in the round.
      task_command("app_quit_prepare", cmd_app_quit_prepare),
      handler_command("ack_quit_settle", answering(cmd_ack_quit_settle)),
      task_command("app_quit_execute", cmd_app_quit_execute),
      handler_command("ack_quit_execute", answering(cmd_ack_quit_execute)),
      handler_command("app_quit_abort", answering(cmd_app_quit_abort)),
      handler_command("quit_app", cmd_quit_app),
      // Update events.
      handler_command("update_telemetry_endpoint", answering(cmd_update_telemetry_endpoint)),
      task_command("report_update_event", answering(cmd_report_update_event)),
  };
  // Feature modules that keep their own table of commands join here, one
  // line each.
  append(all, workspace::workspace_commands());
  append(all, workspace::entry_commands());
  return all;
}

bool invoke_dispatcher(host::App& app, host::Invocation& call) {
  static const Dispatcher dispatcher(command_catalogue());
  return dispatcher.dispatch(app, call);
}

}  // namespace bridge
