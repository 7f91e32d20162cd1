/*
 * Checks the rules that keep paths inside a workspace: how two spellings are compared, which
 * folder lists may serve as roots, how a path is matched to its root and how a directory is opened
 * below another. The comparison tests work on text alone, while the others build real folders,
 * links and a mount in temporary directories. Symbolic links are refused on the way to a target,
 * and refusals are checked by their text or, for open_beneath, by errno.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include "workspace/roots.h"
#include "workspace_test_util.h"

namespace {

using namespace workspace;
using wstest::TempDir;

TEST(WorkspaceRoots, ComparisonKeys) {
  struct Case {
    PathFlavour flavour;
    const char* path;
    const char* key;
  } cases[] = {
      {PathFlavour::Windows, "C:\\Notes\\", "c:/notes"},
      {PathFlavour::Windows, "c:/notes", "c:/notes"},
      {PathFlavour::Windows, "\\\\?\\C:\\NOTES", "c:/notes"},
      {PathFlavour::Windows, "C:\\", "c:"},
      {PathFlavour::Windows, "/", "/"},
      {PathFlavour::Windows, "C:/ÄRGER/Σ", "c:/ärger/σ"},
      {PathFlavour::Posix, "/Notes/", "/Notes"},
      {PathFlavour::Posix, "/a\\b", "/a\\b"},
      {PathFlavour::Posix, "/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_compare_key(c.path, c.flavour), c.key) << c.path;
  EXPECT_TRUE(path_starts_with("/a/b", "/a"));
  EXPECT_TRUE(path_starts_with("/a", "/a"));
  // The comparison goes by whole components: /ab begins with the text /a but is its sibling, not
  // its child.
  EXPECT_FALSE(path_starts_with("/ab", "/a"));
  EXPECT_TRUE(path_starts_with("/a", "/"));
}

TEST(WorkspaceRoots, ValidateRootsTable) {
  TempDir dir;
  wstest::make_dirs(dir / "a/b");
  wstest::make_dirs(dir / "ab");
  wstest::write_file(dir / "file.md", "x");
  std::filesystem::create_directory_symlink(dir / "a", dir / "link");

  // The folder is missing and repeated nine times, yet the limit is what gets reported: the count
  // is checked ahead of the single folders.
  std::vector<std::string> nine(9, dir / "missing");
  auto limit = validate_roots(nine);
  ASSERT_FALSE(limit.ok());
  EXPECT_EQ(limit.error().text(), "[rootLimit]工作区最多支持 8 个根文件夹");

  // The siblings a and ab share a text prefix and must pass together. For nested folders both
  // orders give the same message, inner path first.
  struct Case {
    std::vector<std::string> folders;
    std::string error;  // empty: accepted
  } cases[] = {
      {{dir / "a", dir / "ab"}, ""},
      {{dir / "a", dir / "a/"}, "[rootDuplicate]根文件夹重复：" + (dir / "a/")},
      {{dir / "a", dir / "a/b"}, "[rootNested]根文件夹不能互相嵌套：" + (dir / "a/b") + " 位于 " + (dir / "a") + " 内"},
      {{dir / "a/b", dir / "a"}, "[rootNested]根文件夹不能互相嵌套：" + (dir / "a/b") + " 位于 " + (dir / "a") + " 内"},
      {{dir / "link"}, "[invalidPath]工作区根是符号链接，已拒绝：" + (dir / "link")},
      {{dir / "file.md"}, "[invalidPath]工作区根不是目录：" + (dir / "file.md")},
      {{"relative/x"}, "[invalidPath]拒绝授权非绝对路径: relative/x"},
  };
  for (const auto& c : cases) {
    auto r = validate_roots(c.folders);
    if (c.error.empty()) {
      // The streamed text is evaluated only when the expectation fails, so error() is not called
      // on a good result.
      EXPECT_TRUE(r.ok()) << r.error().text();
    } else {
      ASSERT_FALSE(r.ok()) << c.error;
      EXPECT_EQ(r.error().text(), c.error);
    }
  }
  // Only the text up to the opening bracket is pinned; the reason that follows the path is left
  // open.
  auto missing = validate_roots({dir / "gone"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text().rfind("[invalidPath]路径不存在或不可访问：" + (dir / "gone") + "（", 0), 0u);
}

// The two flags say whether the root itself is an acceptable answer and whether the last component
// may be a link.
TEST(WorkspaceRoots, ResolutionInsideTheWorkspace) {
  TempDir dir;
  TempDir outside;
  wstest::make_dirs(dir / "ws/a");
  std::filesystem::create_directory_symlink(outside.path(), dir / "ws/out");
  std::vector<std::string> roots = {dir / "ws"};

  // new.md does not exist: a path that is about to be created resolves as well and comes back with
  // the root it belongs to.
  auto fresh = resolve_workspace_path(dir / "ws/a/new.md", roots, false, false);
  ASSERT_TRUE(fresh.ok()) << fresh.error().text();
  EXPECT_EQ(fresh->path, dir / "ws/a/new.md");
  EXPECT_EQ(fresh->root, dir / "ws");

  // Neither other nor wsx exists, and both are reported as outside the workspace. wsx also shows
  // that sharing the text of a root is not enough.
  struct Case {
    std::string path;
    bool root_allowed;
    std::string error;
  } cases[] = {
      {dir / "ws", false, "[outsideWorkspace]不能对工作区根本身做此操作：" + (dir / "ws")},
      {dir / "other", true, "[outsideWorkspace]路径不在当前工作区内：" + (dir / "other")},
      {dir / "wsx/a", true, "[outsideWorkspace]路径不在当前工作区内：" + (dir / "wsx/a")},
      {dir / "ws/out/x.md", true, "[invalidPath]路径经过符号链接，已拒绝：" + (dir / "ws/out")},
  };
  for (const auto& c : cases) {
    auto r = resolve_workspace_path(c.path, roots, c.root_allowed, false);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().text(), c.error);
  }
  EXPECT_TRUE(resolve_workspace_path(dir / "ws", roots, true, false).ok());
  // Deleting a link names the link itself, which may then stay unresolved.
  auto link = resolve_workspace_path(dir / "ws/out", roots, false, true);
  ASSERT_TRUE(link.ok()) << link.error().text();
  EXPECT_EQ(link->path, dir / "ws/out");
}

// A bind mount is no symbolic link, so looking for links alone would miss it and the outside file
// would be reached through a path that looks like an inner one. The refusal uses the wording for
// links but names the whole path.
TEST(WorkspaceRoots, ABindMountInsideARootIsRefused) {
  TempDir dir;
  TempDir outside;
  wstest::make_dirs(dir / "ws/mnt");
  wstest::write_file(outside / "secret.md", "x");
  // Mounting needs privileges that ordinary users lack, so the test is skipped, not failed,
  // without them.
  if (::mount(outside.path().c_str(), (dir / "ws/mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "bind mounts are not permitted here";
  // The result is taken first and the mount undone before the assertions, because a failing ASSERT
  // returns at once and would leave the mount behind.
  auto r = resolve_workspace_path(dir / "ws/mnt/secret.md", {dir / "ws"}, false, false);
  ::umount2((dir / "ws/mnt").c_str(), MNT_DETACH);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "[invalidPath]路径经过符号链接，已拒绝：" + (dir / "ws/mnt/secret.md"));
}

// The errno tells the two escapes apart: ELOOP for a link on the way and EXDEV for a path that
// climbs above the starting directory.
TEST(WorkspaceRoots, OpenBeneathStaysInside) {
  TempDir dir;
  TempDir outside;
  wstest::make_dirs(dir / "a");
  std::filesystem::create_directory_symlink(outside.path(), dir / "a/out");
  auto root = open_root_dir(dir.path());
  ASSERT_TRUE(root.ok());
  EXPECT_TRUE(open_beneath(root->get(), "a", O_RDONLY | O_DIRECTORY).ok());
  auto via_link = open_beneath(root->get(), "a/out", O_RDONLY | O_DIRECTORY);
  ASSERT_FALSE(via_link.ok());
  EXPECT_EQ(via_link.error(), ELOOP);
  auto up = open_beneath(root->get(), "../", O_RDONLY | O_DIRECTORY);
  ASSERT_FALSE(up.ok());
  EXPECT_EQ(up.error(), EXDEV);
}

}  // namespace
