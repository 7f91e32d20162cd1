#pragma once
// The workspace state the program owns: the active-workspace model, its
// watcher, the search epoch and the receipts of moves. One per process;
// tests build fresh ones.
#include <atomic>
#include <cstdint>

#include "workspace/model.h"
#include "workspace/move.h"
#include "workspace/watcher.h"

namespace workspace {

class Workspace {
 public:
  Workspace() {
    model.set_watcher_stop([this] { watcher.stop(); });
  }
  ~Workspace() { model.set_watcher_stop(nullptr); }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  WorkspaceModel model;
  WorkspaceWatcher watcher{model.watcher_lock};
  // Advanced by every workspace search; a running search stops once it moves.
  std::atomic<uint64_t> search_epoch{0};
  // Moves and renames not yet settled or compensated.
  MoveLedger moves{model.move_compensation_lock};
};

}  // namespace workspace
