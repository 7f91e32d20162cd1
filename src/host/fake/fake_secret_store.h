#pragma once
// An in-memory keyring for native tests; it can play a desktop that has no
// Secret Service.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/secrets.h"

namespace host::fake {

class FakeSecretStore : public SecretStore {
 public:
  Result<std::optional<std::string>> lookup(const std::string& ref) override;
  Status<> store(const std::string& ref, const std::string& label, const std::string& secret) override;
  Status<> clear(const std::string& ref) override;

  // Test controls: while set, every call fails with this reason.
  void set_unavailable(std::optional<std::string> reason);
  // What is stored, by reference: {label, secret}.
  std::map<std::string, std::pair<std::string, std::string>> entries() const;

 private:
  mutable std::mutex mu_;
  std::optional<std::string> unavailable_;
  std::map<std::string, std::pair<std::string, std::string>> entries_;
};

}  // namespace host::fake
