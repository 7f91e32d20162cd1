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

// Commands.
bridge::Answer cmd_get_boot_timing(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_is_perf_diagnostic_enabled(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_write_perf_report(host::App& app, const host::Invocation& inv);
