#pragma once
// Printing a page to PDF from a hidden paper window. The page hands over a
// complete HTML document (the paper); `export_pdf` stages it in the hub,
// opens an invisible, undecorated window without the command bridge or
// scripts that loads it through the paper scheme, waits for the load, prints
// it to the destination with fixed A4 settings and closes the window again.
// One export runs at a time in the whole process.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "host/host.h"

// Time as the export's two waits see it: the steady clock in the program; a
// clock the test moves by hand in tests.
class PaperClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~PaperClock() = default;
  virtual time_point now() const = 0;
  // Sleeps on `cv` (its lock held) until it is notified or, perhaps, until
  // `deadline` has come; the caller checks again either way.
  virtual void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          time_point deadline) const = 0;
};

// The steady clock.
std::shared_ptr<const PaperClock> steady_paper_clock();

// Managed state of the PDF export.
struct PaperHub {
  // The staged papers by job number, held only for an insertion, a removal
  // or a lookup with its copy.
  std::mutex mu;
  std::map<uint64_t, std::string> staged;
  // Set from an export's admission to its end.
  std::atomic<bool> busy{false};
  // Every admitted export takes the next number; numbers are never reused.
  std::atomic<uint64_t> jobs{0};
  std::shared_ptr<const PaperClock> clock = steady_paper_clock();
};

// How long the export waits for the paper to load and for the print.
inline constexpr std::chrono::seconds kPaperLoadLimit{20};
inline constexpr std::chrono::seconds kPaperPrintLimit{120};

// The label of the paper window of a job: "pdf-export-<job>".
std::string paper_window_label(uint64_t job);
// The address the paper window loads: "ravlomd-paper://localhost/doc/<job>".
std::string paper_address(uint64_t job);

// 404, plain text, not to be cached.
host::SchemeResponse paper_text_response(std::string_view text);
// The paper scheme's handler: "/doc/<job>" answers the staged paper of that
// job; a path of that shape that names no staged job, or another first
// segment, answers "stale paper"; everything else "not found".
host::SchemeResponse serve_paper_request(PaperHub* hub, const host::SchemeRequest& request);
// Forgets a job's paper; a missing one is no error.
void drop_paper(PaperHub& hub, uint64_t job);

// The success answer of `export_pdf`.
struct ExportPdfResult {
  std::string path;
  // The paper had not finished loading within the load limit and was
  // printed as far as it had loaded.
  bool load_timed_out = false;
};

// Exports `html` to `dest_path`; the failure is the message for the page.
// The destination's folder is resolved once to a descriptor; the engine
// prints into a new file of the export's own in that folder, which is then
// renamed over the destination's name there (a link at that name is replaced
// only when the user chose the name in the save dialog, and never followed),
// so a failed print leaves the destination as it was. Runs on a worker
// thread and blocks it while it waits; window work goes to the main thread.
Result<ExportPdfResult> export_pdf(host::App& app, PaperHub& hub, const std::string& html,
                                   const std::string& dest_path);

// The command `export_pdf` {html, destPath} -> {path, loadTimedOut}.
void cmd_export_pdf(host::App& app, host::Invocation& call);
