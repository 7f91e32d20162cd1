/*
 * Runs the workspace watcher against real temporary folders and checks which file changes become
 * events. The fixture starts a watcher whose emitter appends to a shared, mutex-guarded list; a
 * test then changes files, sleeps past the debounce window and reads the list. Since results
 * depend on real time, the pauses are chosen relative to kWatchDebounce. The last test takes the
 * same path through the application's commands, where events are counted after pumping the app.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "workspace/description.h"
#include "workspace/watcher.h"
#include "workspace_test_util.h"

namespace {

using namespace workspace;
using namespace std::chrono_literals;
using wstest::TempDir;
using wstest::write_file;

// Collects what the watcher sends, as the windows would receive it.
struct Events {
  std::mutex mu;
  std::vector<std::pair<std::string, Json>> seen;
  WatchEmitter emitter() {
    return [this](const std::string& e, const Json& p, const std::function<bool()>& current) {
      // A batch whose watcher is no longer current is dropped here, so it never reaches the list.
      if (!current()) return;
      std::lock_guard lock(mu);
      seen.emplace_back(e, p);
    };
  }
  // Returns a copy and leaves the list as it is, so counts in a test are cumulative: a second
  // batch shows up as size 2, at index 1.
  std::vector<std::pair<std::string, Json>> take() {
    std::lock_guard lock(mu);
    return seen;
  }
  // Waits until a batch would surely have been sent.
  std::vector<std::pair<std::string, Json>> settle() {
    std::this_thread::sleep_for(kWatchDebounce * 3);
    return take();
  }
};

class WorkspaceWatch : public ::testing::Test {
 protected:
  WorkspaceWatch() : watcher(lock) {}
  // Two levels of failure: the outer result must be ok in every test, while a refused start comes
  // back inside the value with ok false and an error text. Tests check that inner flag themselves.
  WatchStartResult start(std::vector<std::string> roots, std::string config, uint64_t generation = 1) {
    auto r = watcher.start(WorkspaceSnapshot{"w", generation, std::move(config), std::move(roots)}, events.emitter());
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : WatchStartResult{};
  }
  TempDir a, b;
  // Has to be declared before the watcher, because members are built in declaration order and the
  // watcher's constructor receives it.
  WorkspaceMutex lock{"监听锁被污染"};
  WorkspaceWatcher watcher;
  Events events;
};

TEST_F(WorkspaceWatch, ABurstOfAThousandChangesIsOneEvent) {
  wstest::make_dirs(a / "sub");
  auto started = start({a.path()}, a / ".ravlo-workspace.json");
  ASSERT_TRUE(started.ok) << started.error.value_or("");
  auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) write_file(a / ("sub/f" + std::to_string(i) + ".md"), "x");
  auto burst = std::chrono::steady_clock::now() - begin;
  auto seen = events.settle();
  ASSERT_FALSE(seen.empty());
  // A burst that outlasted the debounce window may fairly span two batches.
  if (burst < kWatchDebounce) {
    EXPECT_EQ(seen.size(), 1u);
  }
  EXPECT_EQ(seen[0].first, "workspace-changed");
  // Comparing the whole dump also catches an extra or missing payload field.
  EXPECT_EQ(seen[0].second.dump(), Json({{"workspaceId", "w"}, {"gen", started.gen}, {"roots", {a.path()}}}).dump());
}

TEST_F(WorkspaceWatch, ChangesInTwoRootsAreSortedAndNewFoldersAreWatched) {
  auto started = start({b.path(), a.path()}, a / ".ravlo-workspace.json");
  ASSERT_TRUE(started.ok);
  wstest::make_dirs(b / "new");
  // Keeps the two changes apart but still inside one debounce window, so both roots land in a
  // single batch.
  std::this_thread::sleep_for(50ms);
  write_file(a / "x.md", "1");
  auto first = events.settle();
  ASSERT_EQ(first.size(), 1u);
  std::vector<std::string> both = {a.path(), b.path()};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(first[0].second["roots"].get<std::vector<std::string>>(), both);
  write_file(b / "new/deep.md", "1");  // inside a folder made after the start
  auto second = events.settle();
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[1].second["roots"].get<std::vector<std::string>>(), std::vector<std::string>{b.path()});
}

TEST_F(WorkspaceWatch, IgnoredChanges) {
  wstest::make_dirs(a / "node_modules/pkg");
  wstest::make_dirs(a / "src");
  WorkspaceModel model;
  auto started = start({a.path()}, a / ".ravlo-workspace.json");
  ASSERT_TRUE(started.ok);
  // The description saved through its temporary copy, skipped folders and
  // the program's own move temporaries are not changes of the tree.
  ASSERT_TRUE(
      write_workspace_config(model, a / ".ravlo-workspace.json", "w", {{a.path(), std::nullopt}}, std::nullopt).ok());
  write_file(a / "node_modules/pkg/i.md", "x");
  // A plain file here, not a folder: the name alone is enough to be skipped.
  write_file(a / "dist", "x");
  wstest::make_dirs(a / ".ravlo-move-1-2-3");
  EXPECT_TRUE(events.settle().empty());
  // Shows that the name must match whole, since dist.md is reported though dist is not. It also
  // proves the watcher was running during the silence above.
  write_file(a / "src/dist.md", "x");
  EXPECT_EQ(events.settle().size(), 1u);
}

// With the home folder as the root, what happens in its secret stores and
// start-up files is nobody's change of the tree.
TEST_F(WorkspaceWatch, TheHomeFoldersProtectedPlacesAreNotWatched) {
  wstest::make_dirs(a / ".ssh");
  wstest::make_dirs(a / ".config/autostart");
  wstest::make_dirs(a / "notes");
  const char* old_home = std::getenv("HOME");
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", a.path().c_str(), 1);
  auto started = start({a.path()}, a / ".ravlo-workspace.json");
  ASSERT_TRUE(started.ok);
  write_file(a / ".ssh/known_hosts.md", "x");
  write_file(a / ".config/autostart/x.desktop", "x");
  write_file(a / ".bashrc", "x");
  // Made after the start, unlike .ssh, so folders that appear later are covered too.
  wstest::make_dirs(a / ".aws/sub");
  write_file(a / ".aws/sub/credentials.md", "x");
  EXPECT_TRUE(events.settle().empty());
  write_file(a / "notes/a.md", "x");
  EXPECT_EQ(events.settle().size(), 1u);
  if (old_home)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");
}

TEST_F(WorkspaceWatch, RestartsStopsAndFailures) {
  auto first = start({a.path()}, a / "c.json");
  auto same = start({a.path()}, a / "c.json");
  ASSERT_TRUE(first.ok && same.ok);
  // An identical snapshot keeps its gen; raising only the generation, as below, yields a larger
  // one.
  EXPECT_EQ(first.gen, same.gen);
  auto next = start({a.path()}, a / "c.json", 2);
  ASSERT_TRUE(next.ok);
  EXPECT_GT(next.gen, first.gen);

  write_file(a / "x.md", "x");
  // Long enough for the change to be noticed, short enough that its batch is still waiting when
  // stop is called.
  std::this_thread::sleep_for(20ms);
  watcher.stop();  // the pending batch dies with the watcher
  EXPECT_TRUE(events.settle().empty());

  auto empty = start({}, a / "c.json", 3);
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.error, "[operationFailed]工作区没有根文件夹");
  auto missing = start({a / "gone"}, a / "c.json", 4);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.gen, 0u);
  ASSERT_TRUE(missing.error.has_value());
  // rfind from position 0 is a prefix test; the text after the colon is left unchecked.
  EXPECT_EQ(missing.error->rfind("[watchFailed]监听 " + (a / "gone") + " 失败：", 0), 0u);
}

TEST_F(WorkspaceWatch, ADeletedRootIsAChangeAndAnError) {
  // A subfolder serves as root so that the test can delete it while the temporary folder itself
  // remains.
  wstest::make_dirs(a / "root");
  auto started = start({a / "root"}, a / "c.json");
  ASSERT_TRUE(started.ok);
  std::filesystem::remove_all(a / "root");
  auto seen = events.settle();
  // Flags rather than counts, because the number and order of events after a deletion are not
  // fixed.
  bool changed = false, error = false;
  for (const auto& [name, payload] : seen) {
    changed = changed || name == "workspace-changed";
    if (name == "workspace-watch-error") {
      error = true;
      EXPECT_EQ(payload["message"].get<std::string>().rfind("[watchFailed]监听出错：", 0), 0u);
      EXPECT_EQ(payload["gen"], started.gen);
    }
  }
  EXPECT_TRUE(changed);
  EXPECT_TRUE(error);
}

TEST(WorkspaceWatchCommands, StartStopAndInstallationThroughTheDispatcher) {
  TempDir dir;
  wstest::WorkspaceApp app;
  // Kept past the second activation below, which makes it stale for the final check.
  Json lease = app.open_and_activate(dir.path());
  Json started = app.ok("workspace_watch_start", {{"lease", lease}});
  EXPECT_EQ(started["ok"], true);
  EXPECT_TRUE(started["error"].is_null());
  write_file(dir / "a.md", "x");
  ASSERT_TRUE(app.app().pump_until([&] { return app.count_events("workspace-changed") == 1; }));
  // Reinstalling stops the watcher: its later changes reach nobody.
  app.open_and_activate(dir.path());
  write_file(dir / "b.md", "x");
  std::this_thread::sleep_for(kWatchDebounce * 3);
  // Delivers anything still queued, so an unchanged count means that nothing was sent.
  app.app().pump();
  EXPECT_EQ(app.count_events("workspace-changed"), 1u);
  EXPECT_TRUE(app.ok("workspace_watch_stop").is_null());
  EXPECT_EQ(app.fail("workspace_watch_start", {{"lease", lease}}), "[staleWorkspace]工作区已切换，当前操作凭据已过期");
}

}  // namespace
