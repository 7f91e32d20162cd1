/*
 * Checks the start-up timing and the performance diagnostics: the switch that turns them on,
 * elapsed times, the trace of start steps and the commands that report them. The clock and trace
 * tests use made-up instants counted from a fixed start, so their numbers are exact. The command
 * tests build a fake app over a temporary folder with diagnostics on or off, then compare its
 * answers, the files it wrote and the error stream.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/boot_timing.h"
#include "app/catalogue.h"
#include "host/fake/fake_app.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using host::fake::FakeApp;

// Blanks, leading zeros and words all count as off. So does a null pointer, which is what getenv
// gives for an unset variable.
TEST(BootTiming, DiagnosticSwitchIsExactlyOne) {
  EXPECT_TRUE(DiagMode::parse("1"));
  for (const char* off : {"1 ", "01", "true", "TRUE", "", " 1", "2"}) EXPECT_FALSE(DiagMode::parse(off)) << off;
  EXPECT_FALSE(DiagMode::parse(nullptr));
}

TEST(BootTiming, ElapsedTimesInWholeMilliseconds) {
  auto start = std::chrono::steady_clock::time_point(10s);
  BootClock clock(start);
  // 1999 µs is cut down to 1 ms, not rounded to 2. The setup time is null until it has been
  // marked.
  EXPECT_EQ(boot_timing_json(clock, start + 1999us), (Json{{"processElapsedMs", 1}, {"setupElapsedMs", nullptr}}));
  EXPECT_TRUE(clock.mark_setup(start + 250ms));
  // The second mark is refused and changes nothing, so the answer below still shows 250 and not
  // 900.
  EXPECT_FALSE(clock.mark_setup(start + 900ms));
  EXPECT_EQ(boot_timing_json(clock, start + 3s), (Json{{"processElapsedMs", 3000}, {"setupElapsedMs", 250}}));
  // A span that would be negative counts as 0.
  EXPECT_EQ(whole_millis(start, start - 5ms), 0u);
  // Keys in this order.
  EXPECT_EQ(boot_timing_json(clock, start).dump(), R"({"processElapsedMs":0,"setupElapsedMs":250})");
}

TEST(BootTiming, StartTraceKeepsTheFirstInstantOfEachName) {
  auto start = std::chrono::steady_clock::time_point(10s);
  host::StartTrace trace;
  // A tmpfile is deleted when it is closed, so the echo can be read back without leaving a file
  // behind.
  std::FILE* echoed = std::tmpfile();
  ASSERT_NE(echoed, nullptr);
  trace.echo(echoed, start);
  // 12340 µs is 12.34 ms, which is reported with one decimal as 12.3.
  trace.mark("gtk.init", start + 12340us);
  trace.mark("asked /index.html", start + 300ms);
  trace.mark("gtk.init", start + 900ms);  // taken again: the first one stays
  // A step before the process start (a clock read on another thread) counts
  // as negative, not as a huge number.
  trace.mark("early", start - 1ms);
  BootClock clock(start);
  // Steps come in the order they were first marked, not sorted by time: "early" stays last
  // although its time is the smallest.
  EXPECT_EQ(start_steps_json(clock, trace),
            Json::parse(R"([["gtk.init",12.3],["asked /index.html",300.0],["early",-1.0]])"));
  // C requires a flush or a repositioning between writing to a stream and reading from it; rewind
  // also goes back to the first line.
  std::rewind(echoed);
  char buf[256] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, echoed);
  // The echo stops before its stream is closed: the marks below would
  // write into a freed stream.
  trace.echo(nullptr, start);
  std::fclose(echoed);
  EXPECT_EQ(std::string(buf, n), "STEP gtk.init 12.3\nSTEP asked /index.html 300.0\nSTEP early -1.0\n");

  // Full: later names are dropped, the kept ones stay as they were.
  for (size_t i = 0; i < host::StartTrace::kMaxMarks; ++i) trace.mark("served /a" + std::to_string(i), start + 1s);
  auto marks = trace.marks();
  ASSERT_EQ(marks.size(), host::StartTrace::kMaxMarks);
  EXPECT_EQ(marks.front().first, "gtk.init");
  // Three names were already held, so kMaxMarks - 3 of the new ones fit. They are numbered from 0,
  // which makes kMaxMarks - 4 the last one kept.
  EXPECT_EQ(marks.back().first, "served /a" + std::to_string(host::StartTrace::kMaxMarks - 4));
}

// Gives each test a temporary folder of its own and removes it with its contents afterwards. Apps
// made by the test keep their data folder inside it.
struct PerfReports : ::testing::Test {
  // The clock and the mode are handed to the builder as managed state before the app is made from
  // it. The data folder is only named here, not created, so a test can tell whether a command
  // created it.
  std::unique_ptr<FakeApp> make(bool diag) {
    host::Builder b;
    (void)b.manage(std::make_shared<BootClock>(std::chrono::steady_clock::now()));
    (void)b.manage(std::make_shared<DiagMode>(DiagMode{diag}));
    b.invoke_handler(bridge::invoke_dispatcher);
    auto app = std::make_unique<FakeApp>(std::move(b));
    app->set_app_data_dir((root / "com.ravlo.md").string());
    return app;
  }
  PerfReports() {
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/ravlo-perf-XXXXXX";
    root = mkdtemp(tmpl);
  }
  ~PerfReports() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(PerfReports, OffWritesNothing) {
  auto app = make(false);
  EXPECT_EQ(app->call("main", "is_perf_diagnostic_enabled")->value, false);
  EXPECT_FALSE(app->call("main", "get_boot_timing")->value.contains("steps"));
  auto r = app->call("main", "write_perf_report", Json{{"contents", "x"}});
  ASSERT_TRUE(r && !r->ok);
  EXPECT_EQ(r->value, "诊断模式未启用（请以 RAVLO_DEV_PERF=1 启动）");
  // The data folder itself is still absent, so the refusal came before any folder was made.
  EXPECT_FALSE(fs::exists(root / "com.ravlo.md"));
  // The argument is decoded first.
  auto missing = app->call("main", "write_perf_report");
  EXPECT_EQ(missing->value,
            "invalid args `contents` for command `write_perf_report`: command write_perf_report missing required key "
            "contents");
}

TEST_F(PerfReports, WritesIntoTheLogsFolder) {
  auto app = make(true);
  EXPECT_EQ(app->call("main", "is_perf_diagnostic_enabled")->value, true);
  auto timing = app->call("main", "get_boot_timing");
  ASSERT_TRUE(timing && timing->ok);
  // Nothing has marked the setup on the clock that make registered.
  EXPECT_EQ(timing->value["setupElapsedMs"], nullptr);
  // Diagnostic mode answers the start's steps too.
  EXPECT_TRUE(timing->value["steps"].is_array()) << timing->value;

  auto r = app->call("main", "write_perf_report", Json{{"contents", "boot.ready 12ms\n"}});
  ASSERT_TRUE(r && r->ok) << r->value;
  // The command answers with the path of the report it wrote, so the test needs no guess at the
  // varying part of the name.
  fs::path written = r->value.get<std::string>();
  EXPECT_EQ(written.parent_path(), root / "com.ravlo.md" / "logs");
  std::string name = written.filename().string();
  EXPECT_EQ(name.rfind("perf-", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".txt");
  std::ifstream in(written);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "boot.ready 12ms\n");
  // Only the report is left in the folder: no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(written.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(PerfReports, PageMarksGoToTheErrorStreamInDiagnosticModeOnly) {
  // -412.25 lies exactly halfway between two tenths and is expected as -412.2, the even one. 91.04
  // becomes 91.0, and the whole number 80 still gets a decimal.
  const Json marks = Json::parse(R"([["boot.processStart",-412.25],["boot.firstPaint",80],["boot.step.react",91.04]])");
  // The capture begins before the app is made, so output from building it would also break the
  // exact comparison.
  testing::internal::CaptureStderr();
  auto off = make(false)->call("main", "note_page_marks", Json{{"marks", marks}});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(off && !off->ok);
  EXPECT_EQ(off->value, "诊断模式未启用（请以 RAVLO_DEV_PERF=1 启动）");

  testing::internal::CaptureStderr();
  auto on = make(true)->call("main", "note_page_marks", Json{{"marks", marks}});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "PAGE boot.processStart -412.2\nPAGE boot.firstPaint 80.0\nPAGE boot.step.react 91.0\n");
  ASSERT_TRUE(on && on->ok) << on->value;
}

TEST(PageMarkLines, AnyUnfitMarkRefusesTheWholeList) {
  // A name that could end a line or start another kind of line, or a time
  // that is not a finite number, writes nothing at all.
  for (const char* bad : {R"({"a":1})", R"([["boot.a",1],["boot.b\nSTEP served /x",2]])", R"([["boot a",1]])",
                          R"([["",1]])", R"([["boot.a","12"]])", R"([["boot.a"]])", R"([["boot.a",1,2]])",
                          R"([[1,"boot.a"]])", R"([["boot.a",null]])"}) {
    // The second list shows the rule: "boot.a" alone would pass, but the line break in the other
    // name refuses both.
    EXPECT_FALSE(page_mark_lines(Json::parse(bad))) << bad;
  }
  // The longest name allowed has 100 characters: 101 are refused, and 100 are printed below.
  EXPECT_FALSE(page_mark_lines(Json::array({Json::array({std::string(101, 'a'), 1})})));
  EXPECT_EQ(page_mark_lines(Json::array({Json::array({std::string(100, 'a'), 1})})).value(),
            "PAGE " + std::string(100, 'a') + " 1.0\n");
  // An empty list is accepted and gives empty text, which is not the same as a refusal.
  EXPECT_EQ(page_mark_lines(Json::array()).value(), "");
}

TEST_F(PerfReports, AnUncreatableFolderIsReported) {
  auto app = make(true);
  // A plain file takes the place of the data folder, so the logs folder cannot be created below
  // it. The temporary stream closes at the end of this statement, before the command runs.
  std::ofstream(root / "com.ravlo.md") << "a file";
  auto r = app->call("main", "write_perf_report", Json{{"contents", "x"}});
  ASSERT_TRUE(r && !r->ok);
  // Only the beginning is compared; the text after the colon is left open.
  EXPECT_EQ(
      r->value.get<std::string>().rfind("无法创建日志目录 " + (root / "com.ravlo.md" / "logs").string() + "：", 0), 0u)
      << r->value;
}

}  // namespace
