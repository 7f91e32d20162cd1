#pragma once
// Text search across the Markdown files of the workspace: the folders are
// walked while a few workers read, decode and match the files found so far.
// The matcher (workspace/search_matcher.h) is shared with the search in open
// documents and the batch replace.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "workspace/model.h"
#include "workspace/scan.h"
#include "workspace/search_matcher.h"

namespace workspace {

struct SearchHit {
  std::string path;
  std::string root;
  std::string name;
  uint64_t line = 0;
  std::string snippet;
  uint64_t matchStart = 0;  // UTF-16 units inside the snippet
  uint64_t matchLen = 0;
};
Json to_json(const SearchHit& hit);

struct SearchResult {
  std::vector<SearchHit> hits;
  bool truncated = false;
  std::vector<std::string> cappedFiles;
  std::vector<std::string> unreadable;
  std::vector<std::string> goneScopes;
};
Json to_json(const SearchResult& result);

inline constexpr size_t kSearchHitLimit = 500;
inline constexpr size_t kSearchHitsPerFile = 20;
inline constexpr int kSearchLevels = 24;
inline constexpr uint64_t kSearchFileSizeLimit = 8ull * 1024 * 1024;

// Decodes a file's bytes: UTF-16 with a byte-order mark, else UTF-8 without
// a leading U+FEFF; none for binary (a zero byte) or invalid UTF-8.
std::optional<std::string> decode_text_file(std::string_view bytes);

// Called once, from the searching thread, with the result as far as the
// first file with hits: the start of the final answer's hits, in its order.
using FirstHits = std::function<void(const SearchResult&)>;

// The workspace search over the snapshot's folders. It stops early with an
// empty result once `epoch` moves away from `my_epoch`.
WsResult<SearchResult> search_workspace(const WorkspaceSnapshot& snapshot, std::string_view query,
                                        const std::vector<std::string>& scopes, SortKey sort, const SearchOpts& opts,
                                        const std::atomic<uint64_t>& epoch, uint64_t my_epoch,
                                        const FirstHits& first_hits = {});

}  // namespace workspace
