/*
 * Tests the named JSON collections kept under "ext-data", from the rule that turns a name into a
 * file name to the commands that read, write, list and remove them. The ExtDataNames tests call
 * the naming functions directly and touch no files. The ExtData fixture sends commands through the
 * real dispatcher and compares the answers with the files on disk. Later tests put damaged, locked
 * or special files in a collection's place and check that a failed call leaves the old text
 * intact.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "app/catalogue.h"
#include "documents/ext_data.h"
#include "host/fake/fake_app.h"

namespace {

namespace fs = std::filesystem;
using host::fake::CallAnswer;
using host::fake::FakeApp;

// The real dispatcher over the command table, in a temporary application
// data folder.
struct ExtData : ::testing::Test {
  ExtData() {
    char tmpl[] = "/tmp/ravlo-extdata-XXXXXX";
    root = mkdtemp(tmpl);
    data = (root / "com.ravlo.md").string();
    host::Builder b;
    b.invoke_handler(bridge::invoke_dispatcher);
    app = std::make_unique<FakeApp>(std::move(b));
    app->set_app_data_dir(data);
  }
  ~ExtData() override {
    std::error_code ec;
    // The read-only folder test takes away write permission, and without it the contents could not
    // be deleted. The error_code overloads keep the destructor from throwing when base() was never
    // created.
    fs::permissions(base(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }

  fs::path base() const { return fs::path(data) / "ext-data"; }
  CallAnswer call(const std::string& cmd, Json args = Json::object()) {
    auto a = app->call("main", cmd, std::move(args));
    EXPECT_TRUE(a.has_value()) << cmd;
    return a ? *a : CallAnswer{};
  }
  // A null scope addresses the unscoped collections directly under base().
  CallAnswer write(const std::string& name, const std::string& content, Json scope = nullptr) {
    return call("ext_data_write", Json{{"name", name}, {"content", content}, {"scopeKey", std::move(scope)}});
  }
  CallAnswer read(const std::string& name, Json scope = nullptr) {
    return call("ext_data_read", Json{{"name", name}, {"scopeKey", std::move(scope)}});
  }
  static void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Directory iteration has no fixed order, so the names are sorted to make them comparable.
  // Subfolders are listed but not entered.
  std::vector<std::string> files_in(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root;
  std::string data;
  std::unique_ptr<FakeApp> app;
};

TEST(ExtDataNames, TheNameRule) {
  struct Case {
    const char* name;
    const char* file;
  };
  // Characters outside the permitted set become one underscore each, and trailing dots are
  // dropped. A "c" goes in front of a leading dot and of reserved Windows device names, matched
  // without regard to case and by the part before the first dot: "nul.txt" is caught, "COM10" is
  // not.
  const Case cases[] = {
      {"workspace-recents", "workspace-recents.json"},
      {"a b/c", "a_b_c.json"},
      {"\xe7\xac\x94\xe8\xae\xb0", "__.json"},  // two Chinese characters
      {" a ", "_a_.json"},
      {".cache", "c.cache.json"},
      {"con", "ccon.json"},
      {"Com1.list", "cCom1.list.json"},
      {"lpt0", "clpt0.json"},
      {"notes...", "notes.json"},
      {"COM10", "COM10.json"},
      {"nul.txt", "cnul.txt.json"},
      {"...", "c.json"},
      {"\xff", "_.json"},  // an invalid byte is one character
  };
  for (const auto& c : cases) {
    auto file = ext_data_file_name(c.name);
    ASSERT_TRUE(file.ok()) << c.name;
    EXPECT_EQ(*file, c.file) << c.name;
  }
  for (const char* blank : {"", "   ", "\t\u3000"}) {
    auto refused = ext_data_file_name(blank);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "集合名不能为空");
  }
}

TEST(ExtDataNames, ANameTheRuleChangesIsMarkedWithItsHash) {
  EXPECT_EQ(*ext_data_collection_file("workspace-recents"), "workspace-recents.json");
  // An ending the name already has is not recognised: ".json" is added regardless, and since the
  // rule left the name itself alone, there is no hash.
  EXPECT_EQ(*ext_data_collection_file("x.json"), "x.json.json");
  const std::string marked = *ext_data_collection_file("a b");
  EXPECT_TRUE(std::regex_match(marked, std::regex("a_b~[0-9a-f]{16}\\.json"))) << marked;
  // Both names become "a_b" under the rule, so only the hash of the original name separates them.
  EXPECT_NE(marked, *ext_data_collection_file("a/b"));
  EXPECT_FALSE(ext_data_collection_file(" ").ok());
}

TEST(ExtDataNames, ScopeFolders) {
  EXPECT_EQ(*ext_data_scope_dir("/d", std::nullopt), "/d/ext-data");
  // A blank scope key counts as no scope, although a blank collection name is an error.
  EXPECT_EQ(*ext_data_scope_dir("/d", std::string("   ")), "/d/ext-data");
  EXPECT_EQ(*ext_data_scope_dir("/d", std::string("")), "/d/ext-data");
  EXPECT_EQ(*ext_data_scope_dir("/d", std::string("ws-1")), "/d/ext-data/workspaces/ws-1");
  // Both ".json" endings are stripped and the space becomes an underscore; since the key was
  // changed, the folder is marked with a hash.
  const std::string marked = *ext_data_scope_dir("/d", std::string("My WS.json.json"));
  EXPECT_TRUE(std::regex_match(marked, std::regex("/d/ext-data/workspaces/My_WS~[0-9a-f]{16}"))) << marked;
  EXPECT_FALSE(ext_data_scope_dir("", std::nullopt).ok());
}

TEST_F(ExtData, WriteThenReadRemoveAndList) {
  EXPECT_EQ(read("workspace-recents").value, nullptr);
  ASSERT_TRUE(write("workspace-recents", R"({"a":{"id":"a"}})").ok);
  EXPECT_EQ(read("workspace-recents").value, R"({"a":{"id":"a"}})");
  EXPECT_EQ(slurp(base() / "workspace-recents.json"), R"({"a":{"id":"a"}})");
  ASSERT_TRUE(write("a b", "{}").ok);
  ASSERT_TRUE(write("scoped", "{}", "ws-1").ok);
  // Neither this file nor the folder below may appear among the keys: the extension has to be
  // lower-case ".json" and the entry a regular file.
  put(base() / "Notes.JSON", "{}");
  fs::create_directories(base() / "folder.json");
  // Keys are file stems: "a b" comes back marked.
  const std::string a_b = *ext_data_collection_file("a b");
  // Dropping 5 characters removes ".json" and leaves the marked stem. The collection written under
  // "ws-1" is absent, since only unscoped ones are listed.
  EXPECT_EQ(call("ext_data_keys").value, Json::array({a_b.substr(0, a_b.size() - 5), "workspace-recents"}));
  EXPECT_EQ(read("scoped", "ws-1").value, "{}");
  // The blank scope looks directly under base(), where "scoped" was never written.
  EXPECT_EQ(read("scoped", "   ").value, nullptr);
  EXPECT_EQ(call("ext_data_dir").value, base().string());
  ASSERT_TRUE(call("ext_data_remove", Json{{"name", "workspace-recents"}}).ok);
  // Removing a collection that does not exist succeeds, so callers need not check first.
  EXPECT_TRUE(call("ext_data_remove", Json{{"name", "never-written"}}).ok);
  EXPECT_EQ(read("workspace-recents").value, nullptr);
  // No temporary file stays behind a successful write.
  EXPECT_EQ(files_in(base()), (std::vector<std::string>{"Notes.JSON", a_b, "folder.json", "workspaces"}));
}

// Names the file-name rule alone would send to one file: each keeps its own
// collection, and a name the rule keeps as it is keeps its plain file.
TEST_F(ExtData, NamesThatMapToOneFileStayApart) {
  // In the first pair every character becomes an underscore, giving "_____" twice. In "a/b" and
  // "a_b" only the first name is changed by the rule, so it takes a hash and the second keeps the
  // plain file.
  const std::pair<const char*, const char*> pairs[] = {
      {"\xe6\x9c\x80\xe8\xbf\x91\xe5\xb7\xa5\xe4\xbd\x9c\xe5\x8c\xba",
       "\xe6\x9c\x80\xe8\xbf\x91\xe7\x9a\x84\xe6\x96\x87\xe6\xa1\xa3"},  // two five-character names
      {"a/b", "a_b"},
      {"notes", "notes."},
      {"CON", "cCON"},
      {".cache", "c.cache"},
      {"a b", "a_b "},
  };
  int n = 0;
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(first);
    // The counter gives every text its own number, so a read that lands in the other collection
    // shows up as a wrong value.
    const std::string a = "{\"n\":" + std::to_string(n++) + "}", b = "{\"n\":" + std::to_string(n++) + "}";
    ASSERT_TRUE(write(first, a).ok);
    ASSERT_TRUE(write(second, b).ok);
    EXPECT_EQ(read(first).value, a);
    EXPECT_EQ(read(second).value, b);
    // The same pair as workspace scopes: one collection in each.
    ASSERT_TRUE(write("c", a, first).ok);
    ASSERT_TRUE(write("c", b, second).ok);
    EXPECT_EQ(read("c", first).value, a);
    EXPECT_EQ(read("c", second).value, b);
  }
  // A scope key with ".json" at its end is not the key without it.
  ASSERT_TRUE(write("c", "{\"k\":1}", "ws").ok);
  ASSERT_TRUE(write("c", "{\"k\":2}", "ws.json").ok);
  // The second write strips its key to "ws" as well, but the changed key is marked, so the first
  // folder keeps its text.
  EXPECT_EQ(read("c", "ws").value, "{\"k\":1}");
  for (const char* plain : {"workspace-recents", "workspace-active", "a_b", "notes", "cCON", "c.cache"}) {
    ASSERT_TRUE(write(plain, "{}").ok);
    EXPECT_TRUE(fs::is_regular_file(base() / (std::string(plain) + ".json"))) << plain;
  }
  EXPECT_TRUE(fs::is_directory(base() / "workspaces" / "ws"));
}

TEST_F(ExtData, ArgumentsAreDecodedByKey) {
  auto missing = call("ext_data_write", Json{{"name", "x"}});
  ASSERT_FALSE(missing.ok);
  EXPECT_EQ(missing.value,
            "invalid args `content` for command `ext_data_write`: command ext_data_write missing required key content");
  auto blank = call("ext_data_read", Json{{"name", "  "}});
  ASSERT_FALSE(blank.ok);
  EXPECT_EQ(blank.value, "集合名不能为空");
  // Both calls were refused before any folder was created.
  EXPECT_FALSE(fs::exists(base()));
}

// Null is reserved for a collection that does not exist. If a failed read gave null too, a caller
// could take existing data for absent and replace it.
TEST_F(ExtData, AReadThatFailsIsAnErrorNeverNull) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  // The FIFO has no writer, so an ordinary blocking open would hang the test instead of failing
  // it. The link points to itself and can never be resolved.
  const Case cases[] = {
      {"bytes that are not UTF-8", [](const fs::path& p) { put(p, "{\"a\":\"\xff\"}"); }},
      {"a folder in its place", [](const fs::path& p) { fs::create_directories(p); }},
      {"a FIFO in its place",
       [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       }},
      {"a link that loops",
       [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         fs::create_symlink(p.filename(), p);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate name for each case, broken0 to broken3, keeps the files from colliding.
    std::string name = "broken" + std::to_string(n++);
    c.make(base() / (name + ".json"));
    auto r = read(name);
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.value.is_string() && !r.value.get<std::string>().empty());
  }
  // The superuser can read files whatever their permission bits say, so this part would prove
  // nothing there.
  if (::geteuid() != 0) {
    put(base() / "locked.json", "{\"keep\":1}");
    fs::permissions(base() / "locked.json", fs::perms::none);
    EXPECT_FALSE(read("locked").ok);
    // Nor is a file that could not be read ever written over.
    EXPECT_FALSE(write("locked", "{}").ok);
    // Read permission has to come back before slurp(), which would otherwise return an empty
    // string.
    fs::permissions(base() / "locked.json", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(slurp(base() / "locked.json"), "{\"keep\":1}");
  }
}

TEST_F(ExtData, ACollectionThatIsNotAJsonObjectIsKeptAsideBeforeTheNextWrite) {
  // All three texts can be read as bytes but are not a JSON object: an array, broken syntax and
  // invalid UTF-8. Such content is copied aside and the write goes on, whereas a file that cannot
  // be read makes the write fail.
  for (const char* text : {"[1,2]", "{broken", "\xff\xfe"}) {
    SCOPED_TRACE(text);
    // Clears the copy from the round before, so exactly two files are expected each time.
    fs::remove_all(base());
    put(base() / "recents.json", text);
    ASSERT_TRUE(write("recents", R"({"b":{"id":"b"}})").ok);
    EXPECT_EQ(slurp(base() / "recents.json"), R"({"b":{"id":"b"}})");
    auto names = files_in(base());
    ASSERT_EQ(names.size(), 2u);
    // The names are sorted and "recents.json" is a prefix of the copy's name, so the copy comes
    // second.
    EXPECT_EQ(names[1].rfind("recents.json.corrupt-", 0), 0u) << names[1];
    EXPECT_EQ(slurp(base() / names[1]), text);
  }
  // A valid collection is simply replaced.
  ASSERT_TRUE(write("recents", "{}").ok);
  EXPECT_EQ(files_in(base()).size(), 2u);
}

TEST_F(ExtData, ALeftoverTemporaryFileIsNeverReusedOrTruncated) {
  put(base() / "recents.json.tmp.0", "left by an earlier run");
  ASSERT_TRUE(write("recents", "{}").ok);
  // The planted file has to survive unchanged, so a write may neither truncate it nor rename it
  // over the collection.
  EXPECT_EQ(slurp(base() / "recents.json.tmp.0"), "left by an earlier run");
  EXPECT_EQ(slurp(base() / "recents.json"), "{}");
}

TEST_F(ExtData, AReadOnlyFolderKeepsTheOldText) {
  ASSERT_TRUE(write("recents", R"({"old":{"id":"old"}})").ok);
  bool mounted = false;
  if (::geteuid() == 0) {
    // Permissions do not stop the superuser; a read-only bind mount does.
    if (::mount(base().c_str(), base().c_str(), nullptr, MS_BIND, nullptr) != 0)
      GTEST_SKIP() << "bind mounts are not permitted here";
    // The bind mount has to exist first; the remount then makes just that mount read-only and
    // leaves the file system beneath it alone.
    mounted = ::mount(nullptr, base().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (!mounted) {
      ::umount2(base().c_str(), MNT_DETACH);
      // Skipping returns from the test at once, so the bind mount has to be detached before this.
      GTEST_SKIP() << "read-only remounts are not permitted here";
    }
  } else {
    // Read and execute still allow listing and entering the folder, but no file can be created or
    // renamed in it.
    fs::permissions(base(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  auto r = write("recents", R"({"new":{"id":"new"}})");
  // Detached before the assertions, because a failing ASSERT returns early and the mount would
  // then block the fixture's clean-up.
  if (mounted) ::umount2(base().c_str(), MNT_DETACH);
  ASSERT_FALSE(r.ok);
  EXPECT_FALSE(r.value.get<std::string>().empty());
  EXPECT_EQ(slurp(base() / "recents.json"), R"({"old":{"id":"old"}})");
}

TEST_F(ExtData, TwoThreadsWritingOneCollection) {
  constexpr int kEach = 50;
  // The two texts differ in length and filler, so a mixed or cut-off result would equal neither.
  const std::string a = R"({"from":"a","pad":")" + std::string(20000, 'a') + R"("})";
  const std::string b = R"({"from":"b","pad":")" + std::string(30000, 'b') + R"("})";
  std::vector<std::thread> threads;
  for (const std::string* text : {&a, &b}) {
    threads.emplace_back([&, text] {
      // Calls the function directly instead of going through the app, so both threads contend
      // inside the write itself.
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(write_ext_data(data, "shared", *text, std::nullopt).ok());
    });
  }
  for (auto& t : threads) t.join();
  std::string final_text = slurp(base() / "shared.json");
  // Either thread may finish last, so both texts are valid results.
  EXPECT_TRUE(final_text == a || final_text == b);
  // A single file after 100 writes means no temporary file was left and no writer met a
  // half-written text, which would have been kept aside as corrupt.
  EXPECT_EQ(files_in(base()), std::vector<std::string>{"shared.json"});
}

}  // namespace
