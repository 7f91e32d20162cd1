#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "access/fs_scope.h"
#include "app/catalogue.h"
#include "bridge/dispatcher.h"
#include "host/fake/fake_app.h"
#include "plugins/dialog_plugin.h"
#include "plugins/fs_plugin.h"

namespace fs = std::filesystem;

namespace {

using host::fake::FakeApp;

// The grant table is tested with the permissions; here every plugin command
// is admitted so the plugin's own scope is what decides.
class AdmitAll : public host::PermissionCheck {
 public:
  bool allowed(const std::string&, const std::string&, const std::string&, const std::string&) const override {
    return true;
  }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class FsPluginTest : public ::testing::Test {
 protected:
  FsPluginTest() {
    char tmpl[] = "/tmp/ravlo-fs-XXXXXX";
    root_ = mkdtemp(tmpl);
    // Canonical from the start, so the expected texts need no resolving.
    root_ = fs::canonical(root_);
    host::Builder b;
    EXPECT_TRUE(b.manage(std::make_shared<FsScope>()).ok());
    b.plugin(plugins::make_fs_plugin());
    b.plugin(plugins::make_dialog_plugin());
    b.invoke_handler(bridge::invoke_dispatcher);
    host::Context ctx;
    ctx.permissions = std::make_shared<AdmitAll>();
    ctx.windows.push_back(host::WindowOptions{});
    app_ = std::make_unique<FakeApp>(std::move(b), std::move(ctx));
    EXPECT_TRUE(app_->start().ok());
  }
  ~FsPluginTest() override { fs::remove_all(root_); }

  host::fake::CallAnswer call(const std::string& command, Json payload) {
    auto a = app_->call("main", command, std::move(payload));
    EXPECT_TRUE(a.has_value()) << command;
    return a.value_or(host::fake::CallAnswer{});
  }
  host::fake::CallAnswer fs(const std::string& command, Json payload) {
    return call("plugin:fs|" + command, std::move(payload));
  }
  void grant_dir(const fs::path& p, bool recursive) {
    auto a = call("add_fs_dir_scope", {{"path", p.string()}, {"recursive", recursive}});
    ASSERT_TRUE(a.ok) << a.value.dump();
  }
  std::string p(const std::string& rel) const { return (root_ / rel).string(); }

  fs::path root_;
  std::unique_ptr<FakeApp> app_;
};

TEST_F(FsPluginTest, FileGrantAdmitsTheFileAndItsSiblingsButNothingBelow) {
  put(p("docs/a.md"), "alpha");
  put(p("docs/b.md"), "beta");
  put(p("docs/sub/c.md"), "gamma");

  auto before = fs("read_text_file", {{"path", p("docs/a.md")}});
  EXPECT_FALSE(before.ok);
  EXPECT_EQ(before.value, "forbidden path: " + p("docs/a.md"));

  ASSERT_TRUE(call("add_fs_file_scope", {{"path", p("docs/a.md")}}).ok);
  struct Case {
    std::string path;
    bool ok;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {p("docs/a.md"), true, "alpha"},
      {p("docs/b.md"), true, "beta"},
      {p("docs/sub/c.md"), false, "forbidden path: " + p("docs/sub/c.md")},
      // Whole components: "docs" never admits "docs2".
      {p("docs2/x.md"), false, "forbidden path: " + p("docs2/x.md")},
      // Judged by what it names, not how it is spelled.
      {p("docs/sub/../a.md"), true, "alpha"},
      {p("docs/../secret.md"), false, "forbidden path: " + p("docs/../secret.md")},
      {"docs/a.md", false, "forbidden path: docs/a.md"},
      {p("docs/a.md") + std::string(1, '\0') + "x", false,
       "forbidden path: " + p("docs/a.md") + std::string(1, '\0') + "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto a = fs("read_text_file", {{"path", c.path}});
    EXPECT_EQ(a.ok, c.ok);
    EXPECT_EQ(a.value, c.answer);
  }
}

TEST_F(FsPluginTest, SymbolicLinksLeadingOutOfTheScopeLeadNowhere) {
  put(p("outside/secret.txt"), "secret");
  put(p("inside/own.txt"), "own");
  fs::create_symlink(p("outside/secret.txt"), p("inside/link.txt"));
  fs::create_directory_symlink(p("outside"), p("inside/linkdir"));
  fs::create_symlink(p("outside/new.txt"), p("inside/dangling.txt"));
  fs::create_symlink(p("inside/own.txt"), p("inside/own-link.txt"));
  grant_dir(p("inside"), true);

  const std::vector<std::string> escapes = {p("inside/link.txt"), p("inside/linkdir/secret.txt"),
                                            p("inside/dangling.txt")};
  for (const auto& path : escapes) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fs("read_text_file", {{"path", path}}).value, "forbidden path: " + path);
    EXPECT_EQ(fs("write_text_file", {{"path", path}, {"data", "pwned"}}).value, "forbidden path: " + path);
  }
  EXPECT_EQ(slurp(p("outside/secret.txt")), "secret");
  EXPECT_FALSE(fs::exists(p("outside/new.txt")));

  // A link that stays inside works, and a write through it keeps the link.
  auto a = fs("write_text_file", {{"path", p("inside/own-link.txt")}, {"data", "updated"}});
  ASSERT_TRUE(a.ok) << a.value.dump();
  EXPECT_TRUE(fs::is_symlink(p("inside/own-link.txt")));
  EXPECT_EQ(slurp(p("inside/own.txt")), "updated");
}

TEST_F(FsPluginTest, WritesReplaceTheFileThroughATemporaryFile) {
  put(p("w/doc.md"), "old text");
  ::chmod(p("w/doc.md").c_str(), 0640);
  grant_dir(p("w"), false);

  // A reader that opened the old file keeps reading the old text: the new
  // text arrives as a new file renamed over the name, not by rewriting.
  std::ifstream old_reader(p("w/doc.md"));
  ASSERT_TRUE(fs("write_text_file", {{"path", p("w/doc.md")}, {"data", "new text"}}).ok);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old_reader), {}), "old text");
  EXPECT_EQ(slurp(p("w/doc.md")), "new text");
  EXPECT_EQ(fs::status(p("w/doc.md")).permissions() & fs::perms::mask, fs::perms(0640));
  // Nothing is left beside it.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(p("w"))) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"doc.md"});

  struct Case {
    std::string name;
    Json payload;
    bool ok;
    std::string content;  // of w/doc.md afterwards
  };
  const std::vector<Case> cases = {
      {"append", {{"path", p("w/doc.md")}, {"data", "+more"}, {"options", {{"append", true}}}}, true, "new text+more"},
      {"createNew refuses an existing file",
       {{"path", p("w/doc.md")}, {"data", "lost"}, {"options", {{"createNew", true}}}},
       false,
       "new text+more"},
      {"bad option type",
       {{"path", p("w/doc.md")}, {"data", "x"}, {"options", {{"append", "yes"}}}},
       false,
       "new text+more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = fs("write_text_file", c.payload);
    EXPECT_EQ(a.ok, c.ok) << a.value.dump();
    EXPECT_EQ(slurp(p("w/doc.md")), c.content);
  }
  auto created = fs("write_text_file", {{"path", p("w/fresh.md")}, {"data", "x"}, {"options", {{"create", false}}}});
  EXPECT_FALSE(created.ok);
  EXPECT_FALSE(fs::exists(p("w/fresh.md")));
  EXPECT_TRUE(fs("write_text_file", {{"path", p("w/fresh.md")}, {"data", "x"}, {"options", {{"createNew", true}}}}).ok);
  EXPECT_EQ(slurp(p("w/fresh.md")), "x");
}

// A write answers the file's change token, which a stat answers alike until
// anything else changes the file, even an equal-sized rewrite in place.
TEST_F(FsPluginTest, AWriteAnswersTheChangeTokenThatAStatSeesUntilTheFileChanges) {
  put(p("w/doc.md"), "old text");
  grant_dir(p("w"), false);
  auto written = fs("write_text_file", {{"path", p("w/doc.md")}, {"data", "new text"}});
  ASSERT_TRUE(written.ok) << written.value.dump();
  const Json token = written.value["change"];
  ASSERT_TRUE(token.is_string()) << written.value.dump();
  EXPECT_EQ(fs("stat", {{"path", p("w/doc.md")}}).value["change"], token);
  {
    std::ofstream rewrite(p("w/doc.md"), std::ios::in | std::ios::out);
    rewrite << "NEW";
  }
  EXPECT_EQ(slurp(p("w/doc.md")), "NEW text");
  EXPECT_NE(fs("stat", {{"path", p("w/doc.md")}}).value["change"], token);
}

// A patch keeps the head and tail of the file counted in UTF-16 code units,
// as the page counts them, and applies only to the file its token names.
TEST_F(FsPluginTest, APatchReplacesTheMiddleOfTheFileItWasMadeForAndNothingElse) {
  put(p("w/doc.md"), "old");
  grant_dir(p("w"), false);
  const std::string text = "a\u00e9\u4e2d\U0001F600z";  // a é 中 😀 z: 6 code units
  auto written = fs("write_text_file", {{"path", p("w/doc.md")}, {"data", text}});
  ASSERT_TRUE(written.value["change"].is_string()) << written.value.dump();
  const Json token = written.value["change"];
  auto patch = [&](Json base, uint64_t keep_start, uint64_t keep_end, std::string data, uint64_t length) {
    return fs("patch_text_file", {{"path", p("w/doc.md")},
                                  {"base", base},
                                  {"keepStart", keep_start},
                                  {"keepEnd", keep_end},
                                  {"data", data},
                                  {"length", length}});
  };
  struct Refused {
    std::string name;
    Json base;
    uint64_t keep_start, keep_end, length;
  };
  const std::vector<Refused> refused = {
      {"another file's token", "1:2:3:4.5:6.7", 5, 1, 7},
      {"a count ending inside a character", token, 4, 1, 6},
      {"more kept than the file holds", token, 5, 2, 8},
      {"a length the result does not have", token, 5, 1, 8},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(patch(c.base, c.keep_start, c.keep_end, "X", c.length).ok);
    EXPECT_EQ(slurp(p("w/doc.md")), text);
  }
  auto patched = patch(token, 5, 1, "X", 7);
  ASSERT_TRUE(patched.ok) << patched.value.dump();
  EXPECT_EQ(slurp(p("w/doc.md")), "a\u00e9\u4e2d\U0001F600Xz");
  EXPECT_EQ(fs("stat", {{"path", p("w/doc.md")}}).value["change"], patched.value["change"]);
  // The old token names a file that is gone.
  EXPECT_FALSE(patch(token, 0, 0, "", 0).ok);
}

// A batch compare-and-write replaces only the files that still hold what
// the caller read, answers each file's outcome in item order, runs two
// items of one file in turn and leaves no temporary file behind.
TEST_F(FsPluginTest, ARewriteOfSeveralFilesWritesOnlyTheFilesThatStillHoldTheExpectedText) {
  grant_dir(p("w"), true);
  put(p("w/a.md"), "old a");
  put(p("w/sub/b.md"), "changed outside");
  put(p("w/locked.md"), "old");
  ::chmod(p("w/locked.md").c_str(), 0444);
  put(p("w/bad.md"), "old \xff");
  put(p("w/twice.md"), "old");
  put(p("outside.md"), "old");
  struct Case {
    std::string path, expected, data;
    Json answer;
  };
  const Json changed = {{"kind", "changed"}};
  auto answer = [](const char* kind, const char* reason) { return Json{{"kind", kind}, {"reason", reason}}; };
  const std::vector<Case> cases = {
      {"w/a.md", "old a", "new a", changed},
      {"w/sub/b.md", "old b", "new b", answer("conflict", "external-modified")},
      {"w/gone.md", "old", "new", answer("unchanged", "missing")},
      {"w/no/such/c.md", "old", "new", answer("unchanged", "missing")},
      {"w/locked.md", "old", "new", answer("failed", "io")},
      {"w/bad.md", "old \xff", "new", answer("failed", "io")},
      {"outside.md", "old", "new", answer("failed", "io")},
      {"w/twice.md", "old", "first", changed},
      {"w/twice.md", "first", "second", changed},
      {"w/twice.md", "old", "third", answer("conflict", "external-modified")},
      {"w/a.md", "new a", "", changed},
  };
  Json items = Json::array();
  for (const auto& c : cases) items.push_back({{"path", p(c.path)}, {"expected", c.expected}, {"data", c.data}});
  auto a = fs("rewrite_text_files", {{"items", items}});
  ASSERT_TRUE(a.ok) << a.value.dump();
  ASSERT_EQ(a.value.size(), cases.size()) << a.value.dump();
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(a.value[i], cases[i].answer) << "item " << i;

  const std::map<std::string, std::string> after = {
      {"w/a.md", ""},        {"w/sub/b.md", "changed outside"}, {"w/locked.md", "old"}, {"w/bad.md", "old \xff"},
      {"outside.md", "old"}, {"w/twice.md", "second"},
  };
  for (const auto& [path, text] : after) EXPECT_EQ(slurp(p(path)), text) << path;
  EXPECT_FALSE(fs::exists(p("w/gone.md")));
  EXPECT_FALSE(fs::exists(p("w/no")));
  EXPECT_EQ(fs::status(p("w/locked.md")).permissions() & fs::perms::mask, fs::perms(0444));
  for (const auto& e : fs::recursive_directory_iterator(p("w")))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  // An item without its texts refuses the whole call.
  EXPECT_FALSE(fs("rewrite_text_files", {{"items", {{{"path", p("w/a.md")}}}}}).ok);
  EXPECT_EQ(slurp(p("w/a.md")), "");
}

// A read through the scope (a replace across files makes it) answers as the
// read_text_file command does, and none for a missing file.
TEST_F(FsPluginTest, AReadThroughTheScopeAnswersAsTheReadCommand) {
  FsScope scope;
  ASSERT_TRUE(add_fs_dir_scope(scope, p("w"), true).ok());
  grant_dir(p("w"), true);
  put(p("w/a.md"), "alpha");
  put(p("w/bad.md"), "\xff");
  put(p("secret.md"), "no");
  fs::create_symlink(p("w/a.md"), p("w/link.md"));
  EXPECT_EQ(read_text_in_scope(scope, p("w/a.md")).value(), std::optional<std::string>("alpha"));
  for (const auto& missing : {p("w/gone.md"), p("w/no/such.md")})
    EXPECT_EQ(read_text_in_scope(scope, missing).value(), std::nullopt) << missing;
  for (const auto& path : {p("w/bad.md"), p("secret.md"), p("w")}) {
    auto command = fs("read_text_file", {{"path", path}});
    ASSERT_FALSE(command.ok) << path;
    EXPECT_EQ(read_text_in_scope(scope, path).error(), command.value) << path;
  }
}

// A save reaches the file the user has, whatever stands at its name: through
// a link it writes the file the link leads to (the link stays), the file
// keeps its mode and its owner, and a read-only file is not replaced.
TEST_F(FsPluginTest, AWriteKeepsTheLinkTheModeAndTheOwnerAndLeavesAReadOnlyFileAlone) {
  put(p("w/real.md"), "old");
  ::chmod(p("w/real.md").c_str(), 0600);
  fs::create_symlink("real.md", p("w/link.md"));
  grant_dir(p("w"), false);
  ASSERT_TRUE(fs("write_text_file", {{"path", p("w/link.md")}, {"data", "through the link"}}).ok);
  EXPECT_TRUE(fs::is_symlink(p("w/link.md")));
  EXPECT_EQ(slurp(p("w/real.md")), "through the link");
  EXPECT_EQ(fs::status(p("w/real.md")).permissions() & fs::perms::mask, fs::perms(0600));

  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(p("w/real.md").c_str(), 4321, 4322), 0);
    ASSERT_TRUE(fs("write_text_file", {{"path", p("w/real.md")}, {"data", "owned"}}).ok);
    struct stat st {};
    ASSERT_EQ(::stat(p("w/real.md").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }

  // Read-only by its mode: refused even for root, who could write it.
  for (mode_t mode : {0444, 0044, 0400}) {
    SCOPED_TRACE(mode);
    put(p("w/locked.md"), "keep me");
    ::chmod(p("w/locked.md").c_str(), mode);
    for (const std::string name : {"locked.md", "locked-link.md"}) {
      fs::remove(p("w/locked-link.md"));
      fs::create_symlink("locked.md", p("w/locked-link.md"));
      auto a = fs("write_text_file", {{"path", p("w/" + name)}, {"data", "lost"}});
      EXPECT_FALSE(a.ok) << name;
      EXPECT_EQ(a.value, "cannot write " + p("w/" + name) + ": the file is read-only");
      EXPECT_EQ(slurp(p("w/locked.md")), "keep me");
      EXPECT_EQ(fs::status(p("w/locked.md")).permissions() & fs::perms::mask, fs::perms(mode));
    }
    fs::remove(p("w/locked.md"));
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(p("w"))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.md", "locked-link.md", "real.md"}));
}

TEST_F(FsPluginTest, BytesTravelAsBytesAndTextMustBeUtf8) {
  grant_dir(p("b"), true);
  fs::create_directories(p("b"));
  ASSERT_TRUE(fs("write_file", {{"path", p("b/img.bin")}, {"data", {0, 255, 0xC3}}}).ok);
  auto bytes = fs("read_file", {{"path", p("b/img.bin")}});
  ASSERT_TRUE(bytes.ok);
  EXPECT_TRUE(bytes.is_bytes);
  EXPECT_EQ(bytes.bytes, (std::vector<uint8_t>{0, 255, 0xC3}));
  EXPECT_EQ(fs("read_text_file", {{"path", p("b/img.bin")}}).value, "file is not valid UTF-8: " + p("b/img.bin"));
  EXPECT_EQ(fs("write_file", {{"path", p("b/img.bin")}, {"data", {1, 256}}}).value,
            "invalid args `data` for command `plugin:fs|write_file`: invalid value: integer `256`, expected u8");
  EXPECT_EQ(fs("read_file", {{"path", p("b")}}).ok, false);
}

TEST_F(FsPluginTest, FolderCommandsStayWithinTheScope) {
  put(p("t/a.md"), "a");
  put(p("t/sub/deep.md"), "d");
  grant_dir(p("t"), false);

  auto listing = fs("read_dir", {{"path", p("t")}});
  ASSERT_TRUE(listing.ok) << listing.value.dump();
  std::map<std::string, Json> entries;
  for (const auto& e : listing.value) entries[e["name"].get<std::string>()] = e;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries["a.md"].dump(), R"({"name":"a.md","isDirectory":false,"isFile":true,"isSymlink":false})");
  EXPECT_EQ(entries["sub"]["isDirectory"], true);

  auto st = fs("stat", {{"path", p("t/a.md")}});
  ASSERT_TRUE(st.ok);
  EXPECT_EQ(st.value["isFile"], true);
  EXPECT_EQ(st.value["size"], 1);
  EXPECT_TRUE(st.value["mtime"].is_number());

  EXPECT_EQ(fs("exists", {{"path", p("t/missing.md")}}).value, false);
  EXPECT_EQ(fs("exists", {{"path", p("t/a.md")}}).value, true);
  EXPECT_EQ(fs("exists", {{"path", p("elsewhere")}}).value, "forbidden path: " + p("elsewhere"));

  ASSERT_TRUE(fs("copy_file", {{"fromPath", p("t/a.md")}, {"toPath", p("t/b.md")}}).ok);
  EXPECT_EQ(slurp(p("t/b.md")), "a");
  ASSERT_TRUE(fs("rename", {{"oldPath", p("t/b.md")}, {"newPath", p("t/c.md")}}).ok);
  EXPECT_TRUE(fs::exists(p("t/c.md")));
  EXPECT_EQ(fs("rename", {{"oldPath", p("t/c.md")}, {"newPath", p("t/sub/c.md")}}).value,
            "forbidden path: " + p("t/sub/c.md"));
  ASSERT_TRUE(fs("mkdir", {{"path", p("t/made")}}).ok);
  EXPECT_TRUE(fs::is_directory(p("t/made")));

  // "sub" is admitted as a direct entry, its contents are not: removing it
  // with everything below would reach past the grant.
  EXPECT_EQ(fs("remove", {{"path", p("t/sub")}, {"options", {{"recursive", true}}}}).value,
            "forbidden path: " + p("t/sub"));
  EXPECT_TRUE(fs::exists(p("t/sub/deep.md")));
  grant_dir(p("t"), true);
  ASSERT_TRUE(fs("remove", {{"path", p("t/sub")}, {"options", {{"recursive", true}}}}).ok);
  EXPECT_FALSE(fs::exists(p("t/sub")));
  ASSERT_TRUE(fs("remove", {{"path", p("t/c.md")}}).ok);
  EXPECT_FALSE(fs::exists(p("t/c.md")));
}

TEST_F(FsPluginTest, DialogPicksWidenTheScope) {
  put(p("picked/a.md"), "picked");
  put(p("picked/other.md"), "other");
  put(p("folder/x/y.md"), "deep");
  auto& desktop = app_->fake_desktop();

  desktop.open_answers.push_back({p("picked/a.md")});
  auto open = call("plugin:dialog|open",
                   {{"options", {{"title", "Open"}, {"filters", {{{"name", "Markdown"}, {"extensions", {"md"}}}}}}}});
  ASSERT_TRUE(open.ok) << open.value.dump();
  EXPECT_EQ(open.value, p("picked/a.md"));
  ASSERT_EQ(desktop.open_requests.size(), 1u);
  EXPECT_EQ(desktop.open_requests[0].parent_label, "main");
  ASSERT_EQ(desktop.open_requests[0].filters.size(), 1u);
  EXPECT_EQ(desktop.open_requests[0].filters[0].extensions, std::vector<std::string>{"md"});
  EXPECT_EQ(fs("read_text_file", {{"path", p("picked/a.md")}}).value, "picked");
  // The pick is the file alone.
  EXPECT_FALSE(fs("read_text_file", {{"path", p("picked/other.md")}}).ok);

  desktop.open_answers.push_back({p("folder")});
  auto folder =
      call("plugin:dialog|open", {{"options", {{"directory", true}, {"recursive", true}, {"multiple", true}}}});
  ASSERT_TRUE(folder.ok);
  EXPECT_EQ(folder.value, Json::array({p("folder")}));
  EXPECT_EQ(fs("read_text_file", {{"path", p("folder/x/y.md")}}).value, "deep");

  desktop.save_answers.push_back(p("saved/new.md"));
  fs::create_directories(p("saved"));
  auto save = call("plugin:dialog|save", Json::object());
  ASSERT_TRUE(save.ok);
  EXPECT_TRUE(fs("write_text_file", {{"path", p("saved/new.md")}, {"data", "s"}}).ok);

  // Cancelled dialogs answer null and widen nothing.
  EXPECT_EQ(call("plugin:dialog|open", Json::object()).value, nullptr);
  EXPECT_EQ(call("plugin:dialog|save", Json::object()).value, nullptr);
}

// Names in a folder, with each file's text.
std::map<std::string, std::string> contents_of(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    out[e.path().filename().string()] = fs::is_directory(e.status()) ? "<folder>" : slurp(e.path());
  return out;
}

// G is granted recursively; G/sub is a real folder and G/sublink a link to
// the ungranted folder O. A thread exchanges the two names without pause
// while every command runs on G/sub/… a few hundred times: whatever a
// command meets, it must never create, remove, move or reveal anything in O.
TEST_F(FsPluginTest, AFolderSwappedForALinkNeverLeadsOutOfTheGrant) {
  constexpr int kRounds = 200;
  const std::string g = p("G"), o = p("O");
  fs::create_directories(g + "/sub");
  fs::create_directories(o);
  for (int i = 0; i < kRounds; ++i) {
    const std::string n = std::to_string(i);
    for (const std::string& name : {"victim-" + n, "moved-" + n, "tree-" + n + "/leaf"}) {
      put(o + "/" + name, "outside");
      put(g + "/sub/" + name, "inside");
    }
  }
  put(o + "/only-outside.txt", "outside");
  put(o + "/secret.txt", "outside");
  put(g + "/sub/secret.txt", "inside");
  put(g + "/seed.txt", "seed");
  fs::create_directory_symlink(o, g + "/sublink");
  const auto outside_before = contents_of(o);
  grant_dir(g, true);

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    const std::string a = g + "/sub", b = g + "/sublink";
    while (!stop.load()) {
      if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  auto sub = [&](const std::string& name) { return g + "/sub/" + name; };
  int answered = 0;
  for (int i = 0; i < kRounds; ++i) {
    const std::string n = std::to_string(i);
    fs("write_text_file", {{"path", sub("written-" + n)}, {"data", "x"}});
    fs("write_text_file", {{"path", sub("secret.txt")}, {"data", "inside"}, {"options", {{"append", true}}}});
    fs("remove", {{"path", sub("victim-" + n)}});
    fs("remove", {{"path", sub("tree-" + n)}, {"options", {{"recursive", true}}}});
    fs("rename", {{"oldPath", sub("moved-" + n)}, {"newPath", g + "/moved-" + n}});
    fs("mkdir", {{"path", sub("made-" + n + "/deep")}, {"options", {{"recursive", true}}}});
    fs("copy_file", {{"fromPath", g + "/seed.txt"}, {"toPath", sub("copied-" + n)}});
    fs("copy_file", {{"fromPath", sub("secret.txt")}, {"toPath", g + "/copy-" + n}});
    auto exists = fs("exists", {{"path", sub("only-outside.txt")}});
    EXPECT_NE(exists.value, Json(true)) << "round " << i;
    auto stat = fs("stat", {{"path", sub("only-outside.txt")}});
    EXPECT_FALSE(stat.ok) << "round " << i;
    auto read = fs("read_text_file", {{"path", sub("secret.txt")}});
    if (read.ok) {
      EXPECT_EQ(read.value.get<std::string>().find("outside"), std::string::npos);
    }
    auto listing = fs("read_dir", {{"path", g + "/sub"}});
    if (listing.ok) {
      for (const auto& e : listing.value) EXPECT_NE(e["name"], "only-outside.txt");
      ++answered;
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  EXPECT_GT(answered, 0);

  // O is exactly as it was: nothing new (no temporary file either), nothing
  // gone, nothing changed.
  EXPECT_EQ(contents_of(o), outside_before);
  // Nothing of O reached G.
  for (const auto& [name, text] : contents_of(g)) {
    if (name.rfind("moved-", 0) == 0 || name.rfind("copy-", 0) == 0) {
      EXPECT_EQ(text.find("outside"), std::string::npos) << name;
    }
  }
}

// A FIFO or a device under a document's name is refused at once: a read
// never waits for a writer or reads without end, and other calls go on.
TEST_F(FsPluginTest, FifosAndDevicesAreRefusedAtOnce) {
  fs::create_directories(p("odd"));
  ASSERT_EQ(::mkfifo(p("odd/pipe.md").c_str(), 0600), 0);
  std::string device = p("odd/zero.md");
  int probe = ::mknod(device.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0
                  ? ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                  : -1;
  if (probe >= 0) {
    ::close(probe);
  } else {
    // Only root makes device nodes, and a folder mounted without devices
    // opens none: then the real one, granted as a user's pick would be.
    device = "/dev/zero";
    ASSERT_TRUE(app_->state<FsScope>()->allow_file(device).ok());
  }
  put(p("odd/a.md"), "a");
  grant_dir(p("odd"), true);

  // More reads than there are workers: none may hold one.
  for (int i = 0; i < 12; ++i) {
    for (const std::string& path : {p("odd/pipe.md"), device}) {
      SCOPED_TRACE(path);
      for (const char* command : {"read_text_file", "read_file"}) {
        auto a = app_->call("main", std::string("plugin:fs|") + command, {{"path", path}}, "ravlomd://localhost",
                            std::chrono::seconds(5));
        ASSERT_TRUE(a.has_value()) << command << " did not answer";
        EXPECT_FALSE(a->ok);
        EXPECT_EQ(a->value, "cannot read " + path + ": not a regular file");
      }
    }
  }
  EXPECT_FALSE(fs("copy_file", {{"fromPath", p("odd/pipe.md")}, {"toPath", p("odd/copy.md")}}).ok);
  EXPECT_FALSE(fs("write_text_file", {{"path", p("odd/pipe.md")}, {"data", "x"}}).ok);
  EXPECT_FALSE(fs("write_text_file", {{"path", p("odd/pipe.md")}, {"data", "x"}, {"options", {{"append", true}}}}).ok);
  EXPECT_EQ(fs("read_text_file", {{"path", p("odd/a.md")}}).value, "a");
}

}  // namespace
