/*
 * Lets one window at a time hold a document, using a table from document id to the holder's window
 * label. Access to the table happens under its mutex. The commands pass the calling window's own
 * label as claimant, so a page cannot claim or release in another window's name.
 */
#include "documents/lease.h"

#include <optional>

#include "base/lock.h"
#include "bridge/decode.h"

Result<bool> acquire_doc_lease(host::App& app, DocLeases& leases, const std::string& claimant,
                               const std::string& doc_id) {
  for (;;) {
    // A copy of the label, because the iterator must not be used once the lock is released.
    std::string holder;
    {
      auto lock = base::lock_or_none(leases.mu);
      if (!lock) return err(kLeaseLockFailed);
      auto it = leases.holders.find(doc_id);
      if (it == leases.holders.end()) {
        leases.holders.emplace(doc_id, claimant);
        return true;
      }
      // Claims are not counted: a window that claims twice still frees the document with one
      // release.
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
    // The holder is told which document was wanted, while the claimant gets false and does not
    // wait.
    window->emit(kDocActivateRequestEvent, doc_id);
    return false;
  }
}

Status<> release_doc_lease(DocLeases& leases, const std::string& claimant, const std::string& doc_id) {
  auto lock = base::lock_or_none(leases.mu);
  if (!lock) return err(kLeaseLockFailed);
  auto it = leases.holders.find(doc_id);
  // A release by a window that is not the holder changes nothing and still succeeds, so a late one
  // cannot free a lease that has passed to another window.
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
      // erase returns the next entry, so the loop advances only in the other branch.
      it = leases.holders.erase(it);
    } else {
      ++it;
    }
  }
  return released;
}

namespace {

// The lease table and the document id of a lease command.
struct LeaseCall {
  DocLeases* leases;
  std::string doc_id;
};

Result<LeaseCall, Json> lease_call(host::App& app, const host::Invocation& inv) {
  auto doc_id = bridge::text_arg(inv, "docId");
  if (!doc_id) return err(Json(doc_id.error()));
  // The table belongs to the application's state; the call only borrows the pointer.
  auto* leases = app.state<DocLeases>();
  if (!leases) return err(Json("文档租约表未注册"));
  return LeaseCall{leases, std::move(*doc_id)};
}

}  // namespace

bridge::Answer cmd_acquire_doc_lease(host::App& app, const host::Invocation& inv) {
  auto call = lease_call(app, inv);
  if (!call) return err(call.error());
  auto granted = acquire_doc_lease(app, *call->leases, inv.window_label, call->doc_id);
  if (!granted) return err(granted.error());
  return Json{{"acquired", *granted}};
}

bridge::Answer cmd_release_doc_lease(host::App& app, const host::Invocation& inv) {
  auto call = lease_call(app, inv);
  if (!call) return err(call.error());
  auto released = release_doc_lease(*call->leases, inv.window_label, call->doc_id);
  if (!released) return err(released.error());
  return Json(nullptr);
}
