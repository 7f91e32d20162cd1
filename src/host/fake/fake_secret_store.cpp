/*
 * Answers secret lookups from a map of reference to label and secret. A set reason makes lookup,
 * store and clear fail before they reach the map, so what was stored survives the outage. Each
 * method holds the one mutex for its whole body.
 */
#include "host/fake/fake_secret_store.h"

namespace host::fake {

Result<std::optional<std::string>> FakeSecretStore::lookup(const std::string& ref) {
  std::lock_guard lock(mu_);
  if (unavailable_) return err(*unavailable_);
  auto it = entries_.find(ref);
  // An unknown reference is a success with an empty value, not an error.
  if (it == entries_.end()) return std::optional<std::string>{};
  return std::optional<std::string>(it->second.second);
}

Status<> FakeSecretStore::store(const std::string& ref, const std::string& label, const std::string& secret) {
  std::lock_guard lock(mu_);
  if (unavailable_) return err(*unavailable_);
  entries_[ref] = {label, secret};
  return ok();
}

Status<> FakeSecretStore::clear(const std::string& ref) {
  std::lock_guard lock(mu_);
  if (unavailable_) return err(*unavailable_);
  entries_.erase(ref);
  return ok();
}

void FakeSecretStore::set_unavailable(std::optional<std::string> reason) {
  std::lock_guard lock(mu_);
  unavailable_ = std::move(reason);
}

std::map<std::string, std::pair<std::string, std::string>> FakeSecretStore::entries() const {
  std::lock_guard lock(mu_);
  return entries_;
}

}  // namespace host::fake
