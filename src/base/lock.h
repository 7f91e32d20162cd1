#pragma once
// Taking a lock whose failure the caller handles as its own error. C++
// mutexes never become poisoned; a lock() that throws is the one failure,
// and each caller decides what that means for the state the lock guards.
#include <mutex>
#include <optional>
#include <system_error>

namespace base {

// The held lock, or none when lock() failed.
inline std::optional<std::unique_lock<std::mutex>> lock_or_none(std::mutex& mu) {
  try {
    return std::unique_lock<std::mutex>(mu);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace base
