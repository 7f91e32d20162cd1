#pragma once
// Moving an entry into another folder of the workspace, and the receipts of
// moves and renames. Within one file system a move is a rename that never
// replaces. Across file systems it is a copy into a temporary entry beside
// the target, a verification of that copy, a no-replace rename into place
// and then the removal from the source of exactly the entries verified, each
// only while it is still as verified; the receipt says whether the source is
// gone, still there, or in a state that could not be confirmed. A crash at
// any point leaves a complete copy of every file at its old or its new
// place. Each receipt is later settled (forgotten) or compensated (undone).
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "workspace/identity.h"

namespace workspace {

// 0 the source no longer exists at its old path, 1 it is still there
// unchanged, 2 its state could not be confirmed (a folder partly removed).
enum class SourceStatus : uint8_t { Removed = 0, Intact = 1, Uncertain = 2 };
std::string_view source_status_text(SourceStatus status);

// The move receipt.
struct MoveResult {
  std::string path;
  SourceStatus sourceStatus = SourceStatus::Removed;
  std::string compensationId;
};
Json to_json(const MoveResult& result);

// What undoing one move needs. Both ends are reached again beneath the
// roots they were resolved in.
struct MoveCompensation {
  std::optional<FileIdentity> target_identity;
  std::optional<std::string> target_final_name;
  std::string source_path, source_root;
  std::string target_path, target_root;
  bool is_dir = false;
  SourceStatus source_status = SourceStatus::Removed;
};

// The receipts not yet settled or compensated, shared by every window, and
// the counter behind compensation ids and temporary names.
class MoveLedger {
 public:
  explicit MoveLedger(WorkspaceMutex& lock) : lock_(lock) {}
  // Never the same value twice in a process.
  uint64_t next_counter() { return counter_.fetch_add(1); }
  // Not stored when the table's lock fails; the receipt still stands.
  void store(const std::string& id, MoveCompensation record);
  // Removes and answers the record; moveRecoveryFailed when there is none.
  WsResult<MoveCompensation> take(const std::string& id);

 private:
  WorkspaceMutex& lock_;
  std::atomic<uint64_t> counter_{0};
  std::map<std::string, MoveCompensation> records_;
};

// The cross-file-system move of `source` to the free name `target`.
WsResult<SourceStatus> move_across_volumes(const EntryPlace& source, const EntryPlace& target, MoveLedger& ledger);

// Records the receipt of a move or rename that put the entry at `target`.
MoveResult register_move_compensation(MoveLedger& ledger, const std::string& source_path,
                                      const std::string& source_root, const EntryPlace& target,
                                      const std::string& target_root, SourceStatus status, bool is_dir);

// The commands.
WsResult<MoveResult> move_workspace_entry(Workspace& ws, const WorkspaceLease& lease, const std::string& from,
                                          const std::string& to_dir, const std::string& name);
WsStatus settle_move(Workspace& ws, const std::string& compensation_id);
// True when the entry was put back at its old path.
WsResult<bool> compensate_move(Workspace& ws, const std::string& compensation_id);

}  // namespace workspace
