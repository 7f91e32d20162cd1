/*
 * Keeps a bounded, ordered list of names with the instant each was first marked. One mutex guards
 * the list and the echo settings alike.
 */
#include "host/start_trace.h"

#include <algorithm>

namespace host {

void StartTrace::mark(std::string_view name, Clock::time_point at) {
  std::lock_guard lock(mu_);
  if (marks_.size() >= kMaxMarks) return;
  if (std::any_of(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.first == name; })) return;
  marks_.emplace_back(std::string(name), at);
  // Echoed under the lock, so lines follow the order of the marks; an instant 12.34 ms after
  // origin_ prints as 12.3.
  if (echo_) {
    const double ms = std::chrono::duration<double, std::milli>(at - origin_).count();
    std::fprintf(echo_, "STEP %.*s %.1f\n", static_cast<int>(name.size()), name.data(), ms);
    std::fflush(echo_);
  }
}

std::vector<StartTrace::Mark> StartTrace::marks() const {
  std::lock_guard lock(mu_);
  return marks_;
}

void StartTrace::echo(std::FILE* out, Clock::time_point origin) {
  std::lock_guard lock(mu_);
  echo_ = out;
  origin_ = origin;
}

StartTrace& start_trace() {
  static StartTrace trace;
  return trace;
}

}  // namespace host
