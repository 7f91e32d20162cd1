/*
 * Runs the two draft-mirror commands against real files in a temporary folder and checks both the
 * JSON answers and what is left on disk. A test seeds the main or temporary file with put(), sends
 * a command through call(), and the fake app passes it to dispatch(), which picks the command
 * function. Reading is lenient about bad file content, while merge arguments are decoded strictly.
 * The concurrency test skips the app and calls the underlying functions from several threads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "documents/draft_mirror.h"
#include "host/fake/fake_app.h"

namespace {

namespace fs = std::filesystem;
using host::fake::FakeApp;

// Routes the two commands under test; a false return reports any other name as not handled.
bool dispatch(host::App& app, host::Invocation& inv) {
  if (inv.command == "read_draft_mirror")
    cmd_read_draft_mirror(app, inv);
  else if (inv.command == "merge_draft_mirror")
    cmd_merge_draft_mirror(app, inv);
  else
    return false;
  return true;
}

// gtest builds a new fixture for each test, so no test sees another's folder or app.
struct DraftMirror : ::testing::Test {
  DraftMirror() {
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/ravlo-mirror-XXXXXX";
    root = mkdtemp(tmpl);
    // Only the path is set here. The folder itself is not created, which the tests for a first
    // merge and for refused arguments depend on.
    data = (root / "data" / "com.ravlo.md").string();
    host::Builder b;
    b.invoke_handler(dispatch);
    app = std::make_unique<FakeApp>(std::move(b));
    app->set_app_data_dir(data);
  }
  ~DraftMirror() override { fs::remove_all(root); }

  fs::path main_file() const { return fs::path(data) / "draft-buffer.json"; }
  fs::path temp_file() const { return fs::path(data) / "draft-buffer.json.tmp"; }
  // Creates missing parents and truncates an existing file. The stream is a temporary, so the text
  // is flushed and closed before the next statement runs a command.
  void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // A file that cannot be opened gives an empty string, so compare against non-empty text when the
  // file has to exist.
  std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // EXPECT is used because ASSERT cannot return from a function with a result; an unhandled
  // command yields a default answer after the failure is recorded.
  host::fake::CallAnswer call(const std::string& cmd, Json args = Json::object()) {
    auto a = app->call("main", cmd, std::move(args));
    EXPECT_TRUE(a.has_value());
    return a ? *a : host::fake::CallAnswer{};
  }
  host::fake::CallAnswer merge(Json upserts, Json deletes = Json::array()) {
    return call("merge_draft_mirror", Json{{"upserts", std::move(upserts)}, {"deletes", std::move(deletes)}});
  }
  // Leaving out the hash gives JSON null, the same value a read returns for an entry without a
  // usable hash.
  static Json entry(const std::string& id, const std::string& content, Json hash = nullptr) {
    return Json{{"id", id}, {"content", content}, {"baselineHash", std::move(hash)}};
  }

  fs::path root;
  std::string data;
  std::unique_ptr<FakeApp> app;
};

TEST_F(DraftMirror, NoFileReadsNullAndTheFirstMergeCreatesIt) {
  // Null means that no mirror exists yet, which differs from the empty list read from an existing
  // "[]" file.
  auto r = call("read_draft_mirror");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, nullptr);
  ASSERT_TRUE(merge(Json::array({entry("d1", "# hi", "0123abcd")})).ok);
  // Comparing the raw text also pins the key order and the absence of whitespace, which a
  // comparison of parsed values could miss.
  EXPECT_EQ(slurp(main_file()), R"([{"id":"d1","content":"# hi","baselineHash":"0123abcd"}])");
  EXPECT_FALSE(fs::exists(temp_file()));
  EXPECT_EQ(call("read_draft_mirror").value, Json::array({entry("d1", "# hi", "0123abcd")}));
}

TEST_F(DraftMirror, LenientReading) {
  struct Case {
    const char* file;
    Json expected;
  };
  // Text that is no JSON list reads as an empty list. Within a list each entry is judged alone: of
  // the five in the last case, "a" stays with its numeric hash turned to null, "d" stays without
  // its extra key, and the three lacking a string id or content are dropped.
  const Case cases[] = {
      {"[]", Json::array()},
      {"not json", Json::array()},
      {R"({"id":"x"})", Json::array()},
      {R"([{"id":"a","content":"A","baselineHash":7},{"id":1,"content":"B"},{"content":"C"},"s",
          {"id":"d","content":"D","extra":true}])",
       Json::array({entry("a", "A"), entry("d", "D")})},
  };
  for (const auto& c : cases) {
    put(main_file(), c.file);
    auto r = call("read_draft_mirror");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value, c.expected) << c.file;
  }
}

TEST_F(DraftMirror, ATemporaryFileHoldingAListWins) {
  put(main_file(), R"([{"id":"old","content":"o"}])");
  put(temp_file(), R"([{"id":"new","content":"n"}])");
  EXPECT_EQ(call("read_draft_mirror").value, Json::array({entry("new", "n")}));
  // The merge builds on the temporary list too: "new" gains "x", "old" from the main file is gone,
  // and the temporary file no longer exists afterwards.
  ASSERT_TRUE(merge(Json::array({entry("x", "X")})).ok);
  EXPECT_EQ(call("read_draft_mirror").value, Json::array({entry("new", "n"), entry("x", "X")}));
  EXPECT_FALSE(fs::exists(temp_file()));

  // A temporary file without a list must not hide the main file, whether its text is valid JSON or
  // broken.
  for (const char* ignored : {R"({"id":"obj"})", "[broken"}) {
    put(temp_file(), ignored);
    EXPECT_EQ(call("read_draft_mirror").value, Json::array({entry("new", "n"), entry("x", "X")})) << ignored;
  }
}

TEST_F(DraftMirror, AnUnreadableTemporaryFileFailsReadsAndMerges) {
  put(main_file(), "[]");
  // Unlike bad text, a read error is not skipped: falling back to the main file could silently
  // drop drafts held in the temporary one.
  fs::create_directories(temp_file());  // exists, cannot be read as text
  auto r = call("read_draft_mirror");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, "Is a directory");
  EXPECT_FALSE(merge(Json::array({entry("a", "A")})).ok);
  // Nothing to do: answered without touching the files.
  EXPECT_TRUE(merge(Json::array(), Json::array()).ok);
}

TEST_F(DraftMirror, MergeOrderAndReplacement) {
  // The later "b" replaces the earlier one, so four upserts give three entries. Order is by byte
  // value, which puts "B" (0x42) before "a" (0x61).
  ASSERT_TRUE(merge(Json::array({entry("b", "1"), entry("B", "2"), entry("a", "3"), entry("b", "4")})).ok);
  EXPECT_EQ(call("read_draft_mirror").value, Json::array({entry("B", "2"), entry("a", "3"), entry("b", "4")}));
  // Deleted and upserted in one call: present with the upserted values.
  ASSERT_TRUE(merge(Json::array({entry("a", "5")}), Json{"a", "B", "absent"}).ok);
  // Deletes act before upserts: "a" goes and returns with "5", "B" goes, and the unknown id is
  // ignored.
  EXPECT_EQ(call("read_draft_mirror").value, Json::array({entry("a", "5"), entry("b", "4")}));
  ASSERT_TRUE(merge(Json::array(), Json{"a", "b"}).ok);
  // Removing the last entry leaves an empty list on disk rather than no file, so a later read
  // gives [] and not null.
  EXPECT_EQ(slurp(main_file()), "[]");
}

TEST_F(DraftMirror, ACorruptMainFileIsKeptAsideBeforeItIsReplaced) {
  put(main_file(), "{ half a draft");
  EXPECT_EQ(call("read_draft_mirror").value, Json::array());
  ASSERT_TRUE(merge(Json::array({entry("a", "A")})).ok);
  std::vector<fs::path> kept;
  // The copy's name has a varying end, so it is found by prefix; rfind with position 0 is a
  // starts-with test.
  for (auto& e : fs::directory_iterator(data))
    if (e.path().filename().string().rfind("draft-buffer.json.corrupt-", 0) == 0) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(slurp(kept[0]), "{ half a draft");
  EXPECT_EQ(call("read_draft_mirror").value, Json::array({entry("a", "A")}));

  // Again within the same second: the first copy is not overwritten.
  put(main_file(), "second");
  ASSERT_TRUE(merge(Json::array({entry("b", "B")})).ok);
  size_t copies = 0;
  for (auto& e : fs::directory_iterator(data))
    if (e.path().filename().string().rfind("draft-buffer.json.corrupt-", 0) == 0) ++copies;
  EXPECT_EQ(copies, 2u);
  EXPECT_EQ(slurp(kept[0]), "{ half a draft");

  // A readable list is replaced without a copy.
  ASSERT_TRUE(merge(Json::array({entry("c", "C")})).ok);
  copies = 0;
  for (auto& e : fs::directory_iterator(data))
    if (e.path().filename().string().rfind("draft-buffer.json.corrupt-", 0) == 0) ++copies;
  EXPECT_EQ(copies, 2u);
}

TEST_F(DraftMirror, UpsertsAreDecodedStrictly) {
  struct Case {
    Json upserts;
    const char* message;
  };
  // The same faults that a file read tolerates are errors in a command, such as the hash 7, which
  // reading turns into null.
  const Case cases[] = {
      {Json::array({Json{{"content", "x"}}}), "missing field `id`"},
      {Json::array({Json{{"id", "a"}}}), "missing field `content`"},
      {Json::array({Json{{"id", 5}, {"content", "x"}}}), "invalid type: integer `5`, expected a string"},
      {Json::array({Json{{"id", "a"}, {"content", "x"}, {"baselineHash", 7}}}),
       "invalid type: integer `7`, expected a string"},
      {Json::array({Json::array({"a", "x", nullptr})}), "invalid type: sequence, expected struct MirrorEntry"},
      {Json::object(), "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    auto r = merge(c.upserts);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.value, std::string("invalid args `upserts` for command `merge_draft_mirror`: ") + c.message)
        << c.upserts.dump();
  }
  auto missing = call("merge_draft_mirror", Json{{"upserts", Json::array()}});
  EXPECT_EQ(missing.value,
            "invalid args `deletes` for command `merge_draft_mirror`: command merge_draft_mirror missing required key "
            "deletes");
  // Every refused call above failed before touching the disk, so not even the data folder exists.
  EXPECT_FALSE(fs::exists(data));
  // Absent and null hashes are both written as null.
  ASSERT_TRUE(merge(Json::array({Json{{"id", "a"}, {"content", "x"}}})).ok);
  EXPECT_EQ(call("read_draft_mirror").value, Json::array({entry("a", "x")}));
}

// Each merge reads, changes and rewrites the whole list, so overlapping merges without mutual
// exclusion would lose entries. The 4 threads add 40 distinct ids each, and all 160 must be there.
TEST_F(DraftMirror, ConcurrentMergesLoseNothing) {
  constexpr int kThreads = 4, kEach = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The loop variable t is captured by value because it changes while threads run; the other
    // captures stay alive until the joins.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string id = "t" + std::to_string(t) + "-" + std::to_string(i);
        ASSERT_TRUE(merge_draft_mirror(data, {MirrorEntry{id, "c", std::nullopt}}, {}).ok());
      }
    });
  }
  for (auto& th : threads) th.join();
  auto read = read_draft_mirror(data);
  ASSERT_TRUE(read.ok());
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ((*read)->size(), static_cast<size_t>(kThreads * kEach));
  // Ids sort as text, so "t0-10" comes before "t0-2".
  EXPECT_TRUE(std::is_sorted((*read)->begin(), (*read)->end(),
                             [](const MirrorEntry& a, const MirrorEntry& b) { return a.id < b.id; }));
}

// What start-up reads must never wait for a writer or read without end:
// a FIFO, a device or a link in a mirror file's place is an error at once,
// and the mirror keeps answering.
TEST_F(DraftMirror, OnlyRegularFilesAreRead) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"a link to a good list",
       [&](const fs::path& p) {
         // The target is a valid list, so this case fails only because the path is a link.
         put(root / "elsewhere.json", "[]");
         fs::create_symlink(root / "elsewhere.json", p);
       }},
  };
  for (const fs::path& target : {main_file(), temp_file()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(target.filename().string() + " as " + c.name);
      fs::create_directories(data);
      c.make(target);
      auto read = call("read_draft_mirror");
      EXPECT_FALSE(read.ok) << read.value.dump();
      EXPECT_FALSE(merge(Json::array({entry("a", "A")})).ok);
      // Removes the link itself and leaves its target alone. The merge after it shows that the
      // earlier error has not stuck.
      fs::remove(target);
      ASSERT_TRUE(merge(Json::array({entry("a", "A")})).ok);
      EXPECT_EQ(call("read_draft_mirror").value, Json::array({entry("a", "A")}));
      // Each of the six rounds starts without files, so a list written in one cannot affect the
      // next.
      fs::remove_all(data);
    }
  }
}

TEST_F(DraftMirror, UnwritableFolderAnswersTheSystemText) {
  // A regular file in the folder's place blocks the write even for the superuser, whom permission
  // bits would not stop.
  fs::create_directories(root / "data");
  put(root / "data" / "com.ravlo.md", "a file where the folder should be");
  auto r = merge(Json::array({entry("a", "A")}));
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.value.get<std::string>().empty());
}

}  // namespace
