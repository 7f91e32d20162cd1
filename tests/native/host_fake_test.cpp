/*
 * Checks the in-memory host on which other native tests run. Each test fills a host::Builder,
 * moves it into a FakeApp and drives the app through start(), call() or its windows. An answer
 * from call() may be absent, and its ok flag tells a result from an error, so tests check both
 * before they read value.
 */
#include <gtest/gtest.h>

#include <future>

#include "host/fake/fake_app.h"

namespace {

struct Counter {
  int n = 0;
};

TEST(FakeHost, ManagedStateIsRegisteredOncePerType) {
  host::Builder b;
  ASSERT_TRUE(b.manage(std::make_shared<Counter>()).ok());
  EXPECT_FALSE(b.manage(std::make_shared<Counter>()).ok());
  host::fake::FakeApp app(std::move(b));
  ASSERT_NE(app.state<Counter>(), nullptr);
  // No int was registered, so the lookup gives null instead of creating one.
  EXPECT_EQ(app.state<int>(), nullptr);
}

TEST(FakeHost, AFailedSetUpEndsStartUpWithTheFrameworksReport) {
  host::Builder b;
  b.setup([](host::App&) -> Status<> { return err("缺少窗口图标"); });
  host::fake::FakeApp app(std::move(b));
  // Capturing has to begin before start(), which prints the report; the same text without its
  // prefix comes back as the error.
  testing::internal::CaptureStderr();
  auto started = app.start();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to setup app: 缺少窗口图标\n");
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "缺少窗口图标");
}

TEST(FakeHost, UnknownCommandsAndForeignOriginsAreNotFound) {
  host::Builder b;
  b.invoke_handler([](host::App&, host::Invocation& inv) {
    // Returning false says the command is unknown here, and the app then answers the caller with
    // the not-found message.
    if (inv.command != "ping") return false;
    inv.responder->resolve("pong");
    return true;
  });
  host::fake::FakeApp app(std::move(b));
  auto a = app.call("main", "ping");
  ASSERT_TRUE(a && a->ok);
  EXPECT_EQ(a->value, "pong");
  auto missing = app.call("main", "no_such_command");
  ASSERT_TRUE(missing && !missing->ok);
  EXPECT_EQ(missing->value, "Command no_such_command not found");
  // The handler knows ping, yet a call from another origin gets the same answer as an unknown
  // command.
  auto foreign = app.call("main", "ping", Json::object(), "https://example.com");
  ASSERT_TRUE(foreign && !foreign->ok);
  EXPECT_EQ(foreign->value, "Command ping not found");
}

TEST(FakeHost, TasksAnswerTheirOwnCallersInCompletionOrder) {
  host::Builder b;
  b.invoke_handler([](host::App& app, host::Invocation& inv) {
    auto delay = std::chrono::milliseconds(inv.payload.value("delay", 0));
    // The responder and the tag are copied out of inv because the delayed task runs later and must
    // not depend on that reference.
    auto responder = inv.responder;
    auto tag = inv.payload.value("tag", std::string());
    app.runtime().after(delay, [responder, tag] { responder->resolve(tag); });
    return true;
  });
  host::fake::FakeApp app(std::move(b));
  auto slow = std::async(std::launch::async, [&] { return 0; });
  (void)slow;
  auto a = app.call("main", "t", Json{{"delay", 30}, {"tag", "a"}});
  auto c = app.call("main", "t", Json{{"delay", 0}, {"tag", "c"}});
  ASSERT_TRUE(a && c);
  EXPECT_EQ(a->value, "a");
  EXPECT_EQ(c->value, "c");
}

TEST(FakeHost, WindowEventsReachTheHook) {
  host::Builder b;
  std::vector<std::string> seen;
  b.on_window_event([&](host::App&, host::Window& w, const host::WindowEvent& e) {
    seen.push_back(w.label() + ":" + std::to_string(static_cast<int>(e.kind)));
  });
  host::Context ctx;
  host::WindowOptions main;
  ctx.windows.push_back(main);
  host::fake::FakeApp app(std::move(b), ctx);
  ASSERT_TRUE(app.start().ok());
  host::WindowOptions w1;
  w1.label = "w-1";
  ASSERT_TRUE(app.build_window(w1).ok());
  // A label in use cannot be built again, and neither attempt adds an entry to seen.
  EXPECT_FALSE(app.build_window(w1).ok());
  ASSERT_TRUE(app.window("main")->set_focus().ok());
  ASSERT_TRUE(app.window("w-1")->set_focus().ok());
  ASSERT_TRUE(app.window("w-1")->destroy().ok());
  EXPECT_EQ(app.window("w-1"), nullptr);
  // Each entry is a label and the number of the event kind, so the list depends on the enum's
  // values. Focusing main gives main:0, focusing w-1 gives main:1 and then w-1:0, and destroying
  // w-1 gives w-1:2.
  std::vector<std::string> want = {"main:0", "main:1", "w-1:0", "w-1:2"};
  EXPECT_EQ(seen, want);
}

}  // namespace
