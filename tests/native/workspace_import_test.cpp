// Importing outside files into the workspace: the batch is checked whole
// before anything is copied; copy failures are reported per item.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "workspace_entry_util.h"

namespace {

using wstest::EntryApp;
using wstest::TempDir;
using wstest::tree_of;
using wstest::write_file;

// Sends batches of outside files and folders through the import command and checks both the answer
// and what arrived in the target folder. The fixture lays out an outside tree, creates the target
// inside the workspace and keeps the lease from opening it; `item` and `args` then build the
// requests around that lease. A rule broken by one item has to stop the batch before the first
// copy, while an error during copying is listed beside the items that succeeded.
Json item(const std::string& from, const std::string& name) { return {{"from", from}, {"name", name}}; }

class WorkspaceImport : public ::testing::Test {
 protected:
  // Runs anew for each test, so each starts with an empty target folder. The workspace folder has
  // to exist before it is opened.
  void SetUp() override {
    write_file(dir_ / "outside/note.md", "note");
    write_file(dir_ / "outside/pic.png", "png");
    write_file(dir_ / "outside/tool.exe", "MZ");
    write_file(dir_ / "outside/bundle/readme.md", "readme");
    write_file(dir_ / "outside/bundle/run.exe", "MZ");
    wstest::make_dirs(dir_ / "ws/in");
    lease_ = app_.open_workspace({dir_ / "ws"});
  }
  // Extensions are given without a dot, and the default list leaves out exe, so tool.exe is
  // refused when it is named as an item.
  Json args(Json items, std::vector<std::string> extensions = {"md", "png"}) {
    return {
        {"lease", lease_}, {"items", std::move(items)}, {"toDir", dir_ / "ws/in"}, {"supportedExtensions", extensions}};
  }
  // Nothing arrived in the target folder.
  bool target_empty() { return tree_of(dir_ / "ws/in").empty(); }

  // Declared before the application so that it is destroyed after it: the folders outlast whatever
  // the application still holds on them.
  TempDir dir_;
  EntryApp app_;
  Json lease_;
};

TEST_F(WorkspaceImport, ABatchArrivesWholeFoldersIncluded) {
  Json result = app_.ok("workspace_import_files", args({item(dir_ / "outside/note.md", "note.md"),
                                                        {dir_ / "outside/bundle", "bundle"},  // the array form
                                                        item(dir_ / "outside/pic.png", "图.png")}));
  // Paths come back in request order, and a folder is listed once, not file by file.
  EXPECT_EQ(result, Json({{"written", {dir_ / "ws/in/note.md", dir_ / "ws/in/bundle", dir_ / "ws/in/图.png"}},
                          {"failed", Json::array()}}));
  // A folder comes whole: its files are not filtered by kind.
  EXPECT_EQ(tree_of(dir_ / "ws/in/bundle"), tree_of(dir_ / "outside/bundle"));
  // Importing copies; the source stays. An empty batch is a success with two empty lists.
  EXPECT_EQ(wstest::read_file(dir_ / "outside/note.md"), "note");
  EXPECT_EQ(app_.ok("workspace_import_files", args(Json::array())),
            Json({{"written", Json::array()}, {"failed", Json::array()}}));
}

TEST_F(WorkspaceImport, OneBadItemRefusesTheWholeBatch) {
  ::symlink((dir_ / "outside/note.md").c_str(), (dir_ / "outside/link.md").c_str());
  ::symlink((dir_ / "outside/bundle").c_str(), (dir_ / "outside/linked").c_str());
  ::mkfifo((dir_ / "outside/pipe.md").c_str(), 0600);
  write_file(dir_ / "ws/in/here.md", "here");
  write_file(dir_ / "ws/in/taken.md", "taken");
  const Json good = item(dir_ / "outside/note.md", "note.md");
  // Each bad item follows the good one, so copying item by item would already have written note.md
  // before the error. The pipe has an accepted extension but is not a regular file. For a file
  // reached through a linked folder, the error names the link and not the file. here.md is refused
  // under a free name because it already lies in the target.
  struct Case {
    Json bad;
    std::string error;
  } cases[] = {
      {item(dir_ / "outside/pic.png", "a."), "[nameInvalid]名称不能以点或空格结尾"},
      {item(dir_ / "outside/tool.exe", "tool.exe"),
       "[unsupportedFile]不支持导入的文件：" + (dir_ / "outside/tool.exe")},
      {item(dir_ / "outside/pipe.md", "pipe.md"), "[unsupportedFile]不支持导入的文件：" + (dir_ / "outside/pipe.md")},
      {item(dir_ / "outside/pic.png", "note.md"), "[invalidPath]同一批里目标名重复：note.md"},
      {item(dir_ / "outside/pic.png", "taken.md"),
       "[targetExists]目标已存在（含符号链接）：" + (dir_ / "ws/in/taken.md")},
      {item(dir_ / "outside/link.md", "l.md"), "[invalidPath]路径经过符号链接，已拒绝：" + (dir_ / "outside/link.md")},
      {item(dir_ / "outside/linked/readme.md", "r.md"),
       "[invalidPath]路径经过符号链接，已拒绝：" + (dir_ / "outside/linked")},
      {item(dir_ / "outside/missing.md", "m.md"), "[invalidPath]读取项信息失败：No such file or directory"},
      {item(dir_ / "ws/in/here.md", "h.md"), "[invalidPath]源已在目标目录内：" + (dir_ / "ws/in/here.md")},
      {item(dir_ / "ws", "ws"), "[invalidPath]目标不能位于源目录内：" + (dir_ / "ws/in")},
      {item("relative.md", "r.md"), "[invalidPath]拒绝授权非绝对路径: relative.md"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app_.fail("workspace_import_files", args({good, c.bad})), c.error) << c.bad.dump();
    EXPECT_EQ(tree_of(dir_ / "ws/in").size(), 2u) << c.bad.dump();  // here.md and taken.md only
  }

  Json many = Json::array();
  // One source under 201 different names, so that the count is the only rule broken.
  for (int i = 0; i < 201; ++i) many.push_back(item(dir_ / "outside/note.md", "n" + std::to_string(i) + ".md"));
  EXPECT_EQ(app_.fail("workspace_import_files", args(many)), "[importLimit]一次最多导入 200 项");
  // Leaves 200, which shows that the limit itself is still allowed.
  many.erase(many.end() - 1);
  EXPECT_EQ(app_.ok("workspace_import_files", args(many))["written"].size(), 200u);

  // The extension list is checked first and answered as a plain message.
  EXPECT_EQ(app_.fail("workspace_import_files", args({good}, {})), "支持格式清单为空或超过上限");
  EXPECT_EQ(app_.fail("workspace_import_files", args({good}, {"md", ".png"})), "不支持的文件扩展名：.png");
}

TEST_F(WorkspaceImport, AFailingCopyFailsOnlyItsOwnItem) {
  // The second file's creation fails; the first and third still arrive.
  int creates = 0;
  // The hook sees every step, but `&&` makes the counter advance only on "create", so EIO goes to
  // the second creation alone.
  workspace::set_step_hook([&](std::string_view step) { return step == "create" && ++creates == 2 ? EIO : 0; });
  Json result = app_.ok("workspace_import_files",
                        args({item(dir_ / "outside/note.md", "1.md"), item(dir_ / "outside/pic.png", "2.png"),
                              item(dir_ / "outside/bundle/readme.md", "3.md")}));
  // The hook refers to the local counter, so it must be gone before the function ends, and before
  // the ASSERT below, which can return early.
  workspace::set_step_hook(nullptr);
  EXPECT_EQ(result["written"], Json({dir_ / "ws/in/1.md", dir_ / "ws/in/3.md"}));
  ASSERT_EQ(result["failed"].size(), 1u);
  EXPECT_EQ(result["failed"][0]["from"], dir_ / "outside/pic.png");
  EXPECT_EQ(result["failed"][0]["name"], "2.png");
  EXPECT_EQ(result["failed"][0]["message"],
            "[operationFailed]创建文件失败：" + (dir_ / "ws/in/2.png") + "：Input/output error");
  // Nothing of 2.png is left behind, not even an empty or partial file.
  EXPECT_EQ(tree_of(dir_ / "ws/in").size(), 2u);
}

}  // namespace
