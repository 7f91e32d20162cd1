#pragma once
// The origins the page may connect to besides its own content and the
// framework's schemes. The page's policy (the first meta element of
// index.html) lists the built-in AI vendors; the AI services the user
// configures (custom endpoints, local model servers) are kept here, in
// "<app data>/connect-origins.json", and written into the connect-src
// directive of every index.html the program serves. A change takes effect
// when a page loads next: a policy in force can only be tightened.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bridge/dispatcher.h"
#include "host/host.h"

inline constexpr const char* kConnectOriginsFile = "connect-origins.json";
inline constexpr size_t kMaxConnectOrigins = 64;

// "http://host[:port]" or "https://host[:port]" in its canonical form
// (lower case, no default port, nothing after the port); anything else,
// paths, user names and wildcards included, is refused.
Result<std::string> canonical_origin(std::string_view text);

// The page's HTML with `origins` added to the connect-src directive of its
// first content-security meta element; unchanged when it has none.
std::string admit_connect_origins(std::string html, const std::vector<std::string>& origins);

// Managed state: the current list, read from the application data folder
// at set-up and replaced by `set_connect_origins`.
class ConnectOrigins {
 public:
  // Reads the stored list; a missing or unreadable file leaves it empty.
  void load(const std::string& app_data_dir);
  // Checks, stores and adopts a new list (duplicates dropped, order kept).
  Status<> replace(const std::string& app_data_dir, const std::vector<std::string>& origins);
  std::vector<std::string> current() const;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> origins_;
};

// The embedded table with the stored origins written into index.html.
class PolicyAssetSource : public host::AssetSource {
 public:
  PolicyAssetSource(std::shared_ptr<const host::AssetSource> inner, std::shared_ptr<const ConnectOrigins> origins);
  std::optional<std::vector<uint8_t>> get(std::string_view key) const override;
  std::vector<std::string> keys() const override { return inner_->keys(); }
  std::vector<std::string> script_hashes(std::string_view page_key) const override {
    return inner_->script_hashes(page_key);
  }

 private:
  std::shared_ptr<const host::AssetSource> inner_;
  std::shared_ptr<const ConnectOrigins> origins_;
};

// Command, inline: `set_connect_origins` {origins: [text]} → null.
bridge::Answer cmd_set_connect_origins(host::App& app, const host::Invocation& inv);
