#include "app/app_assembly.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "access/fs_scope.h"
#include "app/app_config.h"
#include "app/boot_timing.h"
#include "app/catalogue.h"
#include "app/page_policy.h"
#include "app/setup.h"
#include "base/log.h"
#include "bridge/dispatcher.h"
#include "documents/lease.h"
#include "documents/pdf_export.h"
#include "documents/save_choices.h"
#include "host/start_trace.h"
#include "plugins/app_plugin.h"
#include "plugins/dialog_plugin.h"
#include "plugins/drop_path_probe_plugin.h"
#include "plugins/event_plugin.h"
#include "plugins/fs_plugin.h"
#include "plugins/notification_plugin.h"
#include "plugins/path_plugin.h"
#include "plugins/shell_plugin.h"
#include "plugins/updater_plugin.h"
#include "plugins/window_plugin.h"
#include "shell/quit_flow.h"
#include "shell/single_instance.h"
#include "shell/startup_files.h"
#include "shell/update_telemetry.h"
#include "shell/window_hooks.h"
#include "shell/window_router.h"
#include "workspace/workspace.h"

namespace {

// A plugin whose commands arrive with a later part of the program; it holds
// its place in the start order now.
host::Plugin placeholder_plugin(std::string name) {
  host::Plugin p;
  p.name = std::move(name);
  return p;
}

// The paper scheme serves the papers staged in the application's hub.
host::SchemeResponse on_paper_scheme_request(host::App& app, const host::SchemeRequest& request) {
  return serve_paper_request(app.state<PaperHub>(), request);
}

// The program file as it was started, read before an update can replace it.
std::string started_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

// Where a verified update goes when the program's own folder is read-only:
// the user's download folder, else the home folder.
std::string update_offer_folder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  std::error_code ec;
  std::string downloads = std::string(home) + "/Downloads";
  return std::filesystem::is_directory(downloads, ec) ? downloads : std::string(home);
}

void must(Status<> registered) {
  // Each type is registered exactly once here, so a refusal is a bug.
  if (!registered) {
    base::log_line("main", registered.error());
    std::abort();
  }
}

}  // namespace

host::Builder assemble_app(const AssemblyInputs& inputs) {
  host::Builder b;
  // Plugins start in this order when the application is built: a second
  // start of the program ends inside the first before anything else exists.
  SingleInstanceOptions single;
  single.args = inputs.args;
  b.plugin(make_single_instance_plugin(&on_second_instance, single));
  b.plugin(plugins::make_shell_plugin());
  b.plugin(plugins::make_dialog_plugin());
  b.plugin(plugins::make_fs_plugin());
  b.plugin(placeholder_plugin("global-shortcut"));
  auto updater = plugins::make_updater_plugins({started_executable(), update_offer_folder()});
  b.plugin(std::move(updater[0]));
  b.plugin(plugins::make_notification_plugin());
  b.plugin(plugins::make_drop_path_probe_plugin());
  // The framework's own built-in plugins: identity, events, windows, paths.
  b.plugin(plugins::make_app_plugin());
  b.plugin(plugins::make_event_plugin());
  b.plugin(plugins::make_window_plugin());
  b.plugin(plugins::make_path_plugin());
  b.plugin(std::move(updater[1]));

  must(b.manage(std::make_shared<WindowRouter>()));
  must(b.manage(std::make_shared<BootClock>(inputs.boot_instant)));
  must(b.manage(std::make_shared<DiagMode>(DiagMode{inputs.diag})));
  must(b.manage(std::make_shared<PaperHub>()));
  must(b.manage(std::make_shared<SaveChoices>()));
  must(b.manage(std::make_shared<DocLeases>()));
  must(b.manage(std::make_shared<QuitRounds>()));
  must(b.manage(std::make_shared<UpdateSource>(UpdateSource{update_platform()})));
  // The one active workspace of the process.
  must(b.manage(std::make_shared<workspace::Workspace>()));
  // The file-system plugin's run-time scope, widened by grants and dialogs.
  must(b.manage(std::make_shared<FsScope>()));
  // The AI services the user configured, admitted by the served page's policy.
  must(b.manage(inputs.connect_origins ? inputs.connect_origins : std::make_shared<ConnectOrigins>()));
  // Where the WeChat proxy may send requests.
  must(b.manage(std::make_shared<publishing::WechatEndpoints>(wechat_endpoints(inputs.automation_wechat_api_base))));

  b.on_window_event(&on_window_event);
  b.register_uri_scheme("ravlomd-paper", &on_paper_scheme_request);
  b.invoke_handler(&bridge::invoke_dispatcher);
  std::vector<std::string> args = inputs.args;
  b.setup([args](host::App& app) {
    // Before any page loads: the windows' first requests come after set-up.
    if (auto* origins = app.state<ConnectOrigins>()) origins->load(app.app_data_dir());
    host::start_trace().mark("setup.origins");
    SetupEnv env = SetupEnv::from_process();
    env.args = args;
    return setup_app(app, app.tray(), app.shortcuts(), env);
  });
  return b;
}
