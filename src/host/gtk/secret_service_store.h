#pragma once
// The keyring of the desktop session: the Secret Service on the session bus
// (DBUS_SESSION_BUS_ADDRESS), through libsecret. Secrets go into the default
// collection, each found by the attribute "ref" under the program's schema.
#include <memory>
#include <string>

#include "host/secrets.h"

namespace host::gtk {

class SecretServiceStore : public SecretStore {
 public:
  // `app_id` names the schema ("<app_id>.Credential").
  explicit SecretServiceStore(std::string app_id);
  ~SecretServiceStore() override;
  SecretServiceStore(const SecretServiceStore&) = delete;
  SecretServiceStore& operator=(const SecretServiceStore&) = delete;

  Result<std::optional<std::string>> lookup(const std::string& ref) override;
  Status<> store(const std::string& ref, const std::string& label, const std::string& secret) override;
  Status<> clear(const std::string& ref) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::gtk
