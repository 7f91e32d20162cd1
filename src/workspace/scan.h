#pragma once
// The tree of one workspace root: folders and the files the editor opens,
// in the program's order, within 24 levels and 2,000 nodes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "bridge/records.h"
#include "workspace/model.h"

namespace workspace {

// "name" or "modified" (decoded by the bridge's shared reader).
using SortKey = bridge::SortKey;

struct TreeNode {
  std::string path;
  std::string name;
  bool isDir = false;
  uint64_t size = 0;
  uint64_t mtime = 0;
  bool isMarkdown = false;
  std::vector<TreeNode> children;
};
Json to_json(const TreeNode& node);

struct ScanResult {
  TreeNode root;
  bool truncated = false;
  std::vector<std::string> unreadable;
};
Json to_json(const ScanResult& result);

inline constexpr int kScanLevels = 24;
inline constexpr uint32_t kScanNodeLimit = 2000;

// Lower-case extensions the page can open.
using ExtensionSet = std::vector<std::string>;
// The set, or the plain message for a bad list.
Result<ExtensionSet> parse_supported_extensions(const std::vector<std::string>& list);
bool has_supported_extension(std::string_view name, const ExtensionSet& set);
bool is_markdown_path(std::string_view name);
// ".git", "node_modules", "dist", "target" in any ASCII case.
bool is_skipped_dir_name(std::string_view name);
// Temporary entries the program makes while moving (".ravlo-move-…").
bool is_program_temp_name(std::string_view name);

// One entry of a folder listing.
struct ListingRecord {
  std::string name;
  std::string lower_name;  // full Unicode lower case
  uint64_t mtime = 0;
  bool is_dir = false;
  bool is_regular = false;  // a plain file (FIFOs, devices and sockets are not)
  uint64_t size = 0;
  bool detailed = true;  // size and time were read (see ListingDetail)
};
struct Listing {
  std::vector<ListingRecord> records;
  std::vector<std::string> unreadable;
};
// How much a listing reads of each entry. Everything, or for entries that
// are not folders only what the folder's own record of them tells (their
// name and type): no size or time, and a file that is a mount point is not
// seen as one. The second costs no call per file; it sorts by name only.
enum class ListingDetail { Full, FileTypesOnly };
// Lists an open folder (links, mount points, skipped folders and program
// temporaries left out), sorted. `folder_path` names it in messages; the
// mount id is the folder's own. Fails with errno when it cannot be read.
Result<Listing, int> list_dir_entries(int dir_fd, const std::string& folder_path, SortKey sort, uint64_t mount_id,
                                      ListingDetail detail = ListingDetail::Full);
// Natural order of lower-case names: digit runs by value, bytes otherwise.
int natural_compare(std::string_view a, std::string_view b);
bool compare_entries(SortKey sort, const ListingRecord& a, const ListingRecord& b);
// Full Unicode lower case (lossy for invalid UTF-8), with an ASCII fast path.
std::string lower_name(std::string_view name);

// Scans one root of the snapshot. `root` is the text the page sent; its key
// must be a root's key.
WsResult<ScanResult> scan_workspace_root(const WorkspaceSnapshot& snapshot, const std::string& root, SortKey sort,
                                         const ExtensionSet& set);

}  // namespace workspace
