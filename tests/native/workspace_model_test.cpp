/*
 * Exercises the workspace model directly, without commands. The model has one slot for the open
 * workspace and a generation counter that moves on with installs and closes; install_workspace
 * fills the slot and answers with a lease, and check_lease compares a lease with the slot and
 * answers with a snapshot or an error. The last tests pin the texts other code depends on: the
 * form of errors, a lease as JSON and the ways a lease argument may be written.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "workspace/commands.h"
#include "workspace/model.h"

namespace {

using workspace::WorkspaceLease;
using workspace::WorkspaceModel;

// The install takes 1, the close 2 and the next install 3. A lease from before the close therefore
// stays stale even though the same id and path are installed again.
TEST(WorkspaceModel, GenerationsStartAtOneAndCloseUsesOne) {
  WorkspaceModel m;
  auto first = m.install_workspace("w", "/tmp/w/.ravlo-workspace.json", {"/tmp/w"});
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->generation, 1u);
  ASSERT_TRUE(m.next_workspace_generation().ok());  // what a close takes
  // Clearing the slot takes no generation of its own, otherwise the next install would get 4.
  ASSERT_TRUE(m.clear_slot().ok());
  auto again = m.install_workspace("w", "/tmp/w/.ravlo-workspace.json", {"/tmp/w"});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->generation, 3u);
}

// A lease passes only if its id, compared with letter case, and its generation both equal those in
// the slot.
TEST(WorkspaceModel, LeaseCheckTable) {
  WorkspaceModel m;
  auto none = m.check_lease({"w", 1});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().text(), "[noWorkspace]当前没有打开的工作区");

  // Both installs use identical arguments on purpose, so nothing but the generation can tell the
  // two leases apart.
  auto first = m.install_workspace("Work", "/tmp/w/c.json", {"/tmp/w"});
  auto second = m.install_workspace("Work", "/tmp/w/c.json", {"/tmp/w"});
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first->generation, second->generation);

  struct Case {
    WorkspaceLease lease;
    bool accepted;
  } cases[] = {
      {{"Work", second->generation}, true},   {{"Work", first->generation}, false},  // reinstalled since
      {{"work", second->generation}, false},                                         // letter case counts
      {{"Other", second->generation}, false}, {{"Work", second->generation + 1}, false},
  };
  for (const auto& c : cases) {
    auto r = m.check_lease(c.lease);
    EXPECT_EQ(r.ok(), c.accepted) << c.lease.configId << " " << c.lease.generation;
    if (!c.accepted) {
      EXPECT_EQ(r.error().text(), "[staleWorkspace]工作区已切换，当前操作凭据已过期");
    }
  }
  auto snap = m.check_lease({"Work", second->generation});
  ASSERT_TRUE(snap.ok());
  EXPECT_EQ(snap->configPath, "/tmp/w/c.json");
  EXPECT_EQ(snap->roots, std::vector<std::string>{"/tmp/w"});
}

// An install stops the watcher even if it then fails, so the refused one counts a second stop. The
// slot is left alone: the earlier workspace stays open and its lease still passes.
TEST(WorkspaceModel, ExhaustedGenerationsKeepTheSlotAndStopTheWatcher) {
  WorkspaceModel m;
  int stops = 0;
  m.set_watcher_stop([&] { ++stops; });
  auto lease = m.install_workspace("w", "/tmp/w/c.json", {"/tmp/w"});
  ASSERT_TRUE(lease.ok());
  // One more step from the largest value would wrap to 0 and let generations repeat, which would
  // make old leases match again; the install fails instead.
  m.set_generation_counter(UINT64_MAX);
  auto failed = m.install_workspace("x", "/tmp/x/c.json", {"/tmp/x"});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text(), "[operationFailed]工作区代次已耗尽");
  EXPECT_EQ(stops, 2);
  EXPECT_TRUE(m.check_lease(*lease).ok());
}

TEST(WorkspaceModel, ALockLeftByAnExceptionIsReleasedAndUsable) {
  WorkspaceModel m;
  ASSERT_TRUE(m.install_workspace("w", "/tmp/w/c.json", {"/tmp/w"}).ok());
  try {
    // The guard is local to the try block, so unwinding destroys it and gives the lock back before
    // the checks below.
    auto held = m.state_lock.lock();
    ASSERT_TRUE(held.ok());
    throw std::runtime_error("failure while holding the lock");
  } catch (const std::runtime_error&) {
  }
  // Nothing emulates poisoning: the next command takes the lock as usual.
  EXPECT_TRUE(m.check_lease({"w", 1}).ok());
  EXPECT_TRUE(m.lock_workspace_lifecycle().ok());
}

TEST(WorkspaceModel, ErrorTextHasNothingBetweenCodeAndMessage) {
  EXPECT_EQ(workspace::workspace_error("rootLimit", "工作区最多支持 8 个根文件夹"),
            "[rootLimit]工作区最多支持 8 个根文件夹");
  // This is the largest 64-bit unsigned value. Written through a double or a signed integer it
  // would come out as a different number.
  EXPECT_EQ(workspace::to_json(WorkspaceLease{"w1", 18446744073709551615ull}).dump(),
            R"({"configId":"w1","generation":18446744073709551615})");
}

// A lease may come as an object, in which the order of keys is free and extra keys are ignored, or
// as an array of exactly two elements, id first.
TEST(WorkspaceModel, LeaseArgumentForms) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: accepted as {id, 3}
  } cases[] = {
      {R"({"configId":"id","generation":3})", nullptr},
      {R"({"generation":3,"configId":"id","extra":true})", nullptr},
      {R"(["id",3])", nullptr},
      {R"(["id"])", "invalid length 1, expected struct WorkspaceLease with 2 elements"},
      // The array form is read element by element, as every record of the
      // bridge: a bad element before the end is reported first, and extra
      // elements in the bridge reader's own words.
      {R"([3])", "invalid type: integer `3`, expected a string"},
      {R"(["id",3,"x"])", "invalid length 3, expected fewer elements in array"},
      {R"({"configId":"id"})", "missing field `generation`"},
      {R"({"configId":"id","generation":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"configId":"id","generation":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"("id")", "invalid type: string \"id\", expected struct WorkspaceLease"},
  };
  for (const auto& c : cases) {
    auto r = workspace::read_workspace_lease(Json::parse(c.json));
    if (!c.error) {
      ASSERT_TRUE(r.ok()) << c.json << ": " << r.error();
      // The extra parentheses keep the comma inside the braces from splitting the macro's
      // arguments.
      EXPECT_EQ(r.value(), (WorkspaceLease{"id", 3}));
    } else {
      ASSERT_FALSE(r.ok()) << c.json;
      // The error here is a plain string, unlike the model's errors, which are read through
      // text().
      EXPECT_EQ(r.error(), c.error) << c.json;
    }
  }
}

}  // namespace
