/*
 * Runs the export_pdf command from call to reply inside a fake application and checks the answer,
 * the files on disk and what is left behind. The fixture plays the web engine at two points: when
 * a paper window is built it fetches the staged page and acts out the load, and when printing is
 * asked for it passes the request to a replaceable print function. Time comes from a clock moved
 * by hand, so limits of 20 and 120 seconds pass without real waiting. The last test calls the
 * paper scheme directly, without an application.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "bridge/dispatcher.h"
#include "documents/pdf_export.h"
#include "documents/save_choices.h"
#include "host/fake/fake_app.h"
#include "shell/window_hooks.h"

namespace fs = std::filesystem;
using host::fake::FakeWindow;

namespace {

// A clock that stands still until the test moves it.
class HandClock : public PaperClock {
 public:
  // The mutex lets one thread read the time while another moves it.
  time_point now() const override {
    std::lock_guard lock(mu_);
    return now_;
  }
  // Ignores the deadline and returns after about a millisecond of real time, or sooner when
  // notified. advance does not notify anyone, so the caller has to loop and compare now() with its
  // deadline again; that is how it notices a jump of the clock.
  void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, time_point) const override {
    cv.wait_for(lock, std::chrono::milliseconds(1));
  }
  // Tests step just past a limit: 21 seconds for the load limit of 20, and 121 for the print limit
  // of 120.
  void advance(std::chrono::seconds by) {
    std::lock_guard lock(mu_);
    now_ += by;
  }

 private:
  mutable std::mutex mu_;
  time_point now_{};
};

// Creates the file even when bytes is empty, which the zero-byte cases rely on. The stream closes
// on return, so the content is in the file before an engine reports back. A missing parent folder
// fails silently here.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, so a missing PDF shows up as a failed
// comparison and not as a crash.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr const char* kHtml = "<!doctype html><html><body><h1>报告</h1></body></html>";
constexpr const char* kPdf = "%PDF-1.7\n% a small but real start\n";

// The application with the real dispatcher and window hook, one editor
// window, a hub on a hand clock, and a paper window and printer that behave
// as each test says.
struct PdfExport : ::testing::Test {
  // What the paper window does once built: report a full load, stay silent while the clock jumps
  // past the load limit, or go away before it has loaded.
  enum class Load { Finishes, Never, WindowCloses };

  // The hub gets the hand clock before the application starts, and the hub and the save choices
  // are the same objects the fixture keeps. Tests can therefore look at the busy flag and job
  // count, or note a choice, from outside.
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/ravlo-pdf-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    hub = std::make_shared<PaperHub>();
    hub->clock = clock;
    host::Builder b;
    b.invoke_handler(&bridge::invoke_dispatcher);
    b.on_window_event(&on_window_event);
    ASSERT_TRUE(b.manage(hub).ok());
    ASSERT_TRUE(b.manage(choices).ok());
    host::Context ctx;
    ctx.windows.push_back(host::WindowOptions{});
    app = std::make_unique<host::fake::FakeApp>(std::move(b), ctx);
    ASSERT_TRUE(app->start().ok());

    app->on_window_built = [this](FakeWindow& w) {
      // With a start position of 0, rfind can match only at the front, so this is a starts-with
      // test. Windows with other labels, such as "main", are left alone.
      if (w.label().rfind("pdf-export-", 0) != 0) return;
      papers.push_back(w.options());
      // The record must not keep the window's page-load handler alive.
      papers.back().on_page_load = nullptr;
      // What the paper scheme answers while the window loads.
      host::SchemeRequest request;
      // The job number is taken from the label: "pdf-export-1" asks for "/doc/1".
      request.path = "/doc/" + w.label().substr(std::string("pdf-export-").size());
      // The page must be fetched now, because it is no longer served once the export has ended.
      served.push_back(serve_paper_request(hub.get(), request));
      switch (load) {
        case Load::Finishes:
          w.report_page_load(host::WindowEvent::Kind::PageLoadStarted);
          w.report_page_load(host::WindowEvent::Kind::PageLoadFinished);
          break;
        // No load event is sent. The jump of 21 seconds alone ends the wait for the page.
        case Load::Never: clock->advance(std::chrono::seconds(21)); break;
        case Load::WindowCloses: {
          std::string label = w.label();
          // The close is handed to the main thread and not done inside the window's own build
          // callback. The label is copied so that the task can look the window up again without
          // holding on to w.
          app->run_on_main([this, label] { (void)app->window(label)->destroy(); });
          break;
        }
      }
    };
    // Looks up print at the time of the call, so a test can replace it after SetUp. Returning ok()
    // says only that the request was taken; the result of printing travels through done.
    app->printer = [this](FakeWindow&, const host::PdfPrintRequest& request, host::PrintDone done) {
      requests.push_back(request);
      print(request, std::move(done));
      return ok();
    };
  }

  // remove_all deletes a symbolic link itself and does not follow it. That matters because one
  // test places a link to /etc in this folder.
  void TearDown() override { fs::remove_all(dir); }

  // Makes the call, then runs the tasks waiting on the main thread, so window checks made
  // afterwards see the final state. If no answer came, the expectation fails and a default answer
  // is returned, which spares callers an empty optional.
  host::fake::CallAnswer export_to(const std::string& html, const std::string& dest) {
    auto answer = app->call("main", "export_pdf", Json{{"html", html}, {"destPath", dest}});
    EXPECT_TRUE(answer.has_value());
    // The paper window's close was asked for on the main thread.
    app->pump();
    return answer.value_or(host::fake::CallAnswer{});
  }

  // Expects a refusal and returns its text. An answer that is not a string is returned as JSON, so
  // a wrong kind of answer appears in the caller's comparison.
  std::string failure(const std::string& dest, const std::string& html = kHtml) {
    auto answer = export_to(html, dest);
    EXPECT_FALSE(answer.ok) << answer.value.dump();
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
  }

  // Shared with the hub, so that moving it from a test moves the time the export sees.
  std::shared_ptr<HandClock> clock = std::make_shared<HandClock>();
  std::shared_ptr<PaperHub> hub;
  std::shared_ptr<SaveChoices> choices = std::make_shared<SaveChoices>();
  std::unique_ptr<host::fake::FakeApp> app;
  fs::path dir;
  // Read anew for each paper window, so a test may change it between two exports.
  Load load = Load::Finishes;
  // The engine: writes a small PDF and says it printed.
  std::function<void(const host::PdfPrintRequest&, host::PrintDone)> print = [](const host::PdfPrintRequest& r,
                                                                                host::PrintDone done) {
    // The file has to be written before done is called, as the export looks at it after the
    // report.
    write_file(r.dest_path, kPdf);
    done(host::PrintReport{true, {}});
  };
  // These three records grow over all exports of one test and are not cleared, so index 0 belongs
  // to the first export.
  std::vector<host::WindowOptions> papers;
  std::vector<host::SchemeResponse> served;
  std::vector<host::PdfPrintRequest> requests;
};

std::string body_of(const host::SchemeResponse& r) { return std::string(r.body.begin(), r.body.end()); }

// Covers bad destinations of several kinds and checks afterwards that no window was opened, no job
// number used and no busy flag left set.
TEST_F(PdfExport, RefusalsComeInOrderBeforeAnythingIsStartedOrTaken) {
  fs::create_directory_symlink("/etc", dir / "link");
  const std::string d = dir.string();
  struct Case {
    std::string html, dest, message;
  };
  // The first two rows are wrong in both arguments, which shows the order of the checks. The
  // second is made of an ideographic and a no-break space, so blank means more than ASCII white
  // space. A file named just ".pdf" is refused too: the ending needs a name in front of it.
  const std::vector<Case> cases = {
      // A blank paper is refused before its destination is looked at.
      {" \n\t ", "relative.pdf", "纸面文档是空的，没有可排版的东西"},
      {"\u3000\u00a0", "/", "纸面文档是空的，没有可排版的东西"},
      {kHtml, "relative/a.pdf", "导出目标必须是绝对路径：relative/a.pdf"},
      {kHtml, "/", "导出目标不能是文件系统根目录：/"},
      {kHtml, d + "/report.pdf.txt", "导出目标必须以 .pdf 结尾：" + d + "/report.pdf.txt"},
      {kHtml, d + "/report", "导出目标必须以 .pdf 结尾：" + d + "/report"},
      {kHtml, d + "/.pdf", "导出目标必须以 .pdf 结尾：" + d + "/.pdf"},
      {kHtml, "/etc/x.pdf", "拒绝导出到系统敏感位置：/etc/x.pdf（命中 /etc）"},
      {kHtml, d + "/a/../x.pdf", "拒绝含 .. 的路径：" + d + "/a/../x.pdf"},
      // A folder reached through a link is judged where it really is.
      {kHtml, d + "/link/x.pdf", "拒绝导出到系统敏感位置：" + d + "/link/x.pdf（命中 /etc）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dest);
    EXPECT_EQ(failure(c.dest, c.html), c.message);
  }
  // Checked once after the whole table, so a single row that got too far would show here.
  EXPECT_TRUE(papers.empty());
  EXPECT_EQ(hub->jobs.load(), 0u);
  EXPECT_FALSE(hub->busy.load());
}

// The reply names the command and the missing key and is none of the export's own messages, so
// decoding fails before the export checks anything.
TEST_F(PdfExport, ArgumentsAreDecodedByKeyFirst) {
  auto answer = app->call("main", "export_pdf", Json{{"html", kHtml}});
  // The optional is tested first, so a missing answer fails the assertion without being read.
  ASSERT_TRUE(answer && !answer->ok);
  EXPECT_EQ(answer->value,
            "invalid args `destPath` for command `export_pdf`: command export_pdf missing required key destPath");
}

TEST_F(PdfExport, APaperIsServedToAHiddenScriptlessWindowAndPrintedOnA4) {
  // The ending is accepted in capitals, and the reply must return the path with its spelling
  // unchanged.
  const std::string dest = (dir / "Report.PDF").string();
  auto answer = export_to(kHtml, dest);
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value, (Json{{"path", dest}, {"loadTimedOut", false}}));
  EXPECT_EQ(read_file(dest), kPdf);

  ASSERT_EQ(papers.size(), 1u);
  const host::WindowOptions& paper = papers[0];
  EXPECT_EQ(paper.label, "pdf-export-1");
  EXPECT_EQ(paper.url, "ravlomd-paper://localhost/doc/1");
  EXPECT_EQ(paper.title, "ravloMD 正在导出 PDF");
  // This is A4 in CSS pixels, 96 to the inch: 210 / 25.4 * 96 is 793.7, rounded to 794, and 297 /
  // 25.4 * 96 is 1122.5, rounded to 1123.
  EXPECT_EQ(paper.width, 794);
  EXPECT_EQ(paper.height, 1123);
  // One expression covers six flags. A single true one fails it, though the report does not say
  // which.
  EXPECT_FALSE(paper.visible || paper.decorations || paper.focus || paper.bridge || paper.javascript ||
               paper.navigation);

  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].status, 200);
  EXPECT_EQ(served[0].mime, "text/html; charset=utf-8");
  EXPECT_EQ(body_of(served[0]), kHtml);
  EXPECT_EQ(served[0].headers, (std::vector<std::pair<std::string, std::string>>{{"cache-control", "no-store"}}));

  ASSERT_EQ(requests.size(), 1u);
  // The engine prints into a file of the export's own, named by its descriptor.
  EXPECT_EQ(requests[0].dest_path.rfind("/proc/" + std::to_string(::getpid()) + "/fd/", 0), 0u)
      << requests[0].dest_path;
  EXPECT_EQ(requests[0].page_width_mm, 210);
  EXPECT_EQ(requests[0].page_height_mm, 297);
  EXPECT_EQ(requests[0].margin_mm, 0);
  EXPECT_EQ(requests[0].scale, 1.0);
  EXPECT_TRUE(requests[0].print_backgrounds);
  EXPECT_FALSE(requests[0].headers_and_footers);

  // Nothing outlives the export: the window, the staged paper, the busy flag.
  EXPECT_EQ(app->window_labels(), std::vector<std::string>{"main"});
  host::SchemeRequest again;
  again.path = "/doc/1";
  // The address that returned the page during the export now gets the stale answer, which shows
  // the staged copy was dropped.
  EXPECT_EQ(body_of(serve_paper_request(hub.get(), again)), "stale paper");
  EXPECT_FALSE(hub->busy.load());
}

TEST_F(PdfExport, APaperThatNeverFinishesLoadingIsPrintedAfterTheLoadLimit) {
  load = Load::Never;
  const std::string dest = (dir / "slow.pdf").string();
  auto answer = export_to(kHtml, dest);
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  // A slow page is not an error: the PDF is still printed, and loadTimedOut is the sign that
  // something may be missing from it.
  EXPECT_EQ(answer.value, (Json{{"path", dest}, {"loadTimedOut", true}}));
  EXPECT_EQ(requests.size(), 1u);
}

// Both rows end at the print limit. The second also ran past the load limit, and its message adds
// the likely cause, an image from the network that does not respond.
TEST_F(PdfExport, APrintThatHangsIsGivenUpAtItsLimitAndNamesTheLoadLimitWhenThatPassedToo) {
  struct Case {
    Load load;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Load::Finishes, "排版超过 120 秒没有回音，已中止。文档很长或图片很大时可以再试一次。"},
      {Load::Never,
       "排版超过 120 秒没有回音，已中止。这篇的纸面在 20 秒内也没加载完，大概率是文档里有不响应的网络图片；"
       "把那几张图换成本地图片再导一次。"},
  };
  // Keeps the callbacks alive. If they were destroyed when print returned, the export would see a
  // broken reply channel and give a different message than the timeout.
  std::vector<host::PrintDone> held;
  print = [&](const host::PdfPrintRequest& r, host::PrintDone done) {
    write_file(r.dest_path, "%PDF-1.7 half");
    held.push_back(std::move(done));
    // The jump happens inside the print call, so the limit has already passed when the export
    // starts to wait for the answer.
    clock->advance(std::chrono::seconds(121));
  };
  for (const auto& c : cases) {
    load = c.load;
    const fs::path dest = dir / "hang.pdf";
    // The same name serves both rows, so the second also shows that the first left nothing in the
    // way.
    EXPECT_EQ(failure(dest.string()), c.message);
    // The half-written new file is removed.
    EXPECT_FALSE(fs::exists(dest));
  }
  // A late answer of the engine reaches nobody.
  for (auto& done : held) done(host::PrintReport{true, {}});
  EXPECT_EQ(app->window_labels(), std::vector<std::string>{"main"});
}

// The clock is not moved here, so the load limit cannot be what ends the wait; the failure has to
// come from the window going away.
TEST_F(PdfExport, AWindowClosedBeforeItsPaperLoadedWritesNothing) {
  load = Load::WindowCloses;
  const fs::path dest = dir / "closed.pdf";
  EXPECT_EQ(failure(dest.string()), "排版用的窗口在加载完成前就收了，已中止，没有写出文件。");
  EXPECT_TRUE(requests.empty());
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_FALSE(hub->busy.load());
}

TEST_F(PdfExport, AFailedPrintRemovesOnlyAFileItMadeAndKeepsOneThatWasThere) {
  using Engine = std::function<void(const host::PdfPrintRequest&, host::PrintDone)>;
  // An engine that wrote part of the file and gives a reason. The reason must appear in the
  // message.
  const Engine fails = [](const host::PdfPrintRequest& r, host::PrintDone done) {
    write_file(r.dest_path, "%PDF-1.7 cut");
    done(host::PrintReport{false, "No space left on device"});
  };
  // Fails without a reason, so the message has to supply its own explanation.
  const Engine declines = [](const host::PdfPrintRequest& r, host::PrintDone done) {
    write_file(r.dest_path, "");
    done(host::PrintReport{false, {}});
  };
  // Reports success but leaves zero bytes. The export must check the file and not rely on the
  // report alone.
  const Engine empty = [](const host::PdfPrintRequest& r, host::PrintDone done) {
    write_file(r.dest_path, "");
    done(host::PrintReport{true, {}});
  };
  // The engine goes away without answering.
  const Engine silent = [](const host::PdfPrintRequest& r, host::PrintDone) { write_file(r.dest_path, "%PDF"); };
  struct Case {
    const char* name;
    Engine engine;
    bool existed;
    std::string message;
  };
  // The silent engine returns without calling done, which destroys the callback. That must end the
  // wait at once with its own message, since the clock stands still and no limit would ever pass.
  const std::vector<Case> cases = {
      {"fails", fails, false, "排版失败：No space left on device"},
      {"fails", fails, true, "排版失败：No space left on device"},
      {"declines", declines, false, "排版引擎说这一篇排不出来（没有给原因，通常是文档过大或磁盘已写满）"},
      {"empty", empty, false, "排版引擎交回了一个 0 字节的文件"},
      {"empty", empty, true, "排版引擎交回了一个 0 字节的文件"},
      {"silent", silent, false, "排版引擎的回音通道断了（回调没送达），已中止。"},
      {"silent", silent, true, "排版引擎的回音通道断了（回调没送达），已中止。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.existed ? " over a file" : " on a new file"));
    const fs::path dest = dir / "out.pdf";
    // Clears what the row before left behind. Removing a file that is not there is not an error.
    fs::remove(dest);
    if (c.existed) write_file(dest, "the user's earlier PDF");
    print = c.engine;
    EXPECT_EQ(failure(dest.string()), c.message);
    // The engine wrote only into a file of its own, which is gone again;
    // the file that was there is whole.
    EXPECT_EQ(fs::exists(dest), c.existed);
    if (c.existed) {
      EXPECT_EQ(read_file(dest), "the user's earlier PDF");
    }
    // Counts everything in the folder, so a working file left under another name is caught too.
    // The one entry allowed is the user's earlier PDF.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), c.existed ? 1 : 0);
  }
  EXPECT_FALSE(hub->busy.load());
}

// Links are never followed: one at the final name is replaced only when the
// user chose that name in the save dialog, and a folder swapped for a link
// after the call does not move where the PDF lands.
TEST_F(PdfExport, TheDestinationIsResolvedOnceAndALinkAtItIsNeverFollowed) {
  fs::create_directories(dir / "home");
  write_file(dir / "home/.bashrc", "export PATH\n");
  fs::create_symlink(dir / "home/.bashrc", dir / "evil.pdf");
  const std::string evil = (dir / "evil.pdf").string();
  // No choice has been noted for this path yet, so the link is refused. The checks below show that
  // neither the link nor its target was touched and that nothing was printed.
  EXPECT_EQ(failure(evil), "导出目标是一个符号链接，不会顺着它写，也不会替换它：" + evil);
  EXPECT_TRUE(fs::is_symlink(dir / "evil.pdf"));
  EXPECT_EQ(read_file(dir / "home/.bashrc"), "export PATH\n");
  EXPECT_TRUE(requests.empty());

  // Chosen in the dialog: the link itself gives way to the PDF.
  choices->note(evil);
  // The same path is now accepted. The PDF takes the place of the link, so the target keeps its
  // text; writing through the link would have overwritten it.
  auto chosen = export_to(kHtml, evil);
  ASSERT_TRUE(chosen.ok) << chosen.value.dump();
  EXPECT_FALSE(fs::is_symlink(dir / "evil.pdf"));
  EXPECT_EQ(read_file(dir / "evil.pdf"), kPdf);
  EXPECT_EQ(read_file(dir / "home/.bashrc"), "export PATH\n");

  // The folder is swapped for a link to a secret store while the engine
  // prints: the PDF still lands in the folder the call named.
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "ssh");
  // Renames the real folder away and puts a link to "ssh" in its place before writing. The write
  // still works because the request names an open descriptor and not a path through "out".
  print = [this](const host::PdfPrintRequest& r, host::PrintDone done) {
    fs::rename(dir / "out", dir / "out-real");
    fs::create_directory_symlink(dir / "ssh", dir / "out");
    write_file(r.dest_path, kPdf);
    done(host::PrintReport{true, {}});
  };
  auto swapped = export_to(kHtml, (dir / "out/report.pdf").string());
  ASSERT_TRUE(swapped.ok) << swapped.value.dump();
  // The PDF is found under the folder's new name, so the export held on to the folder itself and
  // did not look its path up again at the end.
  EXPECT_EQ(read_file(dir / "out-real/report.pdf"), kPdf);
  EXPECT_TRUE(fs::is_empty(dir / "ssh"));
}

// The second call is made from inside the first one's print step, so the first is certain to be
// running and no thread timing is involved. A second call that waited its turn would hang, because
// the first cannot finish until print returns.
TEST_F(PdfExport, ASecondExportWhileOneRunsIsRefusedAtOnceAndTheFirstFinishes) {
  std::optional<host::fake::CallAnswer> second;
  const std::string first_dest = (dir / "first.pdf").string();
  print = [&](const host::PdfPrintRequest& r, host::PrintDone done) {
    // Uses app->call directly and not export_to, which would also run main-thread tasks in the
    // middle of the first export.
    second = app->call("main", "export_pdf", Json{{"html", kHtml}, {"destPath", (dir / "second.pdf").string()}});
    write_file(r.dest_path, kPdf);
    done(host::PrintReport{true, {}});
  };
  auto first = export_to(kHtml, first_dest);
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->ok);
  EXPECT_EQ(second->value, "已经有一篇文档在排版了，请等它结束");
  EXPECT_TRUE(first.ok) << first.value.dump();
  EXPECT_EQ(read_file(first_dest), kPdf);
  EXPECT_FALSE(fs::exists(dir / "second.pdf"));
  // The refused call opened no paper window.
  EXPECT_EQ(papers.size(), 1u);
}

// The first export takes number 1 and fails when its window closes. "b.txt" is refused for its
// ending and takes none, so the third call gets number 2. A number is not reused after a failure.
TEST_F(PdfExport, JobNumbersGrowAcrossFailedExportsAndRefusalsTakeNone) {
  load = Load::WindowCloses;
  (void)failure((dir / "a.pdf").string());
  (void)failure((dir / "b.txt").string());
  load = Load::Finishes;
  EXPECT_TRUE(export_to(kHtml, (dir / "c.pdf").string()).ok);
  ASSERT_EQ(papers.size(), 2u);
  EXPECT_EQ(papers[0].label, "pdf-export-1");
  EXPECT_EQ(papers[1].label, "pdf-export-2");
  EXPECT_EQ(hub->jobs.load(), 2u);
}

// A path that ends in a readable number but does not name a staged paper is stale; one without
// such a number is not found. Both have status 404 and differ in the body.
TEST(PaperScheme, RequestsAnswerTheStagedPaperStalePaperOrNotFound) {
  PaperHub hub;
  hub.staged[7] = "<p>seven</p>";
  struct Case {
    std::string path;
    int status;
    std::string body;
  };
  // "+7" is read as 7 and a doubled leading slash is tolerated, while "-7" is not a valid number.
  // 18446744073709551616 is 2^64, one more than an unsigned 64-bit value can hold, and must be
  // rejected and not wrap around to 0.
  const std::vector<Case> staged = {
      {"/doc/7", 200, "<p>seven</p>"},
      {"/doc/+7", 200, "<p>seven</p>"},
      {"//doc/7", 200, "<p>seven</p>"},
      {"/doc/8", 404, "stale paper"},
      {"/x/7", 404, "stale paper"},
      {"/doc/x", 404, "not found"},
      {"/doc/", 404, "not found"},
      {"/doc/-7", 404, "not found"},
      {"/doc/18446744073709551616", 404, "not found"},
      {"/favicon.ico", 404, "not found"},
      {"", 404, "not found"},
  };
  for (const auto& c : staged) {
    SCOPED_TRACE(c.path);
    host::SchemeRequest request;
    request.path = c.path;
    auto res = serve_paper_request(&hub, request);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(body_of(res), c.body);
    // Error answers are plain text, but like the page itself they must not be cached.
    EXPECT_EQ(res.mime, c.status == 200 ? "text/html; charset=utf-8" : "text/plain; charset=utf-8");
    EXPECT_EQ(res.headers, (std::vector<std::pair<std::string, std::string>>{{"cache-control", "no-store"}}));
  }
  // After the export ended, the same address is stale.
  drop_paper(hub, 7);
  drop_paper(hub, 7);
  // The paper was dropped twice above, so dropping a number that is no longer staged must do no
  // harm.
  host::SchemeRequest request;
  request.path = "/doc/7";
  EXPECT_EQ(body_of(serve_paper_request(&hub, request)), "stale paper");
}

}  // namespace
