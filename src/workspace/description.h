#pragma once
// The workspace description file: an id, the root folders (stored relative
// to the file's own folder) and an opaque settings value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "workspace/model.h"
#include "workspace/roots.h"

namespace workspace {

inline constexpr std::string_view kDescriptionFileName = ".ravlo-workspace.json";

struct ConfigFolder {
  std::string path;
  std::optional<std::string> name;
  bool operator==(const ConfigFolder&) const = default;
};

struct ResolvedWorkspaceConfig {
  std::string configPath;
  std::string id;
  std::vector<ConfigFolder> folders;
  std::optional<Json> settings;  // none when absent or null
};

Json to_json(const ConfigFolder& folder);
Json to_json(const ResolvedWorkspaceConfig& config);

// Readers of the records as the page sends them (object or array form);
// failures are the reader's message.
Result<ConfigFolder> read_config_folder(const Json& v);
Result<std::vector<ConfigFolder>> read_config_folders(const Json& v);
Result<ResolvedWorkspaceConfig> read_resolved_config(const Json& v);

// The path, when it may name a description file (guarded, name "*.json").
WsResult<std::string> require_json_config_path(std::string_view path);
// Reads and validates a description; touches no workspace state.
WsResult<ResolvedWorkspaceConfig> read_workspace_config(const std::string& path);

// How a write treats an existing description.
enum class WriteMode {
  Replace,    // renamed over whatever is there
  MustBeNew,  // never replaces: an existing file answers targetExists
};
// Writes a description atomically (temporary file, fsync, rename). With
// MustBeNew, `exists_message` is the targetExists message ("{}" = path).
WsStatus write_workspace_config(WorkspaceModel& model, const std::string& path, const std::string& id,
                                const std::vector<ConfigFolder>& folders, const std::optional<Json>& settings,
                                WriteMode mode = WriteMode::Replace,
                                std::string_view exists_message = "目标已存在：{}");

// The text stored for a folder path against the description's folder.
std::string stored_folder_path(std::string_view folder, std::string_view base, PathFlavour flavour = kHostFlavour);
// The written form of a description (what lands in the file).
std::string description_text(const std::string& id, const std::vector<ConfigFolder>& stored_folders,
                             const std::optional<Json>& settings);
// "." + file name + ".tmp-" + pid + "-" + nanoseconds.
std::string description_temp_name(std::string_view file_name, long pid, uint64_t nanos);
// True for a temporary copy of the description named file_name.
bool is_description_temp_name(std::string_view name, std::string_view file_name);

// JSON equality for settings: numbers compare by value (1 equals 1.0),
// objects ignore key order.
bool json_values_equal(const Json& a, const Json& b);
// Whether a re-read description is the one the page prepared.
bool same_config(const ResolvedWorkspaceConfig& a, const ResolvedWorkspaceConfig& b);

}  // namespace workspace
