#pragma once
// Watches the active workspace's roots (inotify, one watch per folder) and
// reports which roots changed, 200 ms after the first change of a burst.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "workspace/model.h"

namespace workspace {

// Sends an event to every window. `still_current` tells, at the moment of
// sending, whether the watcher that produced it is still the running one.
using WatchEmitter =
    std::function<void(const std::string& event, const Json& payload, const std::function<bool()>& still_current)>;

struct WatchStartResult {
  bool ok = false;
  std::optional<std::string> error;
  uint64_t gen = 0;
};
Json to_json(const WatchStartResult& result);

inline constexpr std::chrono::milliseconds kWatchDebounce{200};

class InotifyWatch;

class WorkspaceWatcher {
 public:
  // `watcher_lock` is the model's watcher lock (the slot).
  explicit WorkspaceWatcher(WorkspaceMutex& watcher_lock);
  ~WorkspaceWatcher();
  WorkspaceWatcher(const WorkspaceWatcher&) = delete;
  WorkspaceWatcher& operator=(const WorkspaceWatcher&) = delete;

  // Starts watching the snapshot's roots (the caller holds the lifecycle
  // lock). A start for the same workspace, generation and roots answers the
  // running token. Only locks that cannot be taken are errors; other failures are
  // answered inside the result.
  WsResult<WatchStartResult> start(const WorkspaceSnapshot& snapshot, WatchEmitter emit);
  // Stops the running watcher, if any; pending batches are dropped.
  void stop();
  // The watch epoch (advanced by every start and stop).
  uint64_t epoch() const { return epoch_->load(); }

 private:
  struct WatchState {
    std::string configId;
    std::vector<std::string> roots;
    uint64_t token = 0;
    uint64_t generation = 0;
  };
  WorkspaceMutex& watcher_lock_;
  WorkspaceMutex state_lock_{"监听锁被污染"};
  std::shared_ptr<std::atomic<uint64_t>> epoch_;
  std::unique_ptr<InotifyWatch> running_;
  std::optional<WatchState> state_;
};

}  // namespace workspace
