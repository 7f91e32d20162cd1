#pragma once
// The active-workspace slot, the generation counter, leases, the workspace
// error text and the locks every workspace module shares.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace workspace {

// A failed workspace operation: answered to the page as "[code]message".
struct WorkspaceError {
  std::string code;
  std::string message;
  std::string text() const { return "[" + code + "]" + message; }
  bool operator==(const WorkspaceError&) const = default;
};

template <class T>
using WsResult = Result<T, WorkspaceError>;
using WsStatus = Status<WorkspaceError>;

// The error value for a Result: ws_err("invalidPath", "...").
inline Err<WorkspaceError> ws_err(std::string code, std::string message) {
  return Err<WorkspaceError>{WorkspaceError{std::move(code), std::move(message)}};
}
// The text form "[code]message".
std::string workspace_error(std::string_view code, std::string_view message);

// What a page shows to prove it still looks at the active workspace.
struct WorkspaceLease {
  std::string configId;
  uint64_t generation = 0;
  bool operator==(const WorkspaceLease&) const = default;
};
Json to_json(const WorkspaceLease& lease);

// A copy of the active-workspace slot, handed out by check_lease.
struct WorkspaceSnapshot {
  std::string configId;
  uint64_t generation = 0;
  std::string configPath;
  std::vector<std::string> roots;
};

// A plain mutex with the message its commands answer when it cannot be
// taken. Nothing marks it unusable: a lock() that fails is the one failure,
// answered as operationFailed with this lock's message.
class WorkspaceMutex {
 public:
  explicit WorkspaceMutex(std::string failure_message) : message_(std::move(failure_message)) {}
  WorkspaceMutex(const WorkspaceMutex&) = delete;
  WorkspaceMutex& operator=(const WorkspaceMutex&) = delete;

  using Guard = std::unique_lock<std::mutex>;
  // Takes the lock, or answers operationFailed with this lock's message.
  WsResult<Guard> lock();
  const std::string& message() const { return message_; }

 private:
  std::mutex mu_;
  std::string message_;
};

// The one active workspace of the process and the locks around it. The
// program holds one; tests build fresh ones.
class WorkspaceModel {
 public:
  WorkspaceModel();

  // The next generation (1, 2, 3 ...), or operationFailed once 2^64-1 is used.
  WsResult<uint64_t> next_workspace_generation();
  // Fills the slot under a fresh generation; the watcher is stopped first.
  WsResult<WorkspaceLease> install_workspace(std::string configId, std::string configPath,
                                             std::vector<std::string> roots);
  // The snapshot when the lease names the active workspace.
  WsResult<WorkspaceSnapshot> check_lease(const WorkspaceLease& lease);
  // The lifecycle lock, held for a whole lifecycle command.
  WsResult<WorkspaceMutex::Guard> lock_workspace_lifecycle() { return lifecycle_lock.lock(); }
  // A copy of the slot (none when no workspace is open).
  WsResult<std::optional<WorkspaceSnapshot>> current();
  // Empties the slot.
  WsStatus clear_slot();

  // Run first by every installation: stops the watcher of the old workspace.
  void set_watcher_stop(std::function<void()> stop) { watcher_stop_ = std::move(stop); }
  void stop_watcher() {
    if (watcher_stop_) watcher_stop_();
  }
  // Test hook: where the generation counter stands.
  void set_generation_counter(uint64_t v) { generation_.store(v); }
  uint64_t generation_counter() const { return generation_.load(); }

  WorkspaceMutex lifecycle_lock{"工作区生命周期锁被污染"};
  WorkspaceMutex state_lock{"工作区状态锁被污染"};
  WorkspaceMutex description_write_lock{"配置写锁被污染"};
  WorkspaceMutex file_operation_lock{"文件操作锁被污染"};
  WorkspaceMutex move_compensation_lock{"移动补偿锁被污染"};
  WorkspaceMutex watcher_lock{"监听锁被污染"};

  // Counter of new description ids.
  std::atomic<uint64_t> description_counter{0};

 private:
  std::atomic<uint64_t> generation_{0};
  std::optional<WorkspaceSnapshot> slot_;
  std::function<void()> watcher_stop_;
};

}  // namespace workspace
