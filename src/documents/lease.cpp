#include "documents/lease.h"

#include <optional>

#include "base/lock.h"
#include "bridge/decode.h"

Result<bool> acquire_doc_lease(host::App& app, DocLeases& leases, const std::string& claimant,
                               const std::string& doc_id) {
  for (;;) {
    std::string holder;
    {
      auto lock = base::lock_or_none(leases.mu);
      if (!lock) return err(kLeaseLockFailed);
      auto it = leases.holders.find(doc_id);
      if (it == leases.holders.end()) {
        leases.holders.emplace(doc_id, claimant);
        return true;
      }
      if (it->second == claimant) return true;
      if (app.window(it->second) == nullptr) {
        // The holder's window is gone; its lease passes to the claimant.
        it->second = claimant;
        return true;
      }
      holder = it->second;
    }
    // Outside the lock: the holder may close right now. When it has, claim
    // again from the start; the destroy hook may have freed the lease.
    host::Window* window = app.window(holder);
    if (window == nullptr) continue;
    window->emit(kDocActivateRequestEvent, doc_id);
    return false;
  }
}

Status<> release_doc_lease(DocLeases& leases, const std::string& claimant, const std::string& doc_id) {
  auto lock = base::lock_or_none(leases.mu);
  if (!lock) return err(kLeaseLockFailed);
  auto it = leases.holders.find(doc_id);
  if (it != leases.holders.end() && it->second == claimant) leases.holders.erase(it);
  return ok();
}

Result<std::vector<std::string>> release_window_leases(DocLeases& leases, const std::string& label) {
  auto lock = base::lock_or_none(leases.mu);
  if (!lock) return err(kLeaseLockFailed);
  std::vector<std::string> released;
  for (auto it = leases.holders.begin(); it != leases.holders.end();) {
    if (it->second == label) {
      released.push_back(it->first);
      it = leases.holders.erase(it);
    } else {
      ++it;
    }
  }
  return released;
}

bool cmd_acquire_doc_lease(host::App& app, host::Invocation& inv) {
  auto doc_id = bridge::text_arg(inv, "docId");
  if (!doc_id) {
    inv.responder->reject(doc_id.error());
    return true;
  }
  auto* leases = app.state<DocLeases>();
  if (!leases) {
    inv.responder->reject("文档租约表未注册");
    return true;
  }
  auto granted = acquire_doc_lease(app, *leases, inv.window_label, *doc_id);
  if (!granted) {
    inv.responder->reject(granted.error());
    return true;
  }
  inv.responder->resolve(Json{{"acquired", *granted}});
  return true;
}

bool cmd_release_doc_lease(host::App& app, host::Invocation& inv) {
  auto doc_id = bridge::text_arg(inv, "docId");
  if (!doc_id) {
    inv.responder->reject(doc_id.error());
    return true;
  }
  auto* leases = app.state<DocLeases>();
  if (!leases) {
    inv.responder->reject("文档租约表未注册");
    return true;
  }
  auto released = release_doc_lease(*leases, inv.window_label, *doc_id);
  if (!released) {
    inv.responder->reject(released.error());
    return true;
  }
  inv.responder->resolve(nullptr);
  return true;
}
