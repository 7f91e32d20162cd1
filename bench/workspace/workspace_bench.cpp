// Times one workspace operation and prints the wall time in milliseconds
// with what it answered.
//   ravlo_workspace_bench scan ROOT
//   ravlo_workspace_bench search ROOT QUERY [regex] [nocase]
//   ravlo_workspace_bench copy SOURCE TO_DIR NAME   (the copy command)
//   ravlo_workspace_bench move SOURCE TO_DIR NAME   (the move command)
//   ravlo_workspace_bench verify SOURCE COPY        (the verification pass alone)
// copy and move run on a workspace whose roots are SOURCE's folder and TO_DIR.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "workspace/copy.h"
#include "workspace/move.h"
#include "workspace/scan.h"
#include "workspace/search.h"
#include "workspace/workspace.h"

namespace {

double since_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Ends the whole program with status 1 when the path can't be placed, so a caller needs no error
// check. A path without a parent is looked up in "/".
workspace::EntryPlace place(const std::string& path) {
  std::string parent = workspace::parent_path(path).value_or("/");
  workspace::UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  auto p = workspace::place_in(dir.get(), parent, workspace::last_component(path));
  if (!p) std::exit(1);
  return std::move(p.value());
}

// copy and move through their commands' own code, on a workspace made for them.
int transfer(const std::string& mode, const std::string& source, const std::string& to_dir, const std::string& name) {
  workspace::Workspace ws;
  // The workspace's roots are the source's folder and the target folder, listed once when both are
  // the same text: moving /a/x.md to /a gives one root, moving it to /b gives two.
  std::vector<std::string> folders = {workspace::parent_path(source).value_or("/")};
  if (folders[0] != to_dir) folders.push_back(to_dir);
  auto roots = workspace::validate_roots(folders);
  // The comma expression prints the error, then yields 1 as the return value; the other failure
  // exits use the same form.
  if (!roots) return std::fprintf(stderr, "%s\n", roots.error().text().c_str()), 1;
  auto lease = ws.model.install_workspace("bench", to_dir + "/.ravlo-workspace.json", *roots);
  if (!lease) return std::fprintf(stderr, "%s\n", lease.error().text().c_str()), 1;
  // Started only once the roots are validated and the workspace installed, so that setup stays out
  // of the reported time.
  auto start = std::chrono::steady_clock::now();
  std::string answer;
  if (mode == "copy") {
    auto r = workspace::copy_workspace_entry(ws, *lease, source, to_dir, name);
    if (!r) return std::fprintf(stderr, "%s\n", r.error().text().c_str()), 1;
    answer = "copied";
  } else {
    auto r = workspace::move_workspace_entry(ws, *lease, source, to_dir, name);
    if (!r) return std::fprintf(stderr, "%s\n", r.error().text().c_str()), 1;
    // A move reports the status its result gives for the source, where a copy has just one fixed
    // word.
    answer = std::string(workspace::source_status_text(r->sourceStatus));
  }
  std::printf("%.3f %s\n", since_ms(start), answer.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s scan ROOT | search ROOT QUERY [regex] [nocase] | copy|move SOURCE TO_DIR NAME | verify "
                 "SOURCE COPY\n",
                 argv[0]);
    return 2;
  }
  std::string mode = argv[1], root = argv[2];
  if ((mode == "copy" || mode == "move") && argc >= 5) return transfer(mode, argv[2], argv[3], argv[4]);
  if (mode == "verify" && argc >= 4) {
    auto start = std::chrono::steady_clock::now();
    // Both places are opened as the arguments are evaluated, after the clock has started, so that
    // work counts in the printed time.
    auto r = workspace::verify_copy(place(argv[2]), place(argv[3]));
    if (!r) return std::fprintf(stderr, "%s\n", r.error().text().c_str()), 1;
    std::printf("%.3f verified\n", since_ms(start));
    return 0;
  }
  // Scan and search get a snapshot filled in by hand, with no workspace installed. Its one root
  // must be the same string that is passed to the call below.
  workspace::WorkspaceSnapshot snap{"bench", 1, root + "/.ravlo-workspace.json", {root}};
  auto start = std::chrono::steady_clock::now();
  size_t count = 0;
  bool truncated = false;
  if (mode == "scan") {
    auto r = workspace::scan_workspace_root(snap, root, workspace::SortKey::Name, {"md", "png"});
    if (!r) return std::fprintf(stderr, "%s\n", r.error().text().c_str()), 1;
    // A std::function, since the lambda has to call itself by name. It counts a node and
    // everything below it: a root holding one folder with two files gives 1 + (1 + 1 + 1) = 4.
    std::function<size_t(const workspace::TreeNode&)> nodes = [&](const workspace::TreeNode& n) {
      size_t k = 1;
      for (const auto& c : n.children) k += nodes(c);
      return k;
    };
    // The root itself is not an entry found, so the 4 above is reported as 3.
    count = nodes(r->root) - 1;
    truncated = r->truncated;
  } else {
    if (argc < 4) return 2;
    workspace::SearchOpts opts{true, false, false};
    // Options may follow the query in either order, and words other than these two are ignored.
    for (int i = 4; i < argc; ++i) {
      if (!std::strcmp(argv[i], "regex")) opts.regex = true;
      if (!std::strcmp(argv[i], "nocase")) opts.caseSensitive = false;
    }
    // Holds the same 1 that is passed as the last argument, and nothing here changes it while the
    // search runs.
    std::atomic<uint64_t> epoch{1};
    auto r = workspace::search_workspace(snap, argv[3], {root}, workspace::SortKey::Name, opts, epoch, 1);
    if (!r) return std::fprintf(stderr, "%s\n", r.error().text().c_str()), 1;
    count = r->hits.size();
    truncated = r->truncated;
  }
  // Read before printing, but after the results are counted, so a scan's time includes the walk
  // over its tree.
  double ms = since_ms(start);
  std::printf("%.3f %zu %s\n", ms, count, truncated ? "truncated" : "complete");
  return 0;
}
