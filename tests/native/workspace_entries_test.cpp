// Entry names, and creating, renaming and deleting entries through the real
// dispatcher on real folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/trash.h"
#include "workspace/names.h"
#include "workspace_entry_util.h"

namespace {

using wstest::EntryApp;
using wstest::read_file;
using wstest::TempDir;
using wstest::write_file;
using wstest::fs::exists;

// Judges names through the validator directly, and runs the create, rename and delete commands
// through an `EntryApp` on a temporary folder, comparing exact error texts with what is left on
// disk. Each command test opens a workspace first and hands the resulting lease to its entry
// commands. A rename also answers a receipt whose id is then spent on either compensating or
// settling the move. The delete test has to give the fake desktop a trash folder before its first
// delete, and reads the trashed files back from there. `repeat` builds names of a known number of
// characters for the length limits.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(WorkspaceEntryNames, EachRuleRefusesInItsTurn) {
  // The three texts that end in a colon are completed in the table with the name as it was given;
  // the others are compared as they stand.
  const std::string spaces = "[nameInvalid]名称不能为空或含首尾空格";
  const std::string reserved = "[nameInvalid]名称含系统保留字或非法字符：";
  const std::string separators = "[nameInvalid]名称不能含路径分隔符或为 . / ..：";
  const std::string control = "[nameInvalid]名称不能含控制字符";
  const std::string trailing = "[nameInvalid]名称不能以点或空格结尾";
  const std::string too_long = "[nameInvalid]名称不能超过 128 个字符";
  // Several rows break more than one rule and so fix which one answers: ".." ends in a dot, yet
  // gets the separator error and not the trailing one. Reserved words match in either case and
  // with an extension, but only as the whole stem, so "con.txt" is refused while "conx.md" and
  // "COM10.md" pass. The DEL row is split into two literals because "\x7fb" would be read as one
  // longer hex escape.
  struct Case {
    std::string name;
    std::string error;  // empty: accepted
  } cases[] = {
      {"notes.md", ""},
      {"", spaces},
      {" a", spaces},
      {"a ", spaces},
      {"\u3000a", spaces},
      {"a.", trailing},
      {"a. .", trailing},
      {"CON", reserved + "CON"},
      {"con.txt", reserved + "con.txt"},
      {"LPT9.md", reserved + "LPT9.md"},
      {"Nul", reserved + "Nul"},
      {"a:b", reserved + "a:b"},
      {"COM10.md", ""},
      {"conx.md", ""},
      {"..", separators + ".."},
      {".", separators + "."},
      {"a/b", separators + "a/b"},
      {"a\\b", separators + "a\\b"},
      {"a\tb", control},
      {"a\x7f"
       "b",
       control},
      {"a\u0085b", control},
      {"a\u00a0b", ""},
      {"a?b", ""},
      // Characters, not bytes: 128 CJK characters are 384 bytes of UTF-8.
      {repeat("a", 128), ""},
      {repeat("a", 129), too_long},
      {repeat("字", 128), ""},
      {repeat("字", 129), too_long},
      {repeat("😀", 128), ""},
  };
  for (const auto& c : cases) {
    auto r = workspace::validate_entry_name(c.name);
    if (c.error.empty()) {
      // The streamed text is evaluated only when the check fails, so `error()` is not asked of an
      // accepted name.
      EXPECT_TRUE(r.ok()) << c.name << ": " << r.error().text();
    } else {
      // Must be an ASSERT: reading `error()` below makes sense only for a refused name.
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error().text(), c.error) << c.name;
    }
  }
}

TEST(WorkspaceEntries, CreateMakesNewFilesAndFoldersOnly) {
  TempDir dir;
  wstest::make_dirs(dir / "ws");
  EntryApp app;
  Json lease = app.open_workspace({dir / "ws"});
  // The answer is the full path of the new entry, parent and name joined.
  Json file =
      app.ok("workspace_create_entry", {{"lease", lease}, {"parent", dir / "ws"}, {"name", "a.md"}, {"isDir", false}});
  EXPECT_EQ(file, dir / "ws/a.md");
  EXPECT_EQ(read_file(dir / "ws/a.md"), "");
  Json folder =
      app.ok("workspace_create_entry", {{"lease", lease}, {"parent", dir / "ws"}, {"name", "sub"}, {"isDir", true}});
  EXPECT_EQ(folder, dir / "ws/sub");
  EXPECT_TRUE(wstest::fs::is_directory(dir / "ws/sub"));

  ::symlink((dir / "nowhere").c_str(), (dir / "ws/ghost.md").c_str());
  // ghost.md is a link to a path that does not exist. A check that followed links would find
  // nothing there and call the name free, so this row shows that the link itself counts as taken.
  // The "sub" row asks for a file where a folder already stands.
  for (const char* taken : {"a.md", "sub", "ghost.md"})
    EXPECT_EQ(app.fail("workspace_create_entry",
                       {{"lease", lease}, {"parent", dir / "ws"}, {"name", taken}, {"isDir", false}}),
              "[targetExists]目标已存在（含符号链接）：" + (dir / "ws/") + taken);
  EXPECT_EQ(app.fail("workspace_create_entry",
                     {{"lease", lease}, {"parent", dir / "ws/a.md"}, {"name", "x"}, {"isDir", true}}),
            "[invalidPath]父路径不是目录：" + (dir / "ws/a.md"));
  // The parent here is the folder that contains the workspace root, so it exists but lies one
  // level outside.
  EXPECT_EQ(
      app.fail("workspace_create_entry", {{"lease", lease}, {"parent", dir.path()}, {"name", "x"}, {"isDir", true}}),
      "[outsideWorkspace]路径不在当前工作区内：" + dir.path());

  // Names are judged before the lease: a bad name wins over a stale lease.
  Json stale = lease;
  // Only the generation differs from the valid lease, so that number alone must be enough to
  // refuse it.
  stale["generation"] = lease["generation"].get<uint64_t>() + 1;
  EXPECT_EQ(
      app.fail("workspace_create_entry", {{"lease", stale}, {"parent", dir / "ws"}, {"name", "a."}, {"isDir", false}}),
      "[nameInvalid]名称不能以点或空格结尾");
  // The same stale lease with an acceptable name gets past the name check and fails on the lease.
  EXPECT_EQ(
      app.fail("workspace_create_entry", {{"lease", stale}, {"parent", dir / "ws"}, {"name", "b"}, {"isDir", false}}),
      "[staleWorkspace]工作区已切换，当前操作凭据已过期");

  // A name within the rules can still be too long for the file system,
  // which counts bytes: it fails there and leaves nothing.
  const std::string wide = repeat("字", 128);
  std::string failed =
      app.fail("workspace_create_entry", {{"lease", lease}, {"parent", dir / "ws"}, {"name", wide}, {"isDir", false}});
  // `rfind` with position 0 is a prefix test; the rest of the message is left open.
  EXPECT_EQ(failed.rfind("[operationFailed]新建文件失败：", 0), 0u) << failed;
  // The count also covers the refused calls above: a "b" created under the stale lease would make
  // it five.
  EXPECT_EQ(wstest::tree_of(dir / "ws").size(), 4u);  // a.md, sub/, ghost.md and the description
}

TEST(WorkspaceEntries, ARenameAnswersAReceiptThatCanBeSettledOrUndone) {
  TempDir dir;
  write_file(dir / "ws/notes.md", "mine");
  write_file(dir / "ws/other.md", "theirs");
  ::symlink((dir / "nowhere").c_str(), (dir / "ws/ghost.md").c_str());
  EntryApp app;
  Json lease = app.open_workspace({dir / "ws"});

  // Source and target differ only in case, so the target check must not mistake the entry being
  // renamed for another one in its way.
  Json receipt =
      app.ok("workspace_rename_entry", {{"lease", lease}, {"path", dir / "ws/notes.md"}, {"newName", "Notes.md"}});
  EXPECT_EQ(receipt["path"], dir / "ws/Notes.md");
  EXPECT_EQ(receipt["sourceStatus"], "removed");
  const std::string id = receipt["compensationId"];
  // The id carries the process id; the commands run inside the test process, so `getpid` here
  // gives the same number.
  EXPECT_EQ(id.rfind("move-" + std::to_string(::getpid()) + "-", 0), 0u) << id;
  EXPECT_EQ(read_file(dir / "ws/Notes.md"), "mine");
  // Holds only on a case-sensitive file system, where the two spellings are different entries.
  EXPECT_FALSE(exists(dir / "ws/notes.md"));

  EXPECT_EQ(app.ok("workspace_compensate_move", {{"compensationId", id}}), true);
  EXPECT_EQ(read_file(dir / "ws/notes.md"), "mine");
  EXPECT_FALSE(exists(dir / "ws/Notes.md"));
  // Undoing used up the id, so a second try finds no receipt and moves nothing.
  EXPECT_EQ(app.fail("workspace_compensate_move", {{"compensationId", id}}),
            "[moveRecoveryFailed]移动补偿凭据不存在或已经使用");

  for (const char* taken : {"other.md", "ghost.md"})
    EXPECT_EQ(app.fail("workspace_rename_entry", {{"lease", lease}, {"path", dir / "ws/notes.md"}, {"newName", taken}}),
              "[targetExists]目标已存在（含符号链接）：" + (dir / "ws/") + taken);
  EXPECT_EQ(app.fail("workspace_rename_entry", {{"lease", lease}, {"path", dir / "ws"}, {"newName", "x"}}),
            "[outsideWorkspace]不能对工作区根本身做此操作：" + (dir / "ws"));

  // The undo put notes.md back, so the same source can be renamed again; the new receipt still
  // gets an id of its own.
  Json second =
      app.ok("workspace_rename_entry", {{"lease", lease}, {"path", dir / "ws/notes.md"}, {"newName", "n2.md"}});
  EXPECT_NE(second["compensationId"], receipt["compensationId"]);
  // Settling keeps the rename and ends the receipt. It answers null where compensating answers
  // true, and a repeated settle fails with the same text as a repeated undo.
  EXPECT_EQ(app.ok("workspace_settle_move", {{"compensationId", second["compensationId"]}}), nullptr);
  EXPECT_EQ(app.fail("workspace_settle_move", {{"compensationId", second["compensationId"]}}),
            "[moveRecoveryFailed]移动补偿凭据不存在或已经使用");
  EXPECT_EQ(read_file(dir / "ws/n2.md"), "mine");
}

TEST(WorkspaceEntries, DeleteMovesToTheTrashAndRemovesALinkItself) {
  TempDir dir;
  write_file(dir / "ws/a.md", "first");
  write_file(dir / "ws/sub/deep 中.md", "deep");
  write_file(dir / "outside/keep.md", "keep");
  ::symlink((dir / "outside").c_str(), (dir / "ws/link").c_str());
  EntryApp app;
  app.desktop().trash_home = dir / "home/Trash";
  Json lease = app.open_workspace({dir / "ws"});

  EXPECT_EQ(app.ok("workspace_delete_entry", {{"lease", lease}, {"path", dir / "ws/a.md"}}), nullptr);
  EXPECT_FALSE(exists(dir / "ws/a.md"));
  EXPECT_EQ(read_file(dir / "home/Trash/files/a.md"), "first");
  std::string info = read_file(dir / "home/Trash/info/a.md.trashinfo");
  // Only the start is compared because the deletion date varies. The path is expected unescaped,
  // which relies on the temporary folder's name holding no characters that need escaping.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + (dir / "ws/a.md") + "\nDeletionDate=", 0), 0u) << info;

  // A second entry of the same name gets a name of its own in the trash.
  write_file(dir / "ws/a.md", "second");
  EXPECT_EQ(app.ok("workspace_delete_entry", {{"lease", lease}, {"path", dir / "ws/a.md"}}), nullptr);
  // The number goes after the whole name, extension included, and the first a.md keeps its place.
  EXPECT_EQ(read_file(dir / "home/Trash/files/a.md.2"), "second");

  // A folder moves as one entry with its contents, described by a single info file.
  EXPECT_EQ(app.ok("workspace_delete_entry", {{"lease", lease}, {"path", dir / "ws/sub"}}), nullptr);
  EXPECT_EQ(read_file(dir / "home/Trash/files/sub/deep 中.md"), "deep");
  EXPECT_NE(read_file(dir / "home/Trash/info/sub.trashinfo").find("Path=" + (dir / "ws/sub") + "\n"),
            std::string::npos);
  // Checked directly, since the file inside `sub` gets no info file of its own. The space becomes
  // %20 and 中 its three UTF-8 bytes, while slashes stay.
  EXPECT_EQ(host::trash_info_escape("/w/deep 中.md"), "/w/deep%20%E4%B8%AD.md");

  // The link goes itself; the folder it points to is not touched.
  EXPECT_EQ(app.ok("workspace_delete_entry", {{"lease", lease}, {"path", dir / "ws/link"}}), nullptr);
  // `symlink_status` looks at the link itself and does not follow it to the folder.
  EXPECT_FALSE(exists(wstest::fs::symlink_status(dir / "ws/link")));
  EXPECT_EQ(read_file(dir / "outside/keep.md"), "keep");
  // The link is removed outright and not moved. Had it been moved, `exists` would follow it to the
  // outside folder, which is still there, and report it.
  EXPECT_FALSE(exists(dir / "home/Trash/files/link"));

  EXPECT_EQ(app.fail("workspace_delete_entry", {{"lease", lease}, {"path", dir / "ws"}}),
            "[outsideWorkspace]不能对工作区根本身做此操作：" + (dir / "ws"));
  // No trash to be had: the entry stays and the failure says so.
  app.desktop().trash_home.clear();
  write_file(dir / "ws/b.md", "b");
  // The number comes from the constant, so the expected text follows the platform's value of
  // ENOTSUP.
  EXPECT_EQ(app.fail("workspace_delete_entry", {{"lease", lease}, {"path", dir / "ws/b.md"}}),
            "[operationFailed]移到回收站失败（错误码 " + std::to_string(ENOTSUP) + "）：" + (dir / "ws/b.md"));
  EXPECT_EQ(read_file(dir / "ws/b.md"), "b");
}

}  // namespace
