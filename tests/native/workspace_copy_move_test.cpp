// Copies, moves within one file system, their receipts, and the rollback
// of what a failed copy made: through the real dispatcher on real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "workspace/copy.h"
#include "workspace_entry_util.h"

namespace {

using wstest::EntryApp;
using wstest::StepRecorder;
using wstest::TempDir;
using wstest::transfer_args;
using wstest::tree_of;
using wstest::write_file;
using wstest::fs::exists;

// The place of a path in a workspace folder, for the module-level checks.
workspace::EntryPlace place(const std::string& path) {
  auto parent = wstest::fs::path(path).parent_path().string();
  int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  workspace::UniqueFd dir(fd);
  auto p = workspace::place_in(dir.get(), parent, wstest::fs::path(path).filename().string());
  if (!p) throw std::runtime_error("no place for " + path);
  return std::move(p.value());
}

TEST(WorkspaceIdentity, AnObjectIsKnownByItsIdentityNotItsName) {
  TempDir dir;
  write_file(dir / "a.md", "a");
  ::symlink("a.md", (dir / "link.md").c_str());
  ::link((dir / "a.md").c_str(), (dir / "A.md").c_str());

  auto link = workspace::snapshot_entry(place(dir / "link.md"));
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link->kind, workspace::EntryKind::Link);
  EXPECT_FALSE(link->identity || link->final_name);
  EXPECT_FALSE(workspace::identity_unchanged(place(dir / "link.md"), *link));

  auto file = workspace::snapshot_entry(place(dir / "a.md"));
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(workspace::identity_unchanged(place(dir / "a.md"), *file));
  // Another object under the same name is another object.
  write_file(dir / "new.md", "a");
  wstest::fs::rename(dir / "new.md", dir / "a.md");
  EXPECT_FALSE(workspace::identity_unchanged(place(dir / "a.md"), *file));

  // The case-only test: never one path against itself, and never two names
  // of one file (a hard link) in a file system that tells them apart.
  EXPECT_FALSE(workspace::is_same_file(place(dir / "a.md"), place(dir / "a.md")));
  ::unlink((dir / "A.md").c_str());
  ::link((dir / "a.md").c_str(), (dir / "A.md").c_str());
  EXPECT_FALSE(workspace::is_same_file(place(dir / "a.md"), place(dir / "A.md")));
}

TEST(WorkspaceCopy, ATreeIsCopiedWithoutItsLinksAndSpecialFiles) {
  TempDir dir;
  wstest::make_sample_tree(dir / "ws/src");
  write_file(dir / "ws/src/empty.md", "");
  write_file(dir / "secret.txt", "secret");
  ::symlink((dir / "secret.txt").c_str(), (dir / "ws/src/secret.md").c_str());
  ASSERT_EQ(::mkfifo((dir / "ws/src/pipe.md").c_str(), 0600), 0);
  wstest::make_dirs(dir / "ws/dst");
  EntryApp app;
  Json lease = app.open_workspace({dir / "ws"});

  EXPECT_EQ(app.ok("workspace_copy_entry", transfer_args(lease, dir / "ws/src", dir / "ws/dst", "copy")),
            dir / "ws/dst/copy");
  auto expected = tree_of(dir / "ws/src");
  expected.erase("secret.md");
  expected.erase("pipe.md");
  EXPECT_EQ(tree_of(dir / "ws/dst/copy"), expected);
  // The verification pass leaves out on both sides what the copy left out.
  auto verified = workspace::verify_copy(place(dir / "ws/src"), place(dir / "ws/dst/copy"));
  EXPECT_TRUE(verified.ok()) << verified.error().text();

  // A link itself is no copy source, and nothing goes into its own subtree.
  EXPECT_EQ(app.fail("workspace_copy_entry", transfer_args(lease, dir / "ws/src/secret.md", dir / "ws/dst", "s.md")),
            "[invalidPath]路径经过符号链接，已拒绝：" + (dir / "ws/src/secret.md"));
  for (const std::string& into : {dir / "ws/src", dir / "ws/src/sub"})
    EXPECT_EQ(app.fail("workspace_copy_entry", transfer_args(lease, dir / "ws/src", into, "again")),
              "[invalidPath]不能把文件夹复制到它自己的子目录内");
  EXPECT_EQ(app.fail("workspace_copy_entry", transfer_args(lease, dir / "ws/src/a.md", dir / "ws/src/a.md", "x")),
            "[invalidPath]目标不是目录：" + (dir / "ws/src/a.md"));
  EXPECT_EQ(app.fail("workspace_copy_entry", transfer_args(lease, dir / "ws/src", dir / "ws/dst", "copy")),
            "[targetExists]目标已存在（含符号链接）：" + (dir / "ws/dst/copy"));
}

TEST(WorkspaceCopy, TheBudgetCountsEveryFileAndFolderBeforeAnythingIsWritten) {
  TempDir dir;
  for (int i = 0; i < 4999; ++i) write_file(dir / ("ws/big/f" + std::to_string(i)), "");
  ::symlink("f0", (dir / "ws/big/link").c_str());  // links count nothing
  EntryApp app;
  Json lease = app.open_workspace({dir / "ws"});
  auto big = place(dir / "ws/big");
  uint32_t budget = workspace::kCopyBudget;
  EXPECT_TRUE(workspace::count_copy_budget(big.dir.get(), big.dir_mount, big.name, big.path, budget).ok());
  EXPECT_EQ(budget, 0u);

  write_file(dir / "ws/big/one-more", "");
  EXPECT_EQ(app.fail("workspace_copy_entry", transfer_args(lease, dir / "ws/big", dir / "ws", "copy")),
            "[tooLarge]内容超过 5000 项，未执行复制");
  EXPECT_FALSE(exists(dir / "ws/copy"));
}

TEST(WorkspaceRollback, AFailureAtEveryStepOfACopyLeavesNothingBehind) {
  TempDir dir;
  wstest::make_sample_tree(dir / "ws/src");
  wstest::make_dirs(dir / "ws/dst");
  EntryApp app;
  Json lease = app.open_workspace({dir / "ws"});
  const auto source = tree_of(dir / "ws/src");

  size_t steps = 0;
  {
    StepRecorder dry;
    app.ok("workspace_copy_entry", transfer_args(lease, dir / "ws/src", dir / "ws/dst", "copy"));
    steps = dry.steps.size();
  }
  wstest::fs::remove_all(dir / "ws/dst/copy");
  ASSERT_GE(steps, 9u);  // five objects made, three files written and flushed
  for (size_t at = 0; at < steps; ++at) {
    StepRecorder failing(at);
    std::string error = app.fail("workspace_copy_entry", transfer_args(lease, dir / "ws/src", dir / "ws/dst", "copy"));
    SCOPED_TRACE(failing.steps[at] + " #" + std::to_string(at) + ": " + error);
    EXPECT_EQ(error.rfind("[operationFailed]", 0), 0u);
    EXPECT_EQ(error.find("保留现场"), std::string::npos);
    EXPECT_TRUE(tree_of(dir / "ws/dst").empty());
    EXPECT_EQ(tree_of(dir / "ws/src"), source);
  }
}

TEST(WorkspaceRollback, ObjectsReplacedMeanwhileAreKeptAndNamed) {
  TempDir dir;
  write_file(dir / "ws/src/one.md", "one");
  write_file(dir / "ws/src/two.md", "two");
  EntryApp app;
  Json lease = app.open_workspace({dir / "ws"});
  // When the second file is about to be written, somebody replaces the
  // first one the copy made.
  std::string replaced;
  int writes = 0;
  workspace::set_step_hook([&](std::string_view step) {
    if (step != "write" || ++writes != 3) return 0;  // one.md takes two calls: bytes, then the end
    for (const auto& e : wstest::fs::directory_iterator(dir / "ws/copy"))
      if (wstest::fs::file_size(e.path()) > 0) replaced = e.path().string();
    wstest::fs::rename(replaced, replaced + ".moved");
    write_file(replaced, "intruder");
    return EIO;
  });
  std::string error = app.fail("workspace_copy_entry", transfer_args(lease, dir / "ws/src", dir / "ws", "copy"));
  workspace::set_step_hook(nullptr);
  ASSERT_FALSE(replaced.empty());
  // Newest first: the replaced file, then the folder that still holds it.
  EXPECT_EQ(error, "[operationFailed]复制失败：" + (dir / "ws/copy/") +
                       (wstest::fs::path(replaced).filename() == "one.md" ? "two.md" : "one.md") +
                       "：Input/output error；以下对象无法确认身份，已保留现场：" + replaced + "、" +
                       (dir / "ws/copy"));
  EXPECT_EQ(wstest::read_file(replaced), "intruder");
  EXPECT_EQ(tree_of(dir / "ws/copy").size(), 2u);  // the intruder and the original moved aside
}

TEST(WorkspaceMove, WithinOneFileSystemAMoveIsARenameThatCanBeUndone) {
  TempDir dir;
  wstest::make_sample_tree(dir / "ws/src");
  wstest::make_dirs(dir / "ws/dst");
  write_file(dir / "ws/dst/taken.md", "taken");
  EntryApp app;
  Json lease = app.open_workspace({dir / "ws"});
  struct stat before;
  ::stat((dir / "ws/src/a.md").c_str(), &before);

  Json moved = app.ok("workspace_move_entry", transfer_args(lease, dir / "ws/src/a.md", dir / "ws/dst", "a.md"));
  EXPECT_EQ(moved["path"], dir / "ws/dst/a.md");
  EXPECT_EQ(moved["sourceStatus"], "removed");
  struct stat after;
  ::stat((dir / "ws/dst/a.md").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(app.ok("workspace_compensate_move", {{"compensationId", moved["compensationId"]}}), true);
  EXPECT_EQ(wstest::read_file(dir / "ws/src/a.md"), "# A\n");

  EXPECT_EQ(app.fail("workspace_move_entry", transfer_args(lease, dir / "ws/src", dir / "ws/src/sub", "src")),
            "[invalidPath]不能把文件夹移动到它自己的子目录内");
  EXPECT_EQ(app.fail("workspace_move_entry", transfer_args(lease, dir / "ws/src/a.md", dir / "ws/dst", "taken.md")),
            "[targetExists]目标已存在（含符号链接）：" + (dir / "ws/dst/taken.md"));

  // A target renamed by somebody else is left where it is.
  Json again = app.ok("workspace_move_entry", transfer_args(lease, dir / "ws/src", dir / "ws/dst", "src"));
  EXPECT_NE(again["compensationId"], moved["compensationId"]);
  wstest::fs::rename(dir / "ws/dst/src", dir / "ws/dst/renamed");
  EXPECT_EQ(app.ok("workspace_compensate_move", {{"compensationId", again["compensationId"]}}), false);
  EXPECT_TRUE(exists(dir / "ws/dst/renamed/sub/c.md"));
  EXPECT_FALSE(exists(dir / "ws/src"));
  EXPECT_EQ(app.fail("workspace_compensate_move", {{"compensationId", again["compensationId"]}}),
            "[moveRecoveryFailed]移动补偿凭据不存在或已经使用");
  EXPECT_EQ(app.fail("workspace_settle_move", {{"compensationId", "move-1-1"}}),
            "[moveRecoveryFailed]移动补偿凭据不存在或已经使用");
}

}  // namespace
