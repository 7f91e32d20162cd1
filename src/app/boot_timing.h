#pragma once
// Boot timing (process start, end of set-up) and, in diagnostic mode, the
// performance reports the page assembles.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "bridge/dispatcher.h"
#include "host/host.h"
#include "host/start_trace.h"

// Managed state: the process start and the write-once set-up instant.
class BootClock {
 public:
  explicit BootClock(std::chrono::steady_clock::time_point process_start) : process_start_(process_start) {}
  std::chrono::steady_clock::time_point process_start() const { return process_start_; }
  // Stores the set-up instant unless one is stored already; true when stored.
  bool mark_setup(std::chrono::steady_clock::time_point at);
  std::optional<std::chrono::steady_clock::time_point> setup_instant() const;

 private:
  std::chrono::steady_clock::time_point process_start_;
  // Nanoseconds since the clock's epoch; a page may read it while set-up
  // writes it, so it is one atomic cell rather than a locked optional.
  static constexpr int64_t kUnset = INT64_MIN;
  std::atomic<int64_t> setup_ns_{kUnset};
};

// Managed state: the diagnostic flag, fixed for the life of the process.
struct DiagMode {
  bool enabled = false;
  // On only when the value is exactly "1".
  static bool parse(const char* value);
  static DiagMode from_environment();
};

// Whole milliseconds from `from` to `to`; a negative span counts as 0.
uint64_t whole_millis(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to);

// {processElapsedMs, setupElapsedMs} as of `now`.
Json boot_timing_json(const BootClock& clock, std::chrono::steady_clock::time_point now);

// The start's named instants as [name, milliseconds since the process start]
// pairs, in the order they were taken, to a tenth of a millisecond.
Json start_steps_json(const BootClock& clock, const host::StartTrace& trace);

// Writes the report to <data dir>/logs/perf-<unix seconds>.txt and answers
// the file's path.
Result<std::string> write_perf_report(const DiagMode& mode, const std::string& app_data_dir,
                                      const std::string& contents);

// The page's start-up marks as lines "PAGE <name> <milliseconds on the page's
// clock>", one a mark, to a tenth of a millisecond. `marks` is a list of
// [name, milliseconds] pairs; a name is 1 to 100 of A-Z a-z 0-9 . _ - (no
// space or line break can make a line of another kind), a time a finite
// number. Anything else refuses the whole list.
Result<std::string> page_mark_lines(const Json& marks);

// Commands.
bridge::Answer cmd_get_boot_timing(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_is_perf_diagnostic_enabled(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_write_perf_report(host::App& app, const host::Invocation& inv);
// Diagnostic mode only: writes the page's marks to the error stream beside
// the start's steps, for a start without a driver to read them from the page.
bridge::Answer cmd_note_page_marks(host::App& app, const host::Invocation& inv);
