#pragma once
// Named instants of the program's start (set-up steps, the web view made, the
// page's load and its first requests served), taken on any thread and read
// back by the diagnostics. Only the first instant of each name is kept, and
// only the first kMaxMarks names: an asset asked for again later costs no
// entry.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

class StartTrace {
 public:
  static constexpr size_t kMaxMarks = 256;
  using Clock = std::chrono::steady_clock;
  using Mark = std::pair<std::string, Clock::time_point>;

  // Notes `name` at `at` unless it is noted already or the trace is full.
  void mark(std::string_view name, Clock::time_point at = Clock::now());
  // The marks in the order they were taken.
  std::vector<Mark> marks() const;
  // From now on each mark kept is also written to `out` as a line
  // "STEP <name> <milliseconds since origin>", as it is taken.
  void echo(std::FILE* out, Clock::time_point origin);

 private:
  mutable std::mutex mu_;
  std::vector<Mark> marks_;
  std::FILE* echo_ = nullptr;
  Clock::time_point origin_;
};

// The process's one trace.
StartTrace& start_trace();

}  // namespace host
