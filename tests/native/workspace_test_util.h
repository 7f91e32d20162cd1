#pragma once
// Shared fixtures of the workspace tests: real temporary folders and a fake
// application whose dispatcher serves the workspace commands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bridge/dispatcher.h"
#include "host/fake/fake_app.h"
#include "workspace/commands.h"
#include "workspace/workspace.h"

namespace wstest {

namespace fs = std::filesystem;

// A fresh folder under /tmp, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = "/tmp/ravlo-ws-XXXXXX";
    char* made = ::mkdtemp(tmpl.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    // The canonical form, so roots compare equal to what realpath answers.
    path_ = fs::canonical(made).string();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void make_dirs(const std::string& path) { fs::create_directories(path); }

// A fake application with one window, the workspace state and a dispatcher
// over the workspace commands (or the table given).
class WorkspaceApp {
 public:
  explicit WorkspaceApp(std::vector<bridge::CommandSpec> commands = workspace::workspace_commands()) {
    host::Builder b;
    auto ws = std::make_shared<workspace::Workspace>();
    ws_ = ws.get();
    (void)b.manage(ws);
    auto dispatcher = std::make_shared<bridge::Dispatcher>(std::move(commands));
    b.invoke_handler([dispatcher](host::App& app, host::Invocation& call) { return dispatcher->dispatch(app, call); });
    host::Context ctx;
    ctx.windows.push_back(host::WindowOptions{});
    app_ = std::make_unique<host::fake::FakeApp>(std::move(b), ctx);
    if (!app_->start().ok()) throw std::runtime_error("fake app did not start");
  }

  host::fake::CallAnswer call(const std::string& command, Json payload = Json::object()) {
    auto a = app_->call("main", command, std::move(payload));
    if (!a) throw std::runtime_error("no answer to " + command);
    return *a;
  }
  // The answer's value; fails the test when the command failed.
  Json ok(const std::string& command, Json payload = Json::object()) {
    auto a = call(command, std::move(payload));
    EXPECT_TRUE(a.ok) << command << " failed: " << a.value.dump();
    return a.value;
  }
  // The error text; fails the test when the command succeeded.
  std::string fail(const std::string& command, Json payload = Json::object()) {
    auto a = call(command, std::move(payload));
    EXPECT_FALSE(a.ok) << command << " succeeded: " << a.value.dump();
    return a.value.is_string() ? a.value.get<std::string>() : a.value.dump();
  }

  // Opens a folder as the workspace and activates it; answers the lease.
  Json open_and_activate(const std::string& folder) {
    Json config = ok("workspace_open_folder", {{"folder", folder}});
    Json current = ok("workspace_current");
    uint64_t expected = current.is_null() ? 0 : current["lease"]["generation"].get<uint64_t>();
    return ok("workspace_activate_config",
              {{"path", config["configPath"]}, {"expectedGeneration", expected}, {"preparedConfig", config}});
  }

  size_t count_events(const std::string& name) const {
    size_t n = 0;
    for (const auto& e : app_->emitted())
      if (e.event == name) ++n;
    return n;
  }

  host::fake::FakeApp& app() { return *app_; }
  workspace::Workspace& ws() { return *ws_; }

 private:
  std::unique_ptr<host::fake::FakeApp> app_;
  workspace::Workspace* ws_ = nullptr;
};

}  // namespace wstest
