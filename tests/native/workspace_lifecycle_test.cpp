/*
 * Drives the workspace commands by name through a test app and compares their JSON answers, exact
 * error texts, events and the files left on disk. Opening a folder only prepares a config;
 * activating it installs the workspace and answers with a lease, made of the config id and a
 * generation, which later commands must hand back. Adding or removing a folder and saving under
 * another name answer with the lease to use next, so the tests carry the newest one forward.
 * Refused calls are followed by checks that the workspace and its description stayed as they were.
 */
#include <gtest/gtest.h>

#include "workspace_test_util.h"

namespace {

using wstest::TempDir;
using wstest::WorkspaceApp;
using wstest::write_file;

// Later tests spell this name out inside longer paths such as main/.ravlo-workspace.json, so a
// rename has to reach those literals too.
const char* kDesc = ".ravlo-workspace.json";

// Opening is the first of two steps: the description is on disk afterwards, yet workspace_current
// is still null and no state-changed event has gone out.
TEST(WorkspaceLifecycle, OpeningAFolderPreparesADescriptionAndInstallsNothing) {
  TempDir dir;
  WorkspaceApp app;
  Json c = app.ok("workspace_open_folder", {{"folder", dir.path()}});
  EXPECT_EQ(c["configPath"], dir / kDesc);
  EXPECT_EQ(c["id"].get<std::string>().size(), 32u);
  EXPECT_EQ(c["folders"].dump(),
            Json::array({{{"path", dir.path()}, {"name", wstest::fs::path(dir.path()).filename()}}}).dump());
  EXPECT_TRUE(c["settings"].is_null());
  Json file = Json::parse(wstest::read_file(dir / kDesc));
  // The description holds the folder relative to its own directory, "." for the one it lies in,
  // whereas the answer above gives the absolute path.
  EXPECT_EQ(file["folders"][0]["path"], ".");
  EXPECT_TRUE(app.ok("workspace_current").is_null());
  EXPECT_EQ(app.count_events("state-changed"), 0u);
  // Opening the same folder again answers with the same id, so a config prepared earlier still
  // names the same workspace.
  Json again = app.ok("workspace_open_folder", {{"folder", dir.path()}});
  EXPECT_EQ(again["id"], c["id"]);

  TempDir other;
  // This description lists two folders, so opening the directory as a one-folder workspace would
  // contradict it. The refusal is about the differing set; that ./sub does not exist plays no
  // part.
  write_file(other / kDesc, R"({"id":"x","folders":[{"path":"."},{"path":"./sub"}]})");
  EXPECT_EQ(app.fail("workspace_open_folder", {{"folder", other.path()}}),
            "[invalidConfig]该文件夹已有工作区配置，但它描述的是另一组文件夹。请用「打开工作区」打开它。");
}

// Activation needs two things to hold: expectedGeneration equals the current one, 0 while nothing
// has been opened, and preparedConfig equals what the description says now. The steps build on
// each other: the first activation gives generation 1, the refused calls leave it there, and the
// last accepted one gives 2.
TEST(WorkspaceLifecycle, ActivationChecksGenerationAndContent) {
  TempDir dir;
  WorkspaceApp app;
  Json c = app.ok("workspace_open_folder", {{"folder", dir.path()}});
  Json args = {{"path", c["configPath"]}, {"expectedGeneration", 0}, {"preparedConfig", c}};
  Json lease = app.ok("workspace_activate_config", args);
  EXPECT_EQ(lease["generation"], 1);
  EXPECT_EQ(lease["configId"], c["id"]);
  EXPECT_EQ(app.count_events("state-changed"), 1u);
  EXPECT_EQ(app.app().emitted().back().payload.dump(), R"({"kind":"workspace-config"})");

  // Still 0, though a workspace is open now.
  EXPECT_EQ(app.fail("workspace_activate_config", args), "[staleWorkspace]工作区状态已变化，请重新打开或刷新");
  // With the generation right again, the next refusal comes from the content check.
  args["expectedGeneration"] = 1;
  Json renamed = args;
  renamed["preparedConfig"]["folders"][0]["name"] = "Other";
  EXPECT_EQ(app.fail("workspace_activate_config", renamed), "[configChanged]工作区配置在打开前已变化，请重新打开");
  // A number the page sends back as 1 matches the file's 1.0.
  Json file = Json::parse(wstest::read_file(dir / kDesc));
  // The name is inserted through dump(), which quotes and escapes it, so the folder entry stays
  // equal to the one in c and only the settings are new.
  write_file(dir / kDesc, R"({"id":")" + c["id"].get<std::string>() + R"(","folders":[{"path":".","name":)" +
                              file["folders"][0]["name"].dump() + R"(}],"settings":{"zoom":1.0}})");
  Json with_settings = args;
  // The two numbers print differently, so comparing serialized text would refuse this activation;
  // they have to match by value.
  with_settings["preparedConfig"]["settings"] = {{"zoom", 1}};
  Json second = app.ok("workspace_activate_config", with_settings);
  EXPECT_EQ(second["generation"], 2);
  // A record may also arrive as an array read by position. The single element is an acceptable
  // string, so decoding gets as far as the second, missing one and reports the length.
  EXPECT_EQ(app.fail("workspace_activate_config", {{"path", c["configPath"]},
                                                   {"expectedGeneration", 2},
                                                   {"preparedConfig", Json::array({c["configPath"]})}}),
            "invalid args `preparedConfig` for command `workspace_activate_config`: invalid length 1, expected struct "
            "ResolvedWorkspaceConfig with 4 elements");
}

// A workspace holds at most eight roots: main and r0 to r6 fill it, and r7 would be the ninth. The
// folders exist beforehand, so the last refusal cannot come from a missing path.
TEST(WorkspaceLifecycle, AddingFolders) {
  TempDir dir;
  WorkspaceApp app;
  wstest::make_dirs(dir / "main");
  wstest::make_dirs(dir / "main/inner");
  for (int i = 0; i < 8; ++i) wstest::make_dirs(dir / ("r" + std::to_string(i)));
  Json lease = app.open_and_activate(dir / "main");
  EXPECT_EQ(app.fail("workspace_add_folder", {{"lease", lease}, {"folder", dir / "main/"}}),
            "[rootDuplicate]该文件夹已在工作区中");
  // The new folder is the outer one here, yet the message names the inner path first, whichever of
  // the two was a root already.
  EXPECT_EQ(app.fail("workspace_add_folder", {{"lease", lease}, {"folder", dir.path()}}),
            "[rootNested]根文件夹不能互相嵌套：" + (dir / "main") + " 位于 " + dir.path() + " 内");
  for (int i = 0; i < 7; ++i) {
    Json r = app.ok("workspace_add_folder", {{"lease", lease}, {"folder", dir / ("r" + std::to_string(i))}});
    EXPECT_GT(r["lease"]["generation"].get<uint64_t>(), lease["generation"].get<uint64_t>());
    // The newer lease has to replace the old one, because the generation has moved on and the next
    // call would otherwise be refused as stale.
    lease = r["lease"];
  }
  EXPECT_EQ(app.fail("workspace_add_folder", {{"lease", lease}, {"folder", dir / "r7"}}),
            "[rootLimit]工作区最多支持 8 个根文件夹");
  Json file = Json::parse(wstest::read_file(dir / "main/.ravlo-workspace.json"));
  // r0 lies beside main, where the description is, so its stored path climbs out of main first.
  // Index 0 is main itself.
  EXPECT_EQ(file["folders"][1]["path"], "../r0");
  EXPECT_EQ(file["folders"][1]["name"], "r0");
}

// The description lies in the first root, the anchor, so removing that root has to move the
// description to the next one. A file already at the new place blocks the move, and the last root
// cannot be removed at all.
TEST(WorkspaceLifecycle, RemovingTheAnchorMovesTheDescription) {
  TempDir dir;
  WorkspaceApp app;
  wstest::make_dirs(dir / "a");
  wstest::make_dirs(dir / "b");
  Json lease = app.open_and_activate(dir / "a");
  lease = app.ok("workspace_add_folder", {{"lease", lease}, {"folder", dir / "b"}})["lease"];

  // The content is not even JSON, which shows that the mere existence of the file is enough to
  // refuse.
  write_file(dir / "b/.ravlo-workspace.json", "someone else's");
  EXPECT_EQ(app.fail("workspace_remove_folder", {{"lease", lease}, {"path", dir / "a"}}),
            "[targetExists]新锚点位置已有工作区配置，拒绝覆盖：" + (dir / "b/.ravlo-workspace.json"));
  // The refused move left the old description in place, and the same lease goes on working in the
  // calls below.
  EXPECT_TRUE(wstest::fs::exists(dir / "a/.ravlo-workspace.json"));
  std::filesystem::remove(dir / "b/.ravlo-workspace.json");

  // c was never created, yet the answer is about membership: the path is looked up among the
  // roots.
  EXPECT_EQ(app.fail("workspace_remove_folder", {{"lease", lease}, {"path", dir / "c"}}),
            "[outsideWorkspace]该文件夹不在当前工作区中");
  Json r = app.ok("workspace_remove_folder", {{"lease", lease}, {"path", dir / "a"}});
  EXPECT_EQ(r["config"]["configPath"], dir / "b/.ravlo-workspace.json");
  EXPECT_FALSE(wstest::fs::exists(dir / "a/.ravlo-workspace.json"));
  Json file = Json::parse(wstest::read_file(dir / "b/.ravlo-workspace.json"));
  EXPECT_EQ(file["folders"].size(), 1u);
  // Relative to a this root was ../b; the entry is rewritten because the description now lies in
  // b.
  EXPECT_EQ(file["folders"][0]["path"], ".");
  EXPECT_EQ(app.fail("workspace_remove_folder", {{"lease", r["lease"]}, {"path", dir / "b"}}),
            "[lastRoot]不能移除最后一个根，请关闭工作区");
  Json current = app.ok("workspace_current");
  EXPECT_EQ(current["lease"], r["lease"]);
}

// Saving under another name writes a new description, makes it the current one and leaves the
// previous file behind.
TEST(WorkspaceLifecycle, SaveAs) {
  TempDir dir;
  WorkspaceApp app;
  wstest::make_dirs(dir / "notes");
  Json lease = app.open_and_activate(dir / "notes");
  std::string in_use = dir / "notes/.ravlo-workspace.json";
  // With overwrite off an existing target is normally refused; the description already in use is
  // the exception.
  lease = app.ok("workspace_save_as", {{"lease", lease}, {"path", in_use}, {"overwrite", false}})["lease"];
  write_file(dir / "taken.json", "keep me");
  EXPECT_EQ(app.fail("workspace_save_as", {{"lease", lease}, {"path", dir / "taken.json"}, {"overwrite", false}}),
            "[targetExists]目标已存在：" + (dir / "taken.json"));
  EXPECT_EQ(wstest::read_file(dir / "taken.json"), "keep me");
  // The extension is compared with its letter case, so .JSON does not count as .json.
  EXPECT_EQ(app.fail("workspace_save_as", {{"lease", lease}, {"path", dir / "x.JSON"}, {"overwrite", false}}),
            "[invalidConfig]工作区描述文件必须是 .json 文件");
  Json saved = app.ok("workspace_save_as", {{"lease", lease}, {"path", dir / "ws.json"}, {"overwrite", false}});
  EXPECT_EQ(saved["config"]["configPath"], dir / "ws.json");
  // The new description lies one level above the root, so the stored path changes from "." to
  // ./notes.
  EXPECT_EQ(Json::parse(wstest::read_file(dir / "ws.json"))["folders"][0]["path"], "./notes");
  EXPECT_TRUE(wstest::fs::exists(in_use));
  EXPECT_EQ(app.ok("workspace_current")["config"]["configPath"], dir / "ws.json");

  // A root that is gone fails the save before anything is written.
  std::filesystem::remove_all(dir / "notes");
  // Finding the text at position 0 checks a prefix; the rest of the message is left open.
  EXPECT_EQ(
      app.fail("workspace_save_as", {{"lease", saved["lease"]}, {"path", dir / "later.json"}, {"overwrite", true}})
          .rfind("[invalidPath]路径不存在或不可访问：", 0),
      0u);
  EXPECT_FALSE(wstest::fs::exists(dir / "later.json"));
}

// Closing needs a current lease but no readable description. With the file deleted
// workspace_current fails while workspace_close still works, so a workspace whose description has
// vanished can be left.
TEST(WorkspaceLifecycle, CloseAndCurrent) {
  TempDir dir;
  WorkspaceApp app;
  Json lease = app.open_and_activate(dir.path());
  Json stale = lease;
  // The id is right and only the generation is wrong: the first activation in a new app gives 1.
  stale["generation"] = 5;
  EXPECT_EQ(app.fail("workspace_close", {{"lease", stale}}), "[staleWorkspace]工作区已切换，当前操作凭据已过期");
  EXPECT_FALSE(app.ok("workspace_current").is_null());

  std::filesystem::remove(dir / kDesc);
  EXPECT_EQ(app.fail("workspace_current").rfind("[operationFailed]读取工作区描述失败：", 0), 0u);
  // The activation has already sent an event, so the close is measured against this count and not
  // against zero.
  size_t before = app.count_events("state-changed");
  EXPECT_TRUE(app.ok("workspace_close", {{"lease", lease}}).is_null());
  EXPECT_EQ(app.count_events("state-changed"), before + 1);
  EXPECT_TRUE(app.ok("workspace_current").is_null());
  EXPECT_EQ(app.fail("workspace_close", {{"lease", lease}}), "[noWorkspace]当前没有打开的工作区");
  // The close used up one generation.
  Json next = app.open_and_activate(dir.path());
  // For a lease at generation 1 the close takes 2 and this activation gets 3, so the old lease
  // cannot match the reopened workspace.
  EXPECT_EQ(next["generation"], lease["generation"].get<uint64_t>() + 2);
}

// Two links lead to the same outside folder, linkroot beside the workspace and out inside it. A
// link given as a root is reported as a root, while a link met on the way to a file is named by
// the component that is the link, not by the whole path.
TEST(WorkspaceLifecycle, EveryPathTakingCommandRefusesALinkOut) {
  TempDir dir;
  TempDir outside;
  WorkspaceApp app;
  wstest::make_dirs(dir / "ws");
  std::filesystem::create_directory_symlink(outside.path(), dir / "ws/out");
  std::filesystem::create_directory_symlink(outside.path(), dir / "linkroot");
  write_file(outside / "c.json", R"({"id":"x","folders":[{"path":"."}]})");
  Json lease = app.open_and_activate(dir / "ws");
  const std::string link_refusal = "[invalidPath]路径经过符号链接，已拒绝：";
  EXPECT_EQ(app.fail("workspace_open_folder", {{"folder", dir / "linkroot"}}),
            "[invalidPath]工作区根是符号链接，已拒绝：" + (dir / "linkroot"));
  EXPECT_EQ(app.fail("workspace_open_config", {{"path", dir / "linkroot/c.json"}}), link_refusal + (dir / "linkroot"));
  EXPECT_EQ(app.fail("workspace_add_folder", {{"lease", lease}, {"folder", dir / "ws/out"}}),
            "[invalidPath]工作区根是符号链接，已拒绝：" + (dir / "ws/out"));
  // Overwriting is allowed here, so an existing target is no reason to refuse and the link has to
  // be. The last check of the test confirms that the outside file kept its content.
  EXPECT_EQ(app.fail("workspace_save_as", {{"lease", lease}, {"path", dir / "ws/out/c.json"}, {"overwrite", true}}),
            link_refusal + (dir / "ws/out"));
  // The folder is first looked for among the roots, so a link inside a root is refused as not
  // belonging to the workspace and not as a link.
  EXPECT_EQ(app.fail("workspace_scan",
                     {{"lease", lease}, {"root", dir / "ws/out"}, {"sort", "name"}, {"supportedExtensions", {"md"}}}),
            "[outsideWorkspace]目录不属于当前工作区：" + (dir / "ws/out"));
  EXPECT_EQ(app.fail("workspace_open_folder", {{"folder", "relative"}}), "[invalidPath]拒绝授权非绝对路径: relative");
  // This path would lead back to the workspace itself; it is refused for containing .. all the
  // same.
  EXPECT_EQ(app.fail("workspace_open_folder", {{"folder", dir / "ws/../ws"}}),
            "[invalidPath]拒绝含 .. 的路径：" + (dir / "ws/../ws"));
  EXPECT_EQ(Json::parse(wstest::read_file(outside / "c.json"))["id"], "x");
}

// The user's secret stores are never a workspace: no description is written
// there and nothing is searched, whether the folder is a root or holds the
// description.
TEST(WorkspaceLifecycle, SecretStoresAreNeitherRootsNorDescriptions) {
  TempDir home;
  wstest::make_dirs(home / ".ssh");
  write_file(home / ".ssh/id_rsa", "key");
  write_file(home / "ssh.json", R"({"id":"x","folders":[{"path":".ssh"}]})");
  const char* old_home = std::getenv("HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned, and HOME
  // belongs to the whole process, so it has to be put back for the tests that run later.
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", home.path().c_str(), 1);
  // Built after HOME has changed, so the app sees the temporary home whether it reads the variable
  // now or at a later command.
  WorkspaceApp app;
  const std::string refusal = "[invalidPath]拒绝授权系统敏感位置: ";
  EXPECT_EQ(app.fail("workspace_open_folder", {{"folder", home / ".ssh"}}),
            refusal + (home / ".ssh") + "（命中 ~/.ssh）");
  // w.json does not exist; its location alone decides.
  EXPECT_EQ(app.fail("workspace_open_config", {{"path", home / ".ssh/w.json"}}),
            refusal + (home / ".ssh/w.json") + "（命中 ~/.ssh）");
  // The description lies outside .ssh and may be read. The refusal comes from the root it lists,
  // so roots taken from a file are checked like a folder that is opened directly.
  EXPECT_EQ(app.fail("workspace_open_config", {{"path", home / "ssh.json"}}),
            refusal + (home / ".ssh") + "（命中 ~/.ssh）");
  EXPECT_FALSE(std::filesystem::exists(home / ".ssh/.ravlo-workspace.json"));
  // The home folder itself is where documents live.
  EXPECT_TRUE(app.call("workspace_open_folder", {{"folder", home.path()}}).ok);
  // saved is empty both for an unset and for an empty HOME, so the pointer, tested but not read,
  // tells which of the two to restore.
  if (old_home)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
