#pragma once
// The desktop's store of secrets (on Linux the Secret Service, through
// libsecret): one secret text per reference, kept encrypted by the
// desktop's keyring and never in the program's own files. A call may wait
// for the service or for the user to unlock the keyring, so the program
// makes its calls off the main thread. Nothing here includes a GTK,
// WebKit or libsecret header.
#include <optional>
#include <string>

#include "base/result.h"

namespace host {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The secret stored under `ref`; none when there is none.
  virtual Result<std::optional<std::string>> lookup(const std::string& ref) = 0;
  // Stores (or replaces) the secret under `ref`; `label` is what the
  // keyring's own tools show for it.
  virtual Status<> store(const std::string& ref, const std::string& label, const std::string& secret) = 0;
  // Removes the secret under `ref`; one that is not there counts as removed.
  virtual Status<> clear(const std::string& ref) = 0;
};

}  // namespace host
