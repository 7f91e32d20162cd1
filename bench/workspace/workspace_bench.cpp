// Times one workspace scan or search over a folder and prints the wall time
// in milliseconds with the size of the answer.
//   ravlo_workspace_bench scan ROOT
//   ravlo_workspace_bench search ROOT QUERY [regex] [nocase]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "workspace/scan.h"
#include "workspace/search.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s scan ROOT | search ROOT QUERY [regex] [nocase]\n", argv[0]);
    return 2;
  }
  std::string mode = argv[1], root = argv[2];
  workspace::WorkspaceSnapshot snap{"bench", 1, root + "/.ravlo-workspace.json", {root}};
  auto start = std::chrono::steady_clock::now();
  size_t count = 0;
  bool truncated = false;
  if (mode == "scan") {
    auto r = workspace::scan_workspace_root(snap, root, workspace::SortKey::Name, {"md", "png"});
    if (!r) return std::fprintf(stderr, "%s\n", r.error().text().c_str()), 1;
    std::function<size_t(const workspace::TreeNode&)> nodes = [&](const workspace::TreeNode& n) {
      size_t k = 1;
      for (const auto& c : n.children) k += nodes(c);
      return k;
    };
    count = nodes(r->root) - 1;
    truncated = r->truncated;
  } else {
    if (argc < 4) return 2;
    workspace::SearchOpts opts{true, false, false};
    for (int i = 4; i < argc; ++i) {
      if (!std::strcmp(argv[i], "regex")) opts.regex = true;
      if (!std::strcmp(argv[i], "nocase")) opts.caseSensitive = false;
    }
    std::atomic<uint64_t> epoch{1};
    auto r = workspace::search_workspace(snap, argv[3], {root}, workspace::SortKey::Name, opts, epoch, 1);
    if (!r) return std::fprintf(stderr, "%s\n", r.error().text().c_str()), 1;
    count = r->hits.size();
    truncated = r->truncated;
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f %zu %s\n", ms, count, truncated ? "truncated" : "complete");
  return 0;
}
