// Moves, compensations, copies and the trash across two real file systems
// mounted for the test, with failures injected at every step and crashes
// (a child process killed at every step) in the middle of a move.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "workspace/move.h"
#include "workspace_entry_util.h"

namespace {

using wstest::EntryApp;
using wstest::StepRecorder;
using wstest::transfer_args;
using wstest::tree_of;
using wstest::TwoVolumes;
using wstest::write_file;
using wstest::fs::exists;

workspace::WorkspaceLease lease_of(const Json& lease) {
  return {lease["configId"].get<std::string>(), lease["generation"].get<uint64_t>()};
}

// Names in a folder that the program uses for its temporary entries.
size_t temporaries_in(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : wstest::fs::directory_iterator(folder))
    if (e.path().filename().string().rfind(".ravlo-move-", 0) == 0) ++n;
  return n;
}

// Every file of `original` (a tree_of answer) still whole at one of the two
// places, or the name of the first one that is not.
std::optional<std::string> lost_file(const std::map<std::string, std::string>& original, const std::string& old_place,
                                     const std::string& new_place) {
  auto at_old = tree_of(old_place);
  auto at_new = tree_of(new_place);
  for (const auto& [rel, content] : original) {
    if (rel.back() == '/') continue;
    auto a = at_old.find(rel);
    auto b = at_new.find(rel);
    bool whole = (a != at_old.end() && a->second == content) || (b != at_new.end() && b->second == content);
    if (!whole) return rel;
  }
  return std::nullopt;
}

// Runs `op` in a child process that is killed at its step number `kill_at`;
// true when it died there.
bool killed_at_step(size_t kill_at, const std::function<void()>& op) {
  pid_t pid = ::fork();
  if (pid == 0) {
    size_t count = 0;
    workspace::set_step_hook([&](std::string_view) {
      if (count++ == kill_at) ::kill(::getpid(), SIGKILL);
      return 0;
    });
    op();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST_F(TwoVolumes, AFolderMovedAcrossArrivesVerifiedAndCanBeMovedBack) {
  wstest::make_sample_tree(a_root() + "/tree");
  const auto original = tree_of(a_root() + "/tree");
  EntryApp app;
  Json lease = app.open_workspace({a_root(), b_root()});

  Json moved = app.ok("workspace_move_entry", transfer_args(lease, a_root() + "/tree", b_root(), "tree"));
  EXPECT_EQ(moved["path"], b_root() + "/tree");
  EXPECT_EQ(moved["sourceStatus"], "removed");
  EXPECT_EQ(tree_of(b_root() + "/tree"), original);
  EXPECT_FALSE(exists(a_root() + "/tree"));
  EXPECT_EQ(temporaries_in(b_root()), 0u);

  EXPECT_EQ(app.ok("workspace_compensate_move", {{"compensationId", moved["compensationId"]}}), true);
  EXPECT_EQ(tree_of(a_root() + "/tree"), original);
  EXPECT_FALSE(exists(b_root() + "/tree"));
  EXPECT_EQ(temporaries_in(a_root()), 0u);

  // A copy across leaves its source and is the same tree.
  EXPECT_EQ(app.ok("workspace_copy_entry", transfer_args(lease, a_root() + "/tree", b_root(), "copy")),
            b_root() + "/copy");
  EXPECT_EQ(tree_of(b_root() + "/copy"), original);
  EXPECT_EQ(tree_of(a_root() + "/tree"), original);
}

TEST_F(TwoVolumes, WhatWasNotVerifiedStaysAtTheSourceAndTheReceiptSaysSo) {
  write_file(a_root() + "/linked/x.md", "x");
  ::symlink("x.md", (a_root() + "/linked/l.md").c_str());
  write_file(a_root() + "/one.md", "one");
  wstest::make_sample_tree(a_root() + "/held");
  EntryApp app;
  Json lease = app.open_workspace({a_root(), b_root()});

  // The link was never copied, so it and its folder stay behind.
  Json linked = app.ok("workspace_move_entry", transfer_args(lease, a_root() + "/linked", b_root(), "linked"));
  EXPECT_EQ(linked["sourceStatus"], "uncertain");
  EXPECT_EQ(tree_of(b_root() + "/linked"), (std::map<std::string, std::string>{{"x.md", "x"}}));
  EXPECT_EQ(tree_of(a_root() + "/linked"), (std::map<std::string, std::string>{{"l.md", "->x.md"}}));
  EXPECT_EQ(app.ok("workspace_compensate_move", {{"compensationId", linked["compensationId"]}}), false);

  // A file whose removal fails is still there, unchanged.
  {
    workspace::set_step_hook([](std::string_view step) { return step == "remove" ? EBUSY : 0; });
    Json one = app.ok("workspace_move_entry", transfer_args(lease, a_root() + "/one.md", b_root(), "one.md"));
    workspace::set_step_hook(nullptr);
    EXPECT_EQ(one["sourceStatus"], "intact");
    EXPECT_EQ(wstest::read_file(a_root() + "/one.md"), "one");
    EXPECT_EQ(wstest::read_file(b_root() + "/one.md"), "one");
  }
  // A folder only partly removed.
  {
    int removals = 0;
    workspace::set_step_hook([&](std::string_view step) { return step == "remove" && ++removals == 3 ? EBUSY : 0; });
    Json held = app.ok("workspace_move_entry", transfer_args(lease, a_root() + "/held", b_root(), "held"));
    workspace::set_step_hook(nullptr);
    EXPECT_EQ(held["sourceStatus"], "uncertain");
    EXPECT_TRUE(exists(a_root() + "/held"));
    EXPECT_EQ(tree_of(b_root() + "/held").size(), 5u);
  }
}

TEST_F(TwoVolumes, AFailureAtEveryStepOfAMoveAcrossRollsBackOrLeavesTheSourceWhole) {
  wstest::make_sample_tree(a_root() + "/tree");
  const auto original = tree_of(a_root() + "/tree");
  EntryApp app;
  Json lease = app.open_workspace({a_root(), b_root()});
  std::vector<std::string> steps;
  {
    StepRecorder dry;
    Json moved = app.ok("workspace_move_entry", transfer_args(lease, a_root() + "/tree", b_root(), "tree"));
    steps = dry.steps;
    app.ok("workspace_settle_move", {{"compensationId", moved["compensationId"]}});
  }
  ASSERT_GT(steps.size(), 10u);
  for (size_t at = 0; at < steps.size(); ++at) {
    wstest::fs::remove_all(b_root() + "/tree");
    wstest::fs::remove_all(a_root() + "/tree");
    wstest::make_sample_tree(a_root() + "/tree");
    StepRecorder failing(at);
    auto answer = app.call("workspace_move_entry", transfer_args(lease, a_root() + "/tree", b_root(), "tree"));
    SCOPED_TRACE(steps[at] + " #" + std::to_string(at) + ": " + answer.value.dump());
    if (steps[at] == "remove") {
      // Once the copy is in place nothing fails the move; what could not be
      // removed stays and the receipt says so.
      ASSERT_TRUE(answer.ok);
      EXPECT_EQ(answer.value["sourceStatus"], "uncertain");
      EXPECT_EQ(tree_of(b_root() + "/tree"), original);
      EXPECT_EQ(lost_file(original, a_root() + "/tree", b_root() + "/tree"), std::nullopt);
    } else {
      ASSERT_FALSE(answer.ok);
      EXPECT_EQ(answer.value.get<std::string>().find("保留现场"), std::string::npos);
      EXPECT_EQ(tree_of(a_root() + "/tree"), original);
      EXPECT_FALSE(exists(b_root() + "/tree"));
      EXPECT_EQ(temporaries_in(b_root()), 0u);
    }
  }
}

TEST_F(TwoVolumes, ACrashAtAnyStepLeavesEveryFileWholeAtOnePlace) {
  wstest::make_sample_tree(a_root() + "/tree");
  const auto original = tree_of(a_root() + "/tree");
  EntryApp app;
  Json lease = app.open_workspace({a_root(), b_root()});
  const std::string from = a_root() + "/tree", to = b_root() + "/tree";
  auto reset = [&] {
    wstest::fs::remove_all(to);
    wstest::fs::remove_all(from);
    for (const auto& root : {a_root(), b_root()})
      for (const auto& e : wstest::fs::directory_iterator(root))
        if (e.path().filename().string().rfind(".ravlo-move-", 0) == 0) wstest::fs::remove_all(e.path());
    wstest::make_sample_tree(from);
  };

  // The move there.
  size_t move_steps = 0;
  {
    StepRecorder dry;
    app.ok("workspace_move_entry", transfer_args(lease, from, b_root(), "tree"));
    move_steps = dry.steps.size();
  }
  // The next move into the folder clears up what the killed one left there.
  auto next_move_into = [&](const std::string& folder, const std::string& other) {
    write_file(other + "/probe.md", "probe");
    app.ok("workspace_move_entry", transfer_args(lease, other + "/probe.md", folder, "probe.md"));
    wstest::fs::remove(folder + "/probe.md");
  };
  for (size_t at = 0; at < move_steps; ++at) {
    reset();
    EXPECT_TRUE(killed_at_step(at, [&] {
      (void)workspace::move_workspace_entry(app.ws(), lease_of(lease), from, b_root(), "tree");
    })) << at;
    EXPECT_EQ(lost_file(original, from, to), std::nullopt) << "killed at step " << at;
    next_move_into(b_root(), a_root());
    EXPECT_EQ(temporaries_in(b_root()), 0u) << "killed at step " << at;
    EXPECT_EQ(lost_file(original, from, to), std::nullopt) << "killed at step " << at << ", cleared up";
  }

  // And the compensation that brings it back.
  reset();
  Json moved = app.ok("workspace_move_entry", transfer_args(lease, from, b_root(), "tree"));
  size_t back_steps = 0;
  {
    StepRecorder dry;
    EXPECT_EQ(app.ok("workspace_compensate_move", {{"compensationId", moved["compensationId"]}}), true);
    back_steps = dry.steps.size();
  }
  ASSERT_GT(back_steps, 10u);
  for (size_t at = 0; at < back_steps; ++at) {
    reset();
    const std::string id =
        app.ok("workspace_move_entry", transfer_args(lease, from, b_root(), "tree"))["compensationId"];
    EXPECT_TRUE(killed_at_step(at, [&] { (void)workspace::compensate_move(app.ws(), id); })) << at;
    EXPECT_EQ(lost_file(original, from, to), std::nullopt) << "killed at step " << at << " of the way back";
    next_move_into(a_root(), b_root());
    EXPECT_EQ(temporaries_in(a_root()), 0u) << "killed at step " << at << " of the way back";
    EXPECT_EQ(lost_file(original, from, to), std::nullopt) << "killed at step " << at << " of the way back, cleared up";
  }
}

// A copy left by a killed move whose source lost a file since: the next move
// into the folder removes what the source still has and keeps the rest,
// under the name the move meant to give it.
TEST_F(TwoVolumes, WhatALeftOverCopyAloneHoldsIsKeptUnderTheMovesName) {
  wstest::make_sample_tree(a_root() + "/tree");
  EntryApp app;
  Json lease = app.open_workspace({a_root(), b_root()});
  size_t place = 0;
  {
    StepRecorder dry;
    app.ok("workspace_move_entry", transfer_args(lease, a_root() + "/tree", b_root(), "tree"));
    place = static_cast<size_t>(std::find(dry.steps.begin(), dry.steps.end(), "place") - dry.steps.begin());
    ASSERT_LT(place, dry.steps.size());
  }
  app.ok("workspace_move_entry", transfer_args(lease, b_root() + "/tree", a_root(), "tree"));
  ASSERT_TRUE(exists(a_root() + "/tree/sub/c.md"));
  EXPECT_TRUE(killed_at_step(place, [&] {
    (void)workspace::move_workspace_entry(app.ws(), lease_of(lease), a_root() + "/tree", b_root(), "tree");
  }));
  ASSERT_EQ(temporaries_in(b_root()), 2u) << "the copy and its note";
  // The user removes one file from the source meanwhile.
  wstest::fs::remove(a_root() + "/tree/sub/c.md");

  write_file(a_root() + "/probe.md", "probe");
  app.ok("workspace_move_entry", transfer_args(lease, a_root() + "/probe.md", b_root(), "probe.md"));
  EXPECT_EQ(temporaries_in(b_root()), 0u);
  EXPECT_EQ(tree_of(b_root() + "/tree"), (std::map<std::string, std::string>{{"sub/", ""}, {"sub/c.md", "中文 c\n"}}));
  EXPECT_TRUE(exists(a_root() + "/tree/a.md"));
}

TEST_F(TwoVolumes, TheTrashOfAnotherFileSystemIsAtTheTopOfItsMount) {
  write_file(a_root() + "/x.md", "x");
  write_file(a_root() + "/y.md", "y");
  write_file(b_root() + "/z.md", "z");
  EntryApp app;
  app.desktop().trash_home = dir_ / "home/Trash";
  Json lease = app.open_workspace({a_root(), b_root()});
  const std::string top = wstest::fs::path(a_root()).parent_path().string();
  const std::string uid = std::to_string(::getuid());

  EXPECT_EQ(app.ok("workspace_delete_entry", {{"lease", lease}, {"path", a_root() + "/x.md"}}), nullptr);
  EXPECT_EQ(wstest::read_file(top + "/.Trash-" + uid + "/files/x.md"), "x");
  // The record names the entry relative to the top of its mount.
  EXPECT_NE(wstest::read_file(top + "/.Trash-" + uid + "/info/x.md.trashinfo").find("\nPath=ws/x.md\n"),
            std::string::npos);
  EXPECT_FALSE(exists(dir_ / "home/Trash/files/x.md"));

  // A shared, sticky ".Trash" at the top takes precedence.
  wstest::make_dirs(top + "/.Trash");
  ::chmod((top + "/.Trash").c_str(), 01777);
  EXPECT_EQ(app.ok("workspace_delete_entry", {{"lease", lease}, {"path", a_root() + "/y.md"}}), nullptr);
  EXPECT_EQ(wstest::read_file(top + "/.Trash/" + uid + "/files/y.md"), "y");

  const std::string b_top = wstest::fs::path(b_root()).parent_path().string();
  EXPECT_EQ(app.ok("workspace_delete_entry", {{"lease", lease}, {"path", b_root() + "/z.md"}}), nullptr);
  EXPECT_FALSE(exists(b_root() + "/z.md"));
  bool in_a_trash = exists(b_top + "/.Trash-" + uid + "/files/z.md") || exists(dir_ / "home/Trash/files/z.md");
  EXPECT_TRUE(in_a_trash);
}

TEST_F(TwoVolumes, SameVolumeTellsFileSystemsApart) {
  wstest::make_dirs(a_root() + "/sub");
  auto open_dir = [](const std::string& p) { return workspace::UniqueFd(::open(p.c_str(), O_RDONLY | O_DIRECTORY)); };
  auto a = open_dir(a_root()), a_sub = open_dir(a_root() + "/sub"), b = open_dir(b_root());
  EXPECT_TRUE(workspace::same_volume(a.get(), a_sub.get()));
  EXPECT_FALSE(workspace::same_volume(a.get(), b.get()));
}

}  // namespace
