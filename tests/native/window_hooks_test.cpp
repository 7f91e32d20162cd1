/*
 * Checks how window events reach the state that routing and document leases share. A test builds a
 * fake application with named windows, fires events at it or calls set_focus and destroy on a
 * window, then reads the managed objects or asks find_router_window for the result. The state
 * objects live in the application's builder, so a test chooses which of them exist.
 */
#include <gtest/gtest.h>

#include "documents/lease.h"
#include "fake_windows.h"
#include "host/fake/fake_app.h"
#include "shell/quit_flow.h"
#include "shell/window_hooks.h"
#include "shell/window_router.h"

namespace {

using host::WindowEvent;
using host::fake::FakeApp;

std::unique_ptr<FakeApp> make_app(host::Builder b, const std::vector<std::string>& labels) {
  return make_app_with_windows(std::move(b), labels);
}

// Registers all three state objects; MissingStateIsSkipped passes an empty builder to make_app for
// the opposite case.
std::unique_ptr<FakeApp> full_app(const std::vector<std::string>& labels) {
  host::Builder b;
  (void)b.manage(std::make_shared<WindowRouter>());
  (void)b.manage(std::make_shared<DocLeases>());
  (void)b.manage(std::make_shared<QuitRounds>());
  return make_app(std::move(b), labels);
}

TEST(WindowHooks, OnlyEditorWindowsBecomeTheTargetByFocus) {
  auto app = full_app({"main", "w-1", "pdf-export-1"});
  app->fire("w-1", WindowEvent{WindowEvent::Kind::Focused, {}, nullptr});
  // Focused last, so a hook that recorded every focus would leave pdf-export-1 as the target.
  app->fire("pdf-export-1", WindowEvent{WindowEvent::Kind::Focused, {}, nullptr});
  EXPECT_EQ(app->state<WindowRouter>()->last_focused, "w-1");
  // Losing the focus changes nothing.
  app->fire("w-1", WindowEvent{WindowEvent::Kind::Unfocused, {}, nullptr});
  EXPECT_EQ(find_router_window(*app)->label(), "w-1");
}

TEST(WindowHooks, DestroyedWindowIsForgottenEverywhere) {
  auto app = full_app({"main", "w-1"});
  auto& router = *app->state<WindowRouter>();
  auto& leases = *app->state<DocLeases>();
  ASSERT_TRUE(app->window("w-1")->set_focus().ok());
  (void)take_pending_open_files(router, "w-1");
  leases.holders["d"] = "w-1";
  // Queued after the take, which would otherwise have emptied this queue before the destroy could.
  queue_pending_open_files(router, "w-1", {"/x.md"});

  testing::internal::CaptureStderr();
  ASSERT_TRUE(app->window("w-1")->destroy().ok());
  (void)testing::internal::GetCapturedStderr();
  EXPECT_FALSE(router.last_focused.has_value());
  EXPECT_EQ(router.ready_windows.count("w-1"), 0u);
  EXPECT_EQ(router.pending_open.count("w-1"), 0u);
  EXPECT_TRUE(leases.holders.empty());
  // With no remembered focus left, the choice falls back to main.
  EXPECT_EQ(find_router_window(*app)->label(), "main");
}

TEST(WindowHooks, DestroyingAnotherWindowKeepsTheRememberedTarget) {
  auto app = full_app({"main", "w-1", "w-2"});
  ASSERT_TRUE(app->window("w-2")->set_focus().ok());
  ASSERT_TRUE(app->window("w-1")->destroy().ok());
  EXPECT_EQ(app->state<WindowRouter>()->last_focused, "w-2");
}

TEST(WindowHooks, MissingStateIsSkipped) {
  auto app = make_app(host::Builder{}, {"main", "w-1"});
  app->fire("w-1", WindowEvent{WindowEvent::Kind::Focused, {}, nullptr});
  app->fire("w-1", WindowEvent{WindowEvent::Kind::PageLoadStarted, {}, nullptr});
  ASSERT_TRUE(app->window("w-1")->destroy().ok());
  // The window itself must still go away although the hook finds no state to update.
  EXPECT_EQ(app->window_labels(), std::vector<std::string>{"main"});
}

}  // namespace
