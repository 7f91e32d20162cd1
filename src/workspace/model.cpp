/*
 * Keeps the one slot that says which workspace is active, and hands out leases that callers later
 * show to prove they still mean it. An installation stops the watcher, draws a new generation and
 * fills the slot; checking a lease compares it with that slot. The slot is read and written under
 * state_lock, which is released when a method returns, so a snapshot may be outdated by the time
 * it is used.
 */
#include "workspace/model.h"

#include <limits>

#include "base/lock.h"

namespace workspace {

std::string workspace_error(std::string_view code, std::string_view message) {
  std::string out;
  out.reserve(code.size() + message.size() + 2);
  out += '[';
  out += code;
  out += ']';
  out += message;
  return out;
}

Json to_json(const WorkspaceLease& lease) {
  Json j = Json::object();
  j["configId"] = lease.configId;
  j["generation"] = lease.generation;
  return j;
}

WsResult<WorkspaceMutex::Guard> WorkspaceMutex::lock() {
  auto held = base::lock_or_none(mu_);
  if (!held) return ws_err("operationFailed", message_);
  return std::move(*held);
}

WorkspaceModel::WorkspaceModel() = default;

WsResult<uint64_t> WorkspaceModel::next_workspace_generation() {
  uint64_t v = generation_.load();
  for (;;) {
    if (v == std::numeric_limits<uint64_t>::max()) return ws_err("operationFailed", "工作区代次已耗尽");
    // A failed exchange reloads v, so the limit is tested again before the retry. A counter at 4
    // becomes 5, and 5 is returned.
    if (generation_.compare_exchange_weak(v, v + 1)) return v + 1;
  }
}

WsResult<WorkspaceLease> WorkspaceModel::install_workspace(std::string configId, std::string configPath,
                                                           std::vector<std::string> roots) {
  // The old workspace's watcher must not report into the new one, even when
  // the installation fails below.
  stop_watcher();
  auto generation = next_workspace_generation();
  if (!generation) return err(generation.error());
  auto guard = state_lock.lock();
  if (!guard) return err(guard.error());
  slot_ = WorkspaceSnapshot{configId, generation.value(), std::move(configPath), std::move(roots)};
  return WorkspaceLease{std::move(configId), generation.value()};
}

WsResult<WorkspaceSnapshot> WorkspaceModel::check_lease(const WorkspaceLease& lease) {
  auto guard = state_lock.lock();
  if (!guard) return err(guard.error());
  if (!slot_) return ws_err("noWorkspace", "当前没有打开的工作区");
  // Installing the same configuration again draws a new generation, so a lease {a, 3} no longer
  // fits a slot holding {a, 4}.
  if (slot_->generation != lease.generation || slot_->configId != lease.configId)
    return ws_err("staleWorkspace", "工作区已切换，当前操作凭据已过期");
  return *slot_;
}

WsResult<std::optional<WorkspaceSnapshot>> WorkspaceModel::current() {
  auto guard = state_lock.lock();
  if (!guard) return err(guard.error());
  return slot_;
}

WsStatus WorkspaceModel::clear_slot() {
  auto guard = state_lock.lock();
  if (!guard) return err(guard.error());
  slot_.reset();
  return ok();
}

}  // namespace workspace
