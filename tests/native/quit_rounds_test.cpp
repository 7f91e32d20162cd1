// The quit rounds through the real dispatcher, over a fake window table
// whose pages are played by the test: every case ends with the asking
// window answered, and none ends the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "app/catalogue.h"
#include "documents/lease.h"
#include "fake_windows.h"
#include "host/call_route.h"
#include "host/fake/fake_app.h"
#include "host/runtime.h"
#include "shell/quit_flow.h"
#include "shell/window_router.h"

namespace {

using host::WindowEvent;
using host::fake::CallAnswer;
using host::fake::FakeApp;
using namespace std::chrono_literals;

// Passes the answer of a routed call into a one-shot slot, so that the test can go on playing
// other windows and pick the answer up later.
class SlotResponder : public host::Responder {
 public:
  explicit SlotResponder(host::Oneshot<CallAnswer> slot) : slot_(std::move(slot)) {}
  void resolve(Json value) override { slot_.send(CallAnswer{true, std::move(value), {}, false}); }
  // The commands tested here answer with JSON, so bytes are stored as a failed answer and trip the
  // checks of `ok`.
  void resolve_bytes(std::vector<uint8_t>) override { slot_.send(CallAnswer{false, "bytes", {}, true}); }
  void reject(Json error) override { slot_.send(CallAnswer{false, std::move(error), {}, false}); }

 private:
  host::Oneshot<CallAnswer> slot_;
};

// A call whose answer may come much later, from another window's page.
struct Pending {
  // Not owned: a Pending must not be used once the fixture has replaced or dropped its app.
  FakeApp* app;
  // Copies share one slot: the responder sends into its copy and the test receives from this one.
  host::Oneshot<CallAnswer> slot;
  // Keeps the main thread's work going until the answer arrives, or returns nothing when
  // `patience` runs out.
  std::optional<CallAnswer> answer(std::chrono::milliseconds patience = 2s) {
    std::optional<CallAnswer> got;
    app->pump_until(
        [&] {
          // A wait of zero only looks. Blocking here would stop the pumping that may be needed to
          // bring the answer about.
          got = slot.recv_for(0ms);
          return got.has_value();
        },
        patience);
    return got;
  }
  // False means that nothing came within 50 ms. An answer it finds is discarded, so this suits a
  // check that a call is still waiting, not one whose answer is needed afterwards.
  bool answered() { return answer(50ms).has_value(); }
};

// A test opens its windows with open(), begins a round with start() and then plays the other pages
// through settle() and executed(). Commands that need no other page go through call(). The events
// recorded by the fake app show whom a round asked.
struct QuitRoundsTest : testing::Test {
  std::unique_ptr<FakeApp> app;

  // The one deadline is passed for both time limits that QuitRounds takes. A second call within a
  // test replaces the app, and with it all windows and the session.
  void open(const std::vector<std::string>& labels, std::chrono::milliseconds deadline = 5s) {
    host::Builder b;
    (void)b.manage(std::make_shared<WindowRouter>());
    (void)b.manage(std::make_shared<DocLeases>());
    (void)b.manage(std::make_shared<QuitRounds>(deadline, deadline));
    b.invoke_handler(&bridge::invoke_dispatcher);
    app = make_app_with_windows(std::move(b), labels);
  }

  // Also called by hand at the end of each pass of a loop that opens several apps, since otherwise
  // only the last app would be checked. The null check lets a test that expects an exit drop its
  // app first.
  void TearDown() override {
    // However a case went, the process was never told to end.
    if (app) {
      EXPECT_FALSE(app->exit_code().has_value());
    }
  }

  // Needs open() to have run, as it dereferences both the app and the managed state.
  QuitRounds& rounds() { return *app->state<QuitRounds>(); }

  // Sends a command without waiting for its answer, but returns only once a round is open, the
  // call is answered or two seconds have passed. Without that wait a page's reply could arrive
  // before there is a round to take it. If another round is already open it returns at once, and
  // answer() does the waiting.
  Pending start(const std::string& label, const std::string& command, Json args = Json::object()) {
    Pending p{app.get(), {}};
    host::Invocation inv;
    inv.command = command;
    inv.payload = std::move(args);
    inv.window_label = label;
    inv.origin = host::kOwnOrigin;
    inv.responder = std::make_shared<SlotResponder>(p.slot);
    host::route_call(*app, {}, &bridge::invoke_dispatcher, inv);
    // Until the task has opened its round on the main thread, or answered.
    app->pump_until([&] { return rounds().round_open() || p.slot.recv_for(0ms).has_value(); }, 2s);
    return p;
  }

  // For commands that answer without another window's page having to act; one that waits for such
  // a page needs start(), because this call would hold up the test.
  CallAnswer call(const std::string& label, const std::string& command, Json args = Json::object()) {
    auto answer = app->call(label, command, std::move(args));
    EXPECT_TRUE(answer.has_value()) << command;
    return answer.value_or(CallAnswer{});
  }

  // Plays the page of `label` answering the settle round. The acknowledgement succeeds even when
  // the round ignores it, for example a second or a late one, so whether it counted shows only in
  // the round's own answer.
  void settle(const std::string& label, std::vector<std::string> drafts = {}, std::vector<std::string> open = {}) {
    EXPECT_TRUE(call(label, "ack_quit_settle", {{"ok", true}, {"draftIds", drafts}, {"openIds", open}}).ok);
  }
  // The same for the execute round. `ok` false with failed ids is still an answer, and the round
  // stops waiting for that window.
  void executed(const std::string& label, bool ok = true, std::vector<std::string> failed = {}) {
    EXPECT_TRUE(call(label, "ack_quit_execute",
                     {{"ok", ok}, {"failedIds", failed}, {"keptIds", Json::array()}, {"changed", false}})
                    .ok);
  }

  // (window, payload) of every event of this name sent so far.
  std::vector<std::pair<std::string, Json>> sent(const std::string& event) {
    std::vector<std::pair<std::string, Json>> out;
    for (const auto& e : app->emitted())
      if (e.event == event) out.emplace_back(e.label, e.payload);
    return out;
  }
  // Keeps the order of sending and any repeats, so comparing the list also catches a window that
  // was told twice.
  std::vector<std::string> receivers(const std::string& event) {
    std::vector<std::string> out;
    for (auto& [label, payload] : sent(event)) out.push_back(label);
    return out;
  }

  // A settle round by `owner` over the other windows, all answering ok.
  void settled_session(const std::string& owner) {
    // Leaves `owner` holding a session with its targets kept and the event record empty, so that
    // sent() shows just what follows. A failed ASSERT leaves this helper only; the calling test
    // goes on.
    auto prepare = start(owner, "app_quit_prepare");
    for (const auto& label : editor_window_labels(*app, owner)) settle(label);
    ASSERT_TRUE(prepare.answer().has_value());
    app->clear_emitted();
  }
};

// Keeps the order of the replies, which the tests compare as well.
std::vector<std::string> labels_of(const Json& replies) {
  std::vector<std::string> out;
  for (const auto& r : replies) out.push_back(r["label"]);
  return out;
}

TEST_F(QuitRoundsTest, WithOneEditorWindowBothRoundsAnswerEmptyAndSendNothing) {
  // The export window is not an editor window, so `main` has nobody to ask and both rounds can
  // answer straight away.
  open({"main", "pdf-export-1"});
  auto prepared = call("main", "app_quit_prepare");
  EXPECT_TRUE(prepared.ok);
  EXPECT_EQ(prepared.value, Json::array());
  auto executed = call("main", "app_quit_execute", {{"choice", "save"}, {"assigns", Json::object()}});
  EXPECT_EQ(executed.value, Json::array());
  EXPECT_TRUE(app->emitted().empty());
}

TEST_F(QuitRoundsTest, RepliesComeInArrivalOrderAndEachWindowCountsOnce) {
  open({"main", "w-1", "w-2", "w-10", "pdf-export-1"});
  auto prepare = start("w-2", "app_quit_prepare");
  // Byte-wise order, the asking window and other windows left out.
  EXPECT_EQ(receivers("app-quit-settle"), (std::vector<std::string>{"main", "w-1", "w-10"}));
  settle("w-10", {"d1"}, {"d1", "d2"});
  settle("w-10", {"other"});  // a second answer is dropped
  executed("main");           // an answer of the wrong kind too
  call("pdf-export-1", "ack_quit_settle", {{"ok", true}, {"draftIds", Json::array()}, {"openIds", Json::array()}});
  // Of the four acknowledgements so far only the first from `w-10` counted, so `main` and `w-1`
  // are still awaited.
  EXPECT_FALSE(prepare.answered());
  settle("w-1");
  settle("main");
  auto answer = prepare.answer();
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(labels_of(answer->value), (std::vector<std::string>{"w-10", "w-1", "main"}));
  // The reply holds `d1` and not `other`, so the first answer was kept. The fields that belong to
  // the execute round are present but empty.
  EXPECT_EQ(answer->value[0], (Json{{"label", "w-10"},
                                    {"gone", false},
                                    {"ok", true},
                                    {"draftIds", {"d1"}},
                                    {"openIds", {"d1", "d2"}},
                                    {"failedIds", Json::array()},
                                    {"keptIds", Json::array()},
                                    {"changed", false}}));
  // Kept in the order in which the windows were asked, unlike the replies above.
  EXPECT_EQ(rounds().kept_targets(), (std::vector<std::string>{"main", "w-1", "w-10"}));
}

TEST_F(QuitRoundsTest, AWindowClosedDuringTheSettleRoundIsAnsweredAsGone) {
  open({"main", "w-1", "w-2"});
  auto prepare = start("main", "app_quit_prepare");
  settle("w-1");
  // `w-2` is the last window awaited, so its closing completes the round without the deadline
  // having to pass.
  ASSERT_TRUE(app->window("w-2")->destroy().ok());
  auto answer = prepare.answer();
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(labels_of(answer->value), (std::vector<std::string>{"w-1", "w-2"}));
  EXPECT_EQ(answer->value[1]["gone"], true);
  EXPECT_EQ(answer->value[1]["ok"], false);
}

TEST_F(QuitRoundsTest, ABusyRoundRefusesAnotherFromAnyWindow) {
  open({"main", "w-1"});
  auto first = start("main", "app_quit_prepare");
  for (const char* label : {"main", "w-1"}) {
    // The first round is open already, so start() does not wait for this call; answer() collects
    // the refusal.
    auto again = start(label, "app_quit_prepare").answer();
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(again->ok);
    EXPECT_EQ(again->value, "退出协调已在进行中");
  }
  // The refusals left the first round as it was: it still takes the reply and answers.
  settle("w-1");
  EXPECT_TRUE(first.answer().has_value());
}

TEST_F(QuitRoundsTest, ExecuteAfterAbortAnswersEmptyWithoutSendingAnything) {
  open({"main", "w-1"});
  settled_session("main");
  EXPECT_TRUE(call("main", "app_quit_abort", {{"resolved", Json::array()}}).ok);
  app->clear_emitted();
  // The abort ended the session and its targets went with it, so this execute has nobody to ask
  // and answers an empty list instead of an error.
  auto executed = call("main", "app_quit_execute", {{"choice", "discard"}, {"assigns", Json::object()}});
  EXPECT_EQ(executed.value, Json::array());
  EXPECT_TRUE(sent("app-quit-execute").empty());
}

TEST_F(QuitRoundsTest, AssignsReachTheirTargetsAndNothingElse) {
  open({"main", "w-1", "w-2"});
  settled_session("main");
  // `w-9` does not exist and `main` is the caller, so their ids are sent to no one. `w-2` has no
  // entry, yet it is asked too, with an empty list of ids.
  auto execute = start("main", "app_quit_execute",
                       {{"choice", "save"}, {"assigns", {{"w-1", {"a", "b"}}, {"w-9", {"z"}}, {"main", {"m"}}}}});
  EXPECT_EQ(sent("app-quit-execute"),
            (std::vector<std::pair<std::string, Json>>{{"w-1", {{"choice", "save"}, {"ids", {"a", "b"}}}},
                                                       {"w-2", {{"choice", "save"}, {"ids", Json::array()}}}}));
  executed("w-2", false, {"x"});
  executed("w-1");
  auto answer = execute.answer();
  // The call succeeds although `w-2` reported a failure; that failure is carried in its own reply,
  // as `failedIds`.
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(labels_of(answer->value), (std::vector<std::string>{"w-2", "w-1"}));
  EXPECT_EQ(answer->value[0]["failedIds"], Json({"x"}));
}

TEST_F(QuitRoundsTest, AbortReachesEveryEditorWindowTheCallerIncluded) {
  open({"main", "w-1", "pdf-export-3"});
  settled_session("w-1");
  EXPECT_TRUE(call("w-1", "app_quit_abort", {{"resolved", {"a"}}}).ok);
  // Unlike the two rounds, the abort also goes to the window that called it; the export window is
  // left out here as well.
  EXPECT_EQ(sent("app-quit-abort"), (std::vector<std::pair<std::string, Json>>{{"main", {{"resolved", {"a"}}}},
                                                                               {"w-1", {{"resolved", {"a"}}}}}));
  EXPECT_EQ(rounds().session_owner(), std::nullopt);
  EXPECT_TRUE(rounds().kept_targets().empty());
}

TEST_F(QuitRoundsTest, AKeptTargetClosedBetweenTheRoundsIsAnsweredGoneAtOnce) {
  open({"main", "w-1", "w-2"});
  settled_session("main");
  ASSERT_TRUE(app->window("w-2")->destroy().ok());
  // Closing takes `w-2` off the list of windows to ask, but the session remembers that it left:
  // the execute answer lists it as gone, ahead of `w-1`, which still has to reply.
  EXPECT_EQ(rounds().kept_targets(), std::vector<std::string>{"w-1"});
  auto execute = start("main", "app_quit_execute", {{"choice", "save"}, {"assigns", {{"w-2", {"b"}}}}});
  EXPECT_EQ(receivers("app-quit-execute"), std::vector<std::string>{"w-1"});
  executed("w-1");
  auto answer = execute.answer();
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(labels_of(answer->value), (std::vector<std::string>{"w-2", "w-1"}));
  EXPECT_EQ(answer->value[0]["gone"], true);

  // The last target gone as well: the round has nobody to wait for.
  ASSERT_TRUE(app->window("w-1")->destroy().ok());
  auto alone = call("main", "app_quit_execute", {{"choice", "save"}, {"assigns", Json::object()}});
  // The session outlives an execute round, so this second one is allowed. Both windows are
  // answered without waiting, `w-2`, which left first, again in front.
  EXPECT_EQ(labels_of(alone.value), (std::vector<std::string>{"w-2", "w-1"}));
}

TEST_F(QuitRoundsTest, ASecondWindowCannotJoinChangeOrEndAnotherWindowsSession) {
  open({"main", "w-1", "w-2"});
  settled_session("main");
  auto prepare = call("w-1", "app_quit_prepare");
  EXPECT_FALSE(prepare.ok);
  EXPECT_EQ(prepare.value, "退出协调已在进行中");
  // An abort from a window that does not own the session answers ok but has no effect, whereas
  // prepare and execute from it are refused.
  EXPECT_TRUE(call("w-1", "app_quit_abort", {{"resolved", {"a"}}}).ok);
  auto execute = call("w-1", "app_quit_execute", {{"choice", "discard"}, {"assigns", Json::object()}});
  EXPECT_FALSE(execute.ok);
  // The helper emptied the record, so an event found here would come from the attempts of `w-1`.
  EXPECT_TRUE(app->emitted().empty());
  EXPECT_EQ(rounds().session_owner(), "main");
  EXPECT_EQ(rounds().kept_targets(), (std::vector<std::string>{"w-1", "w-2"}));
}

TEST_F(QuitRoundsTest, TheOwnerLeavingEndsTheSessionInEveryWindow) {
  struct Case {
    const char* name;
    bool reload;        // its page loads again instead of the window closing
    bool during_round;  // while its settle round waits
  };
  for (const Case& c : {Case{"closed mid-round", false, true}, Case{"reloaded mid-round", true, true},
                        Case{"reloaded between the rounds", true, false}}) {
    SCOPED_TRACE(c.name);
    open({"main", "w-1", "w-2"});
    // Stays empty in the case between the rounds, where no call is waiting when the owner leaves.
    std::optional<Pending> prepare;
    if (c.during_round) {
      prepare = start("w-1", "app_quit_prepare");
      // `w-2` is left unanswered on purpose, so the round is still waiting when its owner goes.
      settle("main");
    } else {
      settled_session("w-1");
    }
    // Removes the settle events of the round still open, so what remains are the events caused by
    // the owner leaving.
    app->clear_emitted();
    if (c.reload) {
      app->fire("w-1", WindowEvent{WindowEvent::Kind::PageLoadStarted, {}, nullptr});
    } else {
      ASSERT_TRUE(app->window("w-1")->destroy().ok());
    }
    if (prepare) {
      auto answer = prepare->answer();
      ASSERT_TRUE(answer.has_value());
      EXPECT_FALSE(answer->ok);
      EXPECT_EQ(answer->value, "退出协调被中断");
    }
    std::vector<std::string> told = {"main", "w-2"};
    // A closed window can no longer be told, but a reloaded one still exists and hears of the
    // abort like the others.
    if (c.reload) told = {"main", "w-1", "w-2"};
    EXPECT_EQ(receivers("app-quit-abort"), told);
    for (auto& [label, payload] : sent("app-quit-abort")) EXPECT_EQ(payload, (Json{{"resolved", Json::array()}}));
    EXPECT_EQ(rounds().session_owner(), std::nullopt);
    EXPECT_FALSE(rounds().round_open());
    // Another window may quit now.
    auto next = start("main", "app_quit_prepare");
    // Asks for the labels afresh, because `w-1` is among them after a reload but not after it has
    // closed.
    for (const auto& label : editor_window_labels(*app, "main")) settle(label);
    EXPECT_TRUE(next.answer().has_value());
    TearDown();
  }
}

TEST_F(QuitRoundsTest, WindowsThatDoNotAnswerAreAnsweredAsNotOk) {
  open({"main", "w-1", "w-2"}, 200ms);
  auto prepare = start("main", "app_quit_prepare");
  settle("w-1");
  // The patience has to exceed the 200 ms deadline, since it is the deadline that ends this round.
  auto answer = prepare.answer(5s);
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(labels_of(answer->value), (std::vector<std::string>{"w-1", "w-2"}));
  // A silent window is still there, so it is answered as not gone and not ok; a closed one has
  // `gone` true.
  EXPECT_EQ(answer->value[1]["gone"], false);
  EXPECT_EQ(answer->value[1]["ok"], false);
  // A late answer finds no round.
  settle("w-2");

  // A target whose page loads again cannot answer what it never saw.
  auto execute = start("main", "app_quit_execute", {{"choice", "save"}, {"assigns", Json::object()}});
  executed("w-1");
  app->fire("w-2", WindowEvent{WindowEvent::Kind::PageLoadStarted, {}, nullptr});
  // Waiting 100 ms, less than the deadline, ties the answer to the reload rather than to the time
  // running out.
  auto executed_answer = execute.answer(100ms);
  ASSERT_TRUE(executed_answer && executed_answer->ok);
  EXPECT_EQ(executed_answer->value[1], QuitReply::no_answer("w-2").to_json());
}

TEST_F(QuitRoundsTest, AnOpenRoundHoldsNoWorker) {
  open({"main", "w-1"});
  auto prepare = start("main", "app_quit_prepare");
  ASSERT_TRUE(app->pump_until([&] { return rounds().round_open(); }, 2s));
  // The fake runtime has four workers: all four must be free to start.
  auto running = std::make_shared<std::atomic<int>>(0);
  host::Oneshot<bool> release;
  // The workers hold their own handles: they may still be waking after this
  // case has ended.
  for (int i = 0; i < 4; ++i)
    app->runtime().spawn([running, release] {
      // Counted before waiting, so a count of 4 means that all four run at the same time. If the
      // open round held a worker, the fourth task could not start and the count would stay at 3.
      ++*running;
      (void)release.recv_for(5s);
    });
  EXPECT_TRUE(app->pump_until([&] { return *running == 4; }, 2s));
  release.send(true);
  // The round opened at the start is still alive after the workers were busy, and ends as usual.
  settle("w-1");
  EXPECT_TRUE(prepare.answer().has_value());
}

TEST_F(QuitRoundsTest, QuitAppEndsTheProcessAtOnce) {
  open({"main", "w-1"});
  EXPECT_TRUE(call("w-1", "quit_app").ok);
  // No round is involved: `main` is not asked, and the exit code is set once the call has been
  // answered.
  EXPECT_EQ(app->exit_code(), 0);
  // Dropped here because the check after each test fails when an exit code is set.
  app.reset();
}

TEST_F(QuitRoundsTest, AListeningPageTakesItsWindowsCloseRequestOver) {
  open({"main", "w-1", "pdf-export-1"});
  // Listening, the page collects its queued files.
  EXPECT_TRUE(call("w-1", "take_pending_open_files").ok);
  // The export page makes the same call, so the loop below can show that listening alone does not
  // keep a window open.
  EXPECT_TRUE(call("pdf-export-1", "take_pending_open_files").ok);
  ASSERT_TRUE(app->window("w-1")->close().ok());
  // close() is a request: with a listening page the window stays, and its page alone gets the
  // event and decides.
  EXPECT_NE(app->window("w-1"), nullptr);
  EXPECT_EQ(receivers("window-close-requested"), std::vector<std::string>{"w-1"});
  // A page loading anew is not listening yet: the window just closes, as
  // do windows whose page never listened and windows that are no editors.
  app->fire("w-1", WindowEvent{WindowEvent::Kind::PageLoadStarted, {}, nullptr});
  // `w-1` comes first because it had been listening: the same close() that left it open above now
  // removes it.
  for (const char* label : {"w-1", "main", "pdf-export-1"}) {
    ASSERT_TRUE(app->window(label)->close().ok());
    EXPECT_EQ(app->window(label), nullptr) << label;
  }
}

}  // namespace
