/*
 * Checks that a document is leased to one window at a time. DocLeases maps a document id to the
 * label of the window holding it, and the tests claim and release through bridge commands, except
 * for the race, which calls acquire_doc_lease() directly. A claim refused because another window
 * holds the document also sends that window an activation request, which the fake app records in
 * emitted(). Destroying a window reaches the leases through the hook that make_app_with_windows()
 * installs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "app/catalogue.h"
#include "documents/lease.h"
#include "fake_windows.h"
#include "host/fake/fake_app.h"
#include "shell/window_hooks.h"

namespace {

using host::fake::FakeApp;

// The leases have to be registered before the builder is moved away, since the commands and the
// tests both reach them as app state.
std::unique_ptr<FakeApp> make_app(const std::vector<std::string>& labels) {
  host::Builder b;
  (void)b.manage(std::make_shared<DocLeases>());
  b.invoke_handler(bridge::invoke_dispatcher);
  return make_app_with_windows(std::move(b), labels);
}

Json acquire(FakeApp& app, const std::string& label, const std::string& doc) {
  auto a = app.call(label, "acquire_doc_lease", Json{{"docId", doc}});
  EXPECT_TRUE(a && a->ok) << (a ? a->value.dump() : "no answer");
  // Without an answer this returns a null Json, so the caller's comparison fails instead of
  // reading an empty result.
  return a ? a->value : Json();
}

const Json kAcquired = Json{{"acquired", true}};
const Json kRefused = Json{{"acquired", false}};

TEST(DocLeases, ClaimsReleasesAndActivationRequests) {
  auto app = make_app({"main", "w-1"});
  EXPECT_EQ(acquire(*app, "main", "d1"), kAcquired);
  // A second claim by the holder succeeds again and sends no activation request.
  EXPECT_EQ(acquire(*app, "main", "d1"), kAcquired);
  EXPECT_TRUE(app->emitted().empty());

  EXPECT_EQ(acquire(*app, "w-1", "d1"), kRefused);
  auto events = app->emitted();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].label, "main");
  EXPECT_EQ(events[0].event, kDocActivateRequestEvent);
  EXPECT_EQ(events[0].payload, "d1");

  // Releasing someone else's lease leaves it in place.
  auto r = app->call("w-1", "release_doc_lease", Json{{"docId", "d1"}});
  ASSERT_TRUE(r && r->ok);
  // The answer is null whether or not anything was released, so a caller cannot tell from it that
  // the lease belongs to another window.
  EXPECT_EQ(r->value, nullptr);
  EXPECT_EQ(acquire(*app, "w-1", "d1"), kRefused);

  ASSERT_TRUE(app->call("main", "release_doc_lease", Json{{"docId", "d1"}})->ok);
  EXPECT_EQ(acquire(*app, "w-1", "d1"), kAcquired);
  ASSERT_TRUE(app->call("main", "release_doc_lease", Json{{"docId", "never-held"}})->ok);
}

TEST(DocLeases, TheLeaseOfAVanishedWindowPassesOn) {
  auto app = make_app({"main", "w-1"});
  EXPECT_EQ(acquire(*app, "w-1", "d1"), kAcquired);
  // The table still names w-1 when its window is gone without the hook.
  app->state<DocLeases>()->holders["d2"] = "w-9";
  // No window w-9 exists in this app, so its entry counts as free: main takes it over and nobody
  // is asked to activate.
  EXPECT_EQ(acquire(*app, "main", "d2"), kAcquired);
  EXPECT_EQ(app->state<DocLeases>()->holders.at("d2"), "main");
  EXPECT_TRUE(app->emitted().empty());
}

TEST(DocLeases, MissingDocIdIsRefusedBeforeTheBodyRuns) {
  auto app = make_app({"main"});
  auto a = app->call("main", "acquire_doc_lease", Json::object());
  ASSERT_TRUE(a && !a->ok);
  EXPECT_EQ(
      a->value,
      "invalid args `docId` for command `acquire_doc_lease`: command acquire_doc_lease missing required key docId");
  // The empty table shows that the command was turned down before it could claim anything.
  EXPECT_TRUE(app->state<DocLeases>()->holders.empty());
}

TEST(DocLeases, TwoWindowsRacingForAFreeDocumentGetOneGrant) {
  auto app = make_app({"main", "w-1"});
  auto& leases = *app->state<DocLeases>();
  for (int round = 0; round < 200; ++round) {
    const std::string doc = "doc-" + std::to_string(round);
    // Both threads spin on this flag, so their claims start close together and not in the order
    // the threads were created.
    std::atomic<bool> go{false};
    bool got_main = false, got_w1 = false;
    auto claim = [&](const std::string& label, bool& out) {
      while (!go.load()) std::this_thread::yield();
      auto r = acquire_doc_lease(*app, leases, label, doc);
      ASSERT_TRUE(r.ok());
      out = *r;
    };
    // std::thread copies its arguments, so std::ref is needed for the result to reach the local
    // variable.
    std::thread a(claim, "main", std::ref(got_main));
    std::thread b(claim, "w-1", std::ref(got_w1));
    go = true;
    a.join();
    b.join();
    // Two different booleans rule out both a double grant and no grant at all.
    ASSERT_NE(got_main, got_w1) << doc;
    EXPECT_EQ(leases.holders.at(doc), got_main ? "main" : "w-1");
  }
  // Every loser asked the winner, and only the winner, to activate.
  for (const auto& e : app->emitted()) {
    EXPECT_EQ(e.event, kDocActivateRequestEvent);
    EXPECT_EQ(leases.holders.at(e.payload.get<std::string>()), e.label);
  }
  // Each of the 200 rounds has one loser, hence one request per round.
  EXPECT_EQ(app->emitted().size(), 200u);
}

TEST(DocLeases, ADestroyedWindowFreesItsDocumentsWithOneLogLine) {
  auto app = make_app({"main", "w-1"});
  EXPECT_EQ(acquire(*app, "w-1", "b"), kAcquired);
  EXPECT_EQ(acquire(*app, "w-1", "a"), kAcquired);
  EXPECT_EQ(acquire(*app, "main", "c"), kAcquired);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(app->window("w-1")->destroy().ok());
  std::string log = testing::internal::GetCapturedStderr();
  // The ids were claimed as b, then a, but the line lists them in sorted order; c is absent
  // because main holds it.
  EXPECT_EQ(log, "[lease] 窗口 w-1 销毁，释放租约: [\"a\", \"b\"]\n");
  EXPECT_EQ(acquire(*app, "main", "a"), kAcquired);
  // Nobody claimed b again, so it has no entry, while a has moved to main.
  EXPECT_EQ(app->state<DocLeases>()->holders, (std::map<std::string, std::string>{{"a", "main"}, {"c", "main"}}));

  // A window that holds no lease must be destroyed without any log line.
  testing::internal::CaptureStderr();
  host::WindowOptions paper;
  paper.label = "pdf-export-1";
  ASSERT_TRUE(app->build_window(paper).ok());
  ASSERT_TRUE(app->window("pdf-export-1")->destroy().ok());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
