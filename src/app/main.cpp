// The program's entry: takes the boot instant, reads the diagnostic switch,
// assembles the application, builds its context on a thread of its own and
// runs the event loop until the process ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/app_assembly.h"
#include "app/boot_timing.h"
#include "app/page_policy.h"
#include "app/renderer_choice.h"
#include "app/startup_context.h"
#include "base/log.h"
#include "host/gtk/gtk_app.h"
#include "host/start_trace.h"

namespace {

[[noreturn]] void run_app(int argc, char** argv) {
  const auto boot_instant = std::chrono::steady_clock::now();
  // Before GTK and the web engine start: their processes read it.
  prefer_cpu_rendering_without_gpu();
  const bool diag = DiagMode::parse(std::getenv("RAVLO_DEV_PERF"));
  // In diagnostic mode the start's steps also go to the error stream as they
  // are taken, so a start without a page to ask can be traced.
  if (diag) host::start_trace().echo(stderr, boot_instant);

  host::gtk::Options options;
  std::vector<std::string> args;
  std::optional<std::string> wechat_api_base;
  constexpr std::string_view kWechatApiFlag = "--automation-wechat-api=";
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (i > 0 && arg == "--automation") {
      options.automation = true;
      continue;
    }
    if (i > 0 && arg.substr(0, kWechatApiFlag.size()) == kWechatApiFlag) {
      wechat_api_base = std::string(arg.substr(kWechatApiFlag.size()));
      continue;
    }
    args.emplace_back(argv[i]);
  }
  // The WeChat API fake is taken only in a session started for automation.
  if (!options.automation) wechat_api_base.reset();

  auto connect_origins = std::make_shared<ConnectOrigins>();
  host::Builder builder = assemble_app(AssemblyInputs{boot_instant, diag, args, connect_origins, wechat_api_base});
  host::start_trace().mark("app.assembled");

  auto context = build_context_on_thread(embedded_assets());
  if (!context) {
    base::log_untagged_line(context.error());
    std::exit(1);
  }
  if (!context.value()) {
    base::log_untagged_line("failed to create the generated application context: " + context.value().error());
    std::exit(101);
  }

  host::Context ctx = std::move(context.value().value());
  host::start_trace().mark("app.context");
  ctx.assets = std::make_shared<PolicyAssetSource>(std::move(ctx.assets), connect_origins);
  auto app = host::gtk::build_app(std::move(builder), std::move(ctx), options);
  if (!app) {
    base::log_untagged_line("error while building the application: " + app.error());
    std::exit(1);
  }
  // The run callback reacts to no run event: the program acts through the
  // hooks and handlers it registered.
  app.value()->run([](host::App&, host::RunEvent) {});
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) { run_app(argc, argv); }
