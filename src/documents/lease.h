#pragma once
// Which editor window holds which document. A window that wants a document
// another live window holds does not open it; the holder is asked to bring
// it forward instead.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/dispatcher.h"
#include "host/host.h"

// Managed state: document id -> label of the holding window, under one lock.
struct DocLeases {
  std::mutex mu;
  std::map<std::string, std::string> holders;
};

inline constexpr const char* kDocActivateRequestEvent = "doc-activate-request";
inline constexpr const char* kLeaseLockFailed = "poisoned lock: another task failed inside";

// Claims `doc_id` for window `claimant`: true when it now holds it; false
// when another live window holds it (that window is sent
// "doc-activate-request" with the id). An error only when the lock fails.
Result<bool> acquire_doc_lease(host::App& app, DocLeases& leases, const std::string& claimant,
                               const std::string& doc_id);
// Ends the lease when `claimant` holds it; other holders are left alone.
Status<> release_doc_lease(DocLeases& leases, const std::string& claimant, const std::string& doc_id);
// Ends every lease of a window; answers the released ids in id order.
Result<std::vector<std::string>> release_window_leases(DocLeases& leases, const std::string& label);

// Commands: {docId}.
bridge::Answer cmd_acquire_doc_lease(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_release_doc_lease(host::App& app, const host::Invocation& inv);
