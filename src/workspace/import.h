#pragma once
// Bringing files and folders from outside the workspace into one of its
// folders: the whole batch is checked first and refused as a whole on its
// first problem; then each item is copied on its own, and the answer tells,
// per item, what was written and what failed. Sources are never changed,
// and neither a source nor any folder above it may be a link.
#include <cstddef>
#include <string>
#include <vector>

#include "base/json.h"
#include "workspace/identity.h"
#include "workspace/scan.h"

namespace workspace {

inline constexpr size_t kImportLimit = 200;

struct ImportItem {
  std::string from;
  std::string name;
};
// {from, name} or [from, name].
Result<ImportItem> read_import_item(const Json& v);

struct ImportFailure {
  std::string from;
  std::string name;
  std::string message;  // the workspace error text
};
struct ImportResult {
  std::vector<std::string> written;
  std::vector<ImportFailure> failed;
};
Json to_json(const ImportResult& result);

// The command, after its extension list was read.
WsResult<ImportResult> import_files(Workspace& ws, const WorkspaceLease& lease, const std::vector<ImportItem>& items,
                                    const std::string& to_dir, const ExtensionSet& extensions);

}  // namespace workspace
