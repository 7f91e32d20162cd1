/*
 * Builds folder trees on disk and compares what scanning a root makes of them: the order of
 * entries, which ones are left out, and how cut-off or unreadable parts are reported. The first
 * tests use a local helper that makes a snapshot by hand and calls scan_workspace_root. The last
 * two send workspace_scan through the app, where the lease, the arguments and links on the way to
 * the root come into play.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "workspace/roots.h"
#include "workspace/scan.h"
#include "workspace_test_util.h"

namespace {

using namespace workspace;
using wstest::TempDir;
using wstest::write_file;

// Keeps the order of the nodes, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> names(const std::vector<TreeNode>& nodes) {
  std::vector<std::string> out;
  for (const auto& n : nodes) out.push_back(n.name);
  return out;
}

// Files written in quick succession have nearly equal times, so tests that sort by time set them
// explicitly, in whole seconds.
void set_mtime(const std::string& path, time_t t) {
  struct utimbuf times {
    t, t
  };
  ::utime(path.c_str(), &times);
}

// The description path in the snapshot names a file that the helper does not create; a scan does
// not need it. A failed scan is recorded and answered with an empty result, so the caller's checks
// still run.
ScanResult scan(const std::string& root, SortKey sort = SortKey::Name, ExtensionSet set = {"md", "png"}) {
  WorkspaceSnapshot snap{"w", 1, root + "/.ravlo-workspace.json", {root}};
  auto r = scan_workspace_root(snap, root, sort, set);
  EXPECT_TRUE(r.ok());
  return r.ok() ? r.value() : ScanResult{};
}

// Folders come before files in both orders. By name, letter case is ignored and runs of digits
// count as numbers, which puts img2 before img10. a01 and a1 are the same number, and the one with
// the leading zero goes first.
TEST(WorkspaceScan, OrderByNameAndByTime) {
  TempDir dir;
  for (const char* d : {"img10", "img2", "Img1"}) wstest::make_dirs(dir / d);
  for (const char* f : {"b.md", "a01.md", "a1.md", "A.md", "file10.md", "file2.md"}) write_file(dir / f, "x");
  auto byName = scan(dir.path());
  EXPECT_EQ(names(byName.root.children), (std::vector<std::string>{"Img1", "img2", "img10", "A.md", "a01.md", "a1.md",
                                                                   "b.md", "file2.md", "file10.md"}));
  EXPECT_EQ(byName.root.children[0].path, dir / "Img1");
  EXPECT_TRUE(byName.root.children[0].isDir);
  EXPECT_TRUE(byName.root.children[3].isMarkdown);

  // By time the newest entry comes first within folders and within files. b.md and file2.md share
  // 5000, so their names decide, as they do for the four files at 100.
  set_mtime(dir / "img10", 3000);
  set_mtime(dir / "img2", 1000);
  set_mtime(dir / "Img1", 2000);
  set_mtime(dir / "b.md", 5000);
  set_mtime(dir / "file2.md", 5000);
  for (const char* f : {"a01.md", "a1.md", "A.md", "file10.md"}) set_mtime(dir / f, 100);
  auto byTime = scan(dir.path(), SortKey::Modified);
  EXPECT_EQ(names(byTime.root.children), (std::vector<std::string>{"img10", "Img1", "img2", "b.md", "file2.md", "A.md",
                                                                   "a01.md", "a1.md", "file10.md"}));
  EXPECT_EQ(byTime.root.children[3].mtime, 5000u);
}

// Folder names on the skip list match without regard to case, as .Git and NODE_MODULES show, but
// they apply to folders only, so dist.md stays. An empty folder such as src is still listed. ".md"
// has nothing before the dot and does not count as a Markdown file.
TEST(WorkspaceScan, FilterLeavesOutLinksSkippedFoldersAndOtherKinds) {
  TempDir dir;
  TempDir outside;
  write_file(outside / "far.md", "x");
  for (const char* d : {".Git", "NODE_MODULES", "dist", "Target", "src", ".ravlo-move-1-2-3"})
    wstest::make_dirs(dir / d);
  write_file(dir / "dist.md", "x");
  write_file(dir / ".md", "x");
  write_file(dir / "notes.MD", "x");
  write_file(dir / "photo.PNG", "x");
  write_file(dir / "video.mp4", "x");
  std::filesystem::create_symlink(outside / "far.md", dir / "link.md");
  std::filesystem::create_directory_symlink(outside.path(), dir / "linkdir");
  // Links are left out without a trace, while a FIFO with a supported extension is reported as
  // unreadable.
  ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0600), 0);
  auto r = scan(dir.path());
  EXPECT_EQ(names(r.root.children), (std::vector<std::string>{"src", "dist.md", "notes.MD", "photo.PNG"}));
  EXPECT_FALSE(r.root.children[3].isMarkdown);
  EXPECT_EQ(r.unreadable, std::vector<std::string>{dir / "pipe.md"});
  EXPECT_FALSE(r.truncated);
  EXPECT_EQ(r.root.name, last_component(dir.path()));
}

TEST(WorkspaceScan, NamesThatAreNotUtf8AreNeverSent) {
  TempDir dir;
  // The byte 0xFF cannot occur in UTF-8, so the name has no faithful form in the answer. The
  // folder that holds the file is reported as unreadable in its place.
  write_file(dir / "bad\xff.md", "x");
  write_file(dir / "good.md", "x");
  auto r = scan(dir.path());
  EXPECT_EQ(names(r.root.children), std::vector<std::string>{"good.md"});
  EXPECT_EQ(r.unreadable, std::vector<std::string>{dir.path()});
}

// Exactly 2000 entries fit without being marked as truncated, so the root itself is not counted.
// With 2001 the same number is kept and the flag tells that something is missing.
TEST(WorkspaceScan, NodeLimit) {
  for (int files : {2000, 2001}) {
    TempDir dir;
    for (int i = 0; i < files; ++i) write_file(dir / ("f" + std::to_string(i) + ".md"), "");
    auto r = scan(dir.path());
    EXPECT_EQ(r.root.children.size(), 2000u);
    EXPECT_EQ(r.truncated, files > 2000) << files;
  }
}

// Folders are listed down to 24 levels below the root. What lies deeper sets the flag only if it
// would have been listed: d25 does, a .txt file in the same place does not.
TEST(WorkspaceScan, LevelLimit) {
  for (bool deeper : {false, true}) {
    TempDir dir;
    std::string p = dir.path();
    for (int i = 1; i <= 24; ++i) p += "/d" + std::to_string(i);
    wstest::make_dirs(p);
    if (deeper)
      wstest::make_dirs(p + "/d25");
    else
      write_file(p + "/x.txt", "");  // not a supported file: nothing is cut off
    auto r = scan(dir.path());
    // Each level holds a single folder, so following the first child counts the depth. The pointer
    // leads into r and must not outlive it.
    const TreeNode* n = &r.root;
    int levels = 0;
    while (!n->children.empty()) {
      n = &n->children[0];
      ++levels;
    }
    EXPECT_EQ(levels, 24);
    EXPECT_EQ(n->name, "d24");
    EXPECT_EQ(r.truncated, deeper);
  }
}

// An empty list and one of 129 entries are both refused. Extensions are given without the dot, and
// one of 17 letters is already too long.
TEST(WorkspaceScan, ExtensionListAndRootChecks) {
  EXPECT_EQ(parse_supported_extensions({}).error(), "支持格式清单为空或超过上限");
  EXPECT_EQ(parse_supported_extensions(std::vector<std::string>(129, "md")).error(), "支持格式清单为空或超过上限");
  EXPECT_EQ(parse_supported_extensions({"md", ".png"}).error(), "不支持的文件扩展名：.png");
  EXPECT_EQ(parse_supported_extensions({"abcdefghijklmnopq"}).error(), "不支持的文件扩展名：abcdefghijklmnopq");
  auto upper = parse_supported_extensions({"MD"});
  ASSERT_TRUE(upper.ok());
  // The list was given in upper case and the file name is in lower case, so case is ignored on
  // this path too.
  EXPECT_TRUE(has_supported_extension("a.md", *upper));
  EXPECT_FALSE(has_supported_extension(".md", *upper));

  TempDir dir;
  wstest::make_dirs(dir / "sub");
  WorkspaceSnapshot snap{"w", 1, dir / ".ravlo-workspace.json", {dir.path()}};
  // The folder to scan must be a root itself; one inside a root is refused, while a trailing slash
  // on the root makes no difference.
  auto sub = scan_workspace_root(snap, dir / "sub", SortKey::Name, {"md"});
  ASSERT_FALSE(sub.ok());
  EXPECT_EQ(sub.error().text(), "[outsideWorkspace]目录不属于当前工作区：" + (dir / "sub"));
  EXPECT_TRUE(scan_workspace_root(snap, dir.path() + "/", SortKey::Name, {"md"}).ok());
}

TEST(WorkspaceScan, CommandRefusesStaleLeasesAndBadArguments) {
  TempDir dir;
  wstest::WorkspaceApp app;
  Json lease = app.open_and_activate(dir.path());
  write_file(dir / "a.md", "x");
  Json args = {{"lease", lease}, {"root", dir.path()}, {"sort", "name"}, {"supportedExtensions", {"md"}}};
  Json tree = app.ok("workspace_scan", args);
  EXPECT_EQ(tree["roots"][0]["children"][0]["path"], dir / "a.md");
  // The time is taken from the answer, since it depends on when the file was written. The other
  // fields, and the order of the keys, are pinned by comparing the serialized text.
  EXPECT_EQ(tree["roots"][0]["children"][0].dump(), Json({{"path", dir / "a.md"},
                                                          {"name", "a.md"},
                                                          {"isDir", false},
                                                          {"size", 1},
                                                          {"mtime", tree["roots"][0]["children"][0]["mtime"]},
                                                          {"isMarkdown", true},
                                                          {"children", Json::array()}})
                                                        .dump());

  // Each variant starts from a copy of the good arguments, so only one thing is wrong with it.
  Json bad_ext = args;
  bad_ext["supportedExtensions"] = Json::array();
  // An unusable extension list is reported in its own words, without the "invalid args" frame that
  // the unknown sort name below gets.
  EXPECT_EQ(app.fail("workspace_scan", bad_ext), "支持格式清单为空或超过上限");
  Json bad_sort = args;
  bad_sort["sort"] = "size";
  EXPECT_EQ(app.fail("workspace_scan", bad_sort),
            "invalid args `sort` for command `workspace_scan`: unknown variant `size`, expected `name` or `modified`");
  Json stale = args;
  stale["lease"]["generation"] = 99;
  EXPECT_EQ(app.fail("workspace_scan", stale), "[staleWorkspace]工作区已切换，当前操作凭据已过期");
}

// A root is scanned only while it is the folder that was activated: when
// it or its parent is replaced by a link to another tree, the scan refuses
// as the search does instead of listing that tree.
TEST(WorkspaceScan, ARootWhoseFolderOrParentBecameALinkIsRefused) {
  namespace fs = std::filesystem;
  TempDir dir;
  // Both trees end in a folder named w, so after the swap below the unchanged root path would lead
  // to foreign.md.
  write_file(dir / "parent/w/own.md", "own");
  write_file(dir / "other/w/foreign.md", "foreign");
  wstest::WorkspaceApp app;
  Json lease = app.open_and_activate(dir / "parent/w");
  Json args = {{"lease", lease}, {"root", dir / "parent/w"}, {"sort", "name"}, {"supportedExtensions", {"md"}}};
  EXPECT_EQ(app.ok("workspace_scan", args)["roots"][0]["children"][0]["name"], "own.md");

  // First the parent is swapped. The lease is still current and w is a real folder, so the refusal
  // has to come from a check of the components above the root, and it names the parent.
  fs::rename(dir / "parent", dir / "parent-real");
  fs::create_directory_symlink(dir / "other", dir / "parent");
  EXPECT_EQ(app.fail("workspace_scan", args), "[invalidPath]路径经过符号链接，已拒绝：" + (dir / "parent"));

  // remove deletes the link, not the folder it points to. The real parent is put back so that in
  // the second half only the root itself is a link.
  fs::remove(dir / "parent");
  fs::rename(dir / "parent-real", dir / "parent");
  fs::rename(dir / "parent/w", dir / "parent/w-real");
  fs::create_directory_symlink(dir / "other/w", dir / "parent/w");
  EXPECT_EQ(app.fail("workspace_scan", args), "[invalidPath]路径经过符号链接，已拒绝：" + (dir / "parent/w"));
}

}  // namespace
