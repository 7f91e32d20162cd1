#pragma once
// The program's self-update on Linux. The update server answers the
// configured endpoint (platform words filled in) with a manifest
//   {"version": "1.0.6", "date": "...", "notes": "...",
//    "url": "https://.../ravlomd", "signature": "<base64 of a minisign signature file>"}
// (204 when there is nothing to offer). The package is the program file
// itself; it is downloaded, and checked against the public key of the
// built-in configuration before it is kept, so only verified bytes can ever
// be installed. The manifest is not signed; the signature's trusted comment
// is, and names what was released:
//   "timestamp:1700000000\tfile:ravlomd-1.0.6\tversion:1.0.6"
// A package is kept only when that version is the manifest's and above the
// running one, and that file name is the last part of the package address. Installing writes them beside the running
// program, flushes them and renames them over it; the program then starts anew. When the program's folder cannot be
// written, the verified file is put where the user can take it instead.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/update_telemetry.h"

namespace updates {

struct UpdateManifest {
  std::string version;
  std::string date;
  std::string notes;
  std::string url;
  std::string signature;
};

struct UpdaterOptions {
  // From the built-in configuration: the endpoint template and public key.
  std::string endpoint_template;
  std::string pubkey;
  UpdatePlatform platform;
  std::string current_version;
  // The program file an installation replaces.
  std::string executable;
  // Where a verified package goes when the program's folder is read-only.
  std::string offer_folder;
  std::chrono::milliseconds check_timeout{30000};
  std::chrono::milliseconds download_timeout{300000};
  size_t max_manifest_bytes = 1 << 20;
  size_t max_package_bytes = size_t{512} << 20;
};

// Reads the updater section of the built-in configuration into `options`.
Status<> read_updater_config(const Json& plugin_config, UpdaterOptions& options);

// True when `candidate` is a later x.y.z version than `current` (a
// pre-release sorts before its release).
bool is_newer_version(const std::string& candidate, const std::string& current);

// The manifest of a newer version, none when there is nothing newer.
Result<std::optional<UpdateManifest>> check_for_update(const UpdaterOptions& options);

// Downloads the package and verifies its signature and what its trusted
// comment names; only verified bytes are answered. `progress` sees each chunk's length and the announced total.
using DownloadProgress = std::function<void(size_t chunk, std::optional<uint64_t> total)>;
Result<std::vector<uint8_t>> download_update(const UpdaterOptions& options, const UpdateManifest& manifest,
                                             const DownloadProgress& progress);

struct InstallRefusal {
  enum class Kind { NotWritable, Failed };
  Kind kind = Kind::Failed;
  std::string message;
  // NotWritable: the folder that could not be written, and where the
  // verified package was put instead (empty when that failed too).
  std::string folder;
  std::string offered_path;
};

// Replaces the program file with the verified package.
Result<Ok, InstallRefusal> install_update(const UpdaterOptions& options, const std::vector<uint8_t>& package,
                                          const std::string& version);

}  // namespace updates
