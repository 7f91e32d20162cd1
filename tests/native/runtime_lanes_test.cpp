// Work the user waits for beside calls that wait on the network: network
// calls run on a lane of their own, so file writes, the draft mirror and the
// keyring are never left waiting behind them, and a task that cannot start
// in time says so instead of waiting without end.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "access/fs_scope.h"
#include "app/catalogue.h"
#include "bridge/dispatcher.h"
#include "host/fake/fake_app.h"
#include "host/runtime.h"
#include "plugins/fs_plugin.h"
#include "publishing/wechat.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class AdmitAll : public host::PermissionCheck {
 public:
  bool allowed(const std::string&, const std::string&, const std::string&, const std::string&) const override {
    return true;
  }
};

// A server on loopback that takes connections and never answers (the
// kernel completes them; nobody accepts or reads). Closing it resets them.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 64), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(RuntimeLanes, NetworkWorkNeverHoldsAWorkerAndALateTaskSaysSo) {
  host::Runtime runtime(2, 4);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // More blocked network calls than the lane has threads: the rest wait
  // their turn on the lane, not on the workers.
  std::atomic<int> network_done{0};
  for (int i = 0; i < 10; ++i)
    runtime.spawn_network([released, &network_done] {
      released.wait();
      ++network_done;
    });
  std::promise<void> ran;
  runtime.spawn([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);

  // Both workers held: a task with a start limit is answered late instead.
  runtime.spawn([released] { released.wait(); });
  runtime.spawn([released] { released.wait(); });
  std::atomic<bool> body_ran{false};
  std::promise<void> late;
  runtime.spawn_within(
      100ms, [&] { body_ran = true; }, [&] { late.set_value(); });
  EXPECT_EQ(late.get_future().wait_for(5s), std::future_status::ready);
  release.set_value();
  // Once free, a worker takes a task within its limit; the late path stays quiet.
  std::promise<void> body;
  std::atomic<bool> late_ran{false};
  runtime.spawn_within(
      5s, [&] { body.set_value(); }, [&] { late_ran = true; });
  EXPECT_EQ(body.get_future().wait_for(5s), std::future_status::ready);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(body_ran.load());
  EXPECT_FALSE(late_ran.load());
  for (int i = 0; i < 500 && network_done.load() < 10; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(network_done.load(), 10);
}

TEST(RuntimeLanes, ASaveAndAMirrorWriteGoThroughWhileWechatCallsHang) {
  char tmpl[] = "/tmp/ravlo-lanes-XXXXXX";
  const fs::path root = fs::canonical(::mkdtemp(tmpl));
  {
    // Declared first, torn down last: the silent server goes first, its
    // connections are reset and the hung calls end before the runtime joins.
    std::unique_ptr<host::fake::FakeApp> program;
    SilentServer silent;
    host::Builder b;
    ASSERT_TRUE(b.manage(std::make_shared<FsScope>()).ok());
    ASSERT_TRUE(b.manage(std::make_shared<publishing::WechatEndpoints>(
                             publishing::WechatEndpoints{silent.base(), {"mmbiz.qpic.cn"}, "mp.weixin.qq.com"}))
                    .ok());
    b.plugin(plugins::make_fs_plugin());
    b.invoke_handler(bridge::invoke_dispatcher);
    host::Context ctx;
    ctx.permissions = std::make_shared<AdmitAll>();
    ctx.windows.push_back(host::WindowOptions{});
    program = std::make_unique<host::fake::FakeApp>(std::move(b), std::move(ctx));
    host::fake::FakeApp& app = *program;
    app.set_app_data_dir((root / "data").string());
    ASSERT_TRUE(app.start().ok());

    // More hung calls than the fake runtime has workers.
    for (int i = 0; i < 12; ++i) {
      Json call{{"route", "draft"}, {"query", Json::object()}, {"jsonBody", "{}"}, {"media", nullptr}};
      EXPECT_FALSE(app.call("main", "wechat_api", call, "ravlomd://localhost", 1ms).has_value());
    }
    std::this_thread::sleep_for(200ms);

    auto grant = app.call("main", "add_fs_dir_scope", {{"path", root.string()}, {"recursive", false}});
    ASSERT_TRUE(grant && grant->ok) << (grant ? grant->value.dump() : "no answer");
    const std::string doc = (root / "doc.md").string();
    auto saved = app.call("main", "plugin:fs|write_text_file", {{"path", doc}, {"data", "saved"}});
    ASSERT_TRUE(saved.has_value()) << "the save got no answer";
    EXPECT_TRUE(saved->ok) << saved->value.dump();
    std::ifstream in(doc);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "saved");

    auto mirrored =
        app.call("main", "merge_draft_mirror",
                 {{"upserts", Json::array({Json{{"id", "d1"}, {"content", "typed"}, {"baselineHash", nullptr}}})},
                  {"deletes", Json::array()}});
    ASSERT_TRUE(mirrored.has_value()) << "the mirror write got no answer";
    EXPECT_TRUE(mirrored->ok) << mirrored->value.dump();
  }
  fs::remove_all(root);
}

}  // namespace
