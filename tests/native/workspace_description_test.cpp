/*
 * Checks the JSON description that stores a workspace's id, root folders and settings.
 * write_workspace_config turns absolute folder paths into paths relative to the description's own
 * folder, and read_workspace_config resolves them back, so a description can move together with
 * its roots. Most tests work on real files in a temporary folder and compare exact text, both of
 * the written form and of the errors. Smaller tables check the path conversion, the temporary
 * names and the comparison of settings without touching the disk.
 */
#include <gtest/gtest.h>

#include "workspace/description.h"
#include "workspace_test_util.h"

namespace {

using namespace workspace;
using wstest::TempDir;
using wstest::write_file;

TEST(WorkspaceDescription, WrittenFormGolden) {
  TempDir dir;
  WorkspaceModel model;
  std::string d = dir / ".ravlo-workspace.json";
  // The root is the folder that holds the description, so it is stored as a single dot. Absent
  // settings are still written, as null.
  ASSERT_TRUE(write_workspace_config(model, d, "w1", {{dir.path(), "notes"}}, std::nullopt).ok());
  EXPECT_EQ(wstest::read_file(d),
            "{\n  \"id\": \"w1\",\n  \"folders\": [\n    {\n      \"path\": \".\",\n      \"name\": \"notes\"\n"
            "    }\n  ],\n  \"settings\": null\n}");
  // Settings keep their key order, exact 64-bit integers and unescaped text.
  Json settings = Json::parse(R"({"z":1,"a":18446744073709551615,"名":"笔记"})");
  wstest::make_dirs(dir / "sub");
  // The second write replaces the first, as the default mode allows. The value of a is the largest
  // unsigned 64-bit integer, which neither a signed integer nor a double could hold exactly.
  ASSERT_TRUE(write_workspace_config(model, d, "w1", {{dir / "sub", std::nullopt}}, settings).ok());
  EXPECT_EQ(
      wstest::read_file(d),
      "{\n  \"id\": \"w1\",\n  \"folders\": [\n    {\n      \"path\": \"./sub\",\n      \"name\": null\n"
      "    }\n  ],\n  \"settings\": {\n    \"z\": 1,\n    \"a\": 18446744073709551615,\n    \"名\": \"笔记\"\n  }\n}");
  // No temporary file is left behind.
  size_t entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  // The two entries are the description and sub; a leftover temporary file would make three.
  EXPECT_EQ(entries, 2u);
}

TEST(WorkspaceDescription, StoredPathsAreRelativeToTheFile) {
  // The flavour is an argument, so Windows rules can be checked on any platform. From /w/x,
  // reaching /other takes two steps up, giving ../../other. D:/y has no relative form from drive C
  // and stays absolute. Windows names match without regard to case, but Sub keeps its spelling. A
  // result that already starts with a dot, such as .hidden, gets no ./ in front.
  struct Case {
    PathFlavour flavour;
    const char* folder;
    const char* base;
    const char* stored;
  } cases[] = {
      {PathFlavour::Windows, "C:/w", "C:/w", "."},
      {PathFlavour::Windows, "C:/w/sub", "C:/w", "./sub"},
      {PathFlavour::Windows, "C:/x", "C:/w", "../x"},
      {PathFlavour::Windows, "D:/y", "C:/w", "D:/y"},
      {PathFlavour::Windows, "c:\\W\\Sub", "C:/w", "./Sub"},
      {PathFlavour::Windows, "C:/w/.hidden", "C:/w", ".hidden"},
      {PathFlavour::Posix, "/w", "/w", "."},
      {PathFlavour::Posix, "/w/sub/dir", "/w", "./sub/dir"},
      {PathFlavour::Posix, "/other", "/w/x", "../../other"},
      {PathFlavour::Posix, "/W/sub", "/w", "../W/sub"},  // names compare exactly here
      {PathFlavour::Posix, "/w/.hidden", "/w", ".hidden"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(stored_folder_path(c.folder, c.base, c.flavour), c.stored) << c.folder << " against " << c.base;
}

TEST(WorkspaceDescription, ReadingResolvesPathsAgainstTheFilesFolder) {
  TempDir dir;
  wstest::make_dirs(dir / "ws/a/b");
  std::string d = dir / "ws/cfg.json";
  // A leading byte-order mark is skipped; "." is the file's folder.
  write_file(d,
             "\xEF\xBB\xBF"
             R"({"id":"w","folders":[{"path":"."},[ "../ws/a/./b", "B"]],"extra":1})");
  auto c = read_workspace_config(d);
  ASSERT_TRUE(c.ok()) << c.error().text();
  ASSERT_EQ(c->folders.size(), 2u);
  EXPECT_EQ(c->folders[0], (ConfigFolder{dir / "ws", std::nullopt}));
  // The second folder uses the array form of path and name. From ws, the path goes up one level,
  // back into ws, then to a/b, and the single dot in the middle drops out.
  EXPECT_EQ(c->folders[1], (ConfigFolder{dir / "ws/a/b", "B"}));
  EXPECT_FALSE(c->settings.has_value());
  // Comparing dumped text also fixes the order of the keys, and requires an absent name or absent
  // settings to appear as null.
  EXPECT_EQ(to_json(*c).dump(), Json({{"configPath", d},
                                      {"id", "w"},
                                      {"folders", Json::array({Json({{"path", dir / "ws"}, {"name", nullptr}}),
                                                               Json({{"path", dir / "ws/a/b"}, {"name", "B"}})})},
                                      {"settings", nullptr}})
                                    .dump());
}

TEST(WorkspaceDescription, AMovedDescriptionMovesItsRoots) {
  TempDir dir;
  WorkspaceModel model;
  wstest::make_dirs(dir / "old/notes/sub");
  std::string d = dir / "old/notes/.ravlo-workspace.json";
  ASSERT_TRUE(
      write_workspace_config(model, d, "w", {{dir / "old/notes", "n"}, {dir / "old/notes/sub", "s"}}, std::nullopt)
          .ok());
  // The rename moves the description and both roots together. They were stored relative to the
  // description, so reading must give paths under new, and old no longer exists.
  std::filesystem::rename(dir / "old", dir / "new");
  auto c = read_workspace_config(dir / "new/notes/.ravlo-workspace.json");
  ASSERT_TRUE(c.ok()) << c.error().text();
  EXPECT_EQ(c->folders[0].path, dir / "new/notes");
  EXPECT_EQ(c->folders[1].path, dir / "new/notes/sub");
}

TEST(WorkspaceDescription, RefusalTable) {
  TempDir dir;
  const std::string fmt = "[invalidConfig]工作区描述格式非法（调试期旧文件请删掉重建）：";
  // With prefix set, only the start of the message is compared, because the rest is the parser's
  // own wording.
  struct Case {
    const char* content;
    std::string expected;  // whole text, or a prefix ending in "："
    bool prefix;
  } cases[] = {
      {R"({"id":"","folders":[{"path":"."}]})", "[invalidConfig]工作区描述缺少 id（旧格式调试文件请直接删除）", false},
      {R"({"folders":[{"path":"."}]})", fmt + "missing field `id`", false},
      {R"({"id":"w","folders":[]})", "[invalidConfig]工作区至少要有一个根文件夹", false},
      {R"({"id":"w","id":"x","folders":[{"path":"."}]})", fmt + "duplicate field `id`", false},
      {R"({"id":"w","folders":[{"path":".","path":"a"}]})", fmt + "duplicate field `path`", false},
      {R"({"id":"w","folders":[{"path":5}]})", fmt + "invalid type: integer `5`, expected a string", false},
      {R"({"id":"w","folders":[{"path":"."}]} x)", fmt, true},
      {R"({"id":"w",)", fmt, true},
      {R"(["w",[{"path":"."}]])", fmt + "invalid length 2, expected struct WorkspaceConfigFile with 3 elements", false},
      {R"({"id":"w","folders":[{"path":".","name":" a"}]})", "[nameInvalid]名称不能为空或含首尾空格", false},
      {R"({"id":"w","folders":[{"path":".","name":"a."}]})", "[nameInvalid]名称不能以点或空格结尾", false},
      {R"({"id":"","folders":[{"path":".","name":"a/b"}]})", "[nameInvalid]名称不能含路径分隔符或为 . / ..：a/b",
       false},
  };
  // The last row has both an empty id and a bad folder name and expects the name error, so names
  // are checked before the id. The array form needs all three elements, so leaving out settings is
  // refused there, although the object form may omit it.
  for (const auto& c : cases) {
    std::string d = dir / "c.json";
    write_file(d, c.content);
    auto r = read_workspace_config(d);
    ASSERT_FALSE(r.ok()) << c.content;
    if (c.prefix) {
      EXPECT_EQ(r.error().text().rfind(c.expected, 0), 0u) << r.error().text();
    } else {
      EXPECT_EQ(r.error().text(), c.expected) << c.content;
    }
  }
  // Array form and unknown keys are accepted; settings null equals absent.
  write_file(dir / "c.json", R"(["w",[[".",null]],null])");
  auto arr = read_workspace_config(dir / "c.json");
  ASSERT_TRUE(arr.ok()) << arr.error().text();
  EXPECT_FALSE(arr->settings.has_value());

  // No file was written under this name, yet the error concerns the extension and not a failed
  // read: the extension is checked first, and its case matters.
  auto upper = read_workspace_config(dir / "c.JSON");
  ASSERT_FALSE(upper.ok());
  EXPECT_EQ(upper.error().text(), "[invalidConfig]工作区描述文件必须是 .json 文件");
  auto missing = read_workspace_config(dir / "none.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text().rfind("[operationFailed]读取工作区描述失败：", 0), 0u);
  // The byte 0xFF cannot occur in UTF-8. The refusal counts as a failed read, operationFailed, and
  // not as invalidConfig.
  write_file(dir / "bad.json", "{\"id\":\"\xff\"}");
  auto bad_utf8 = read_workspace_config(dir / "bad.json");
  ASSERT_FALSE(bad_utf8.ok());
  EXPECT_EQ(bad_utf8.error().code, "operationFailed");
}

TEST(WorkspaceDescription, AFifoIsNotReadAsADescription) {
  TempDir dir;
  std::string d = dir / "pipe.json";
  ASSERT_EQ(::mkfifo(d.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
  // blocking open would hang the test.
  auto r = read_workspace_config(d);  // must not block
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, "operationFailed");
}

TEST(WorkspaceDescription, FoldersThroughALinkAreRefused) {
  TempDir dir;
  wstest::make_dirs(dir / "real");
  // The link leads to an existing folder, so the refusal is due to the link itself and not to a
  // missing target.
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  write_file(dir / "c.json", R"({"id":"w","folders":[{"path":"./link"}]})");
  auto r = read_workspace_config(dir / "c.json");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "[invalidPath]路径经过符号链接，已拒绝：" + (dir / "link"));
}

TEST(WorkspaceDescription, MustBeNewNeverReplaces) {
  TempDir dir;
  WorkspaceModel model;
  std::string d = dir / "c.json";
  write_file(d, "theirs");
  auto r = write_workspace_config(model, d, "w", {{dir.path(), std::nullopt}}, std::nullopt, WriteMode::MustBeNew);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "[targetExists]目标已存在：" + d);
  // The refusal must also leave the existing content untouched.
  EXPECT_EQ(wstest::read_file(d), "theirs");
  // A link planted under the name is replaced as a link, never followed.
  std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "l.json");
  ASSERT_TRUE(write_workspace_config(model, dir / "l.json", "w", {{dir.path(), std::nullopt}}, std::nullopt).ok());
  // The link dangles, since elsewhere.txt was never created. Writing through the link would have
  // created it, so its absence shows that the link itself was replaced.
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.txt"));
}

TEST(WorkspaceDescription, TemporaryNames) {
  // The temporary name is a dot, the file name, then .tmp- and the two numbers. The second leading
  // dot belongs to the file name itself.
  EXPECT_EQ(description_temp_name(".ravlo-workspace.json", 42, 7), "..ravlo-workspace.json.tmp-42-7");
  EXPECT_TRUE(is_description_temp_name("..ravlo-workspace.json.tmp-42-7", ".ravlo-workspace.json"));
  EXPECT_FALSE(is_description_temp_name(".ravlo-workspace.json", ".ravlo-workspace.json"));
}

TEST(WorkspaceDescription, SettingsCompareByValue) {
  // Integers are compared exactly: 9007199254740993 is 2^53 + 1, which a double rounds to 2^53, so
  // comparing through double would wrongly match it with 9007199254740992. Likewise -1 must not
  // equal the largest unsigned value, which it would become if cast. The order of object keys does
  // not matter, but a missing key does.
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"1", "1.0", true},  // the page cannot tell them apart
      {"1", "1.5", false},
      {"18446744073709551615", "18446744073709551615", true},
      {"9007199254740993", "9007199254740992", false},  // no rounding through double
      {"9007199254740993", "9007199254740992.0", false},
      {"-1", "18446744073709551615", false},
      {R"({"a":1,"b":[true,null]})", R"({"b":[true,null],"a":1.0})", true},
      {R"({"a":1})", R"({"a":1,"b":2})", false},
      {R"("A")", R"("a")", false},
      {"null", "false", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(json_values_equal(Json::parse(c.a), Json::parse(c.b)), c.equal) << c.a << " vs " << c.b;
}

}  // namespace
