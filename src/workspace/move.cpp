/*
 * Moves one entry to another folder and can later undo that move from its receipt. A move tries a
 * no-replace rename first and, between file systems, copies into a temporary entry, verifies it,
 * renames it into place and then removes the source. Either way it ends by putting a record into
 * the ledger under a new id. Settling or compensating takes that record out, so an id works once.
 * Leftovers of interrupted moves in the receiving folder are dealt with before its names are
 * checked.
 */
#include "workspace/move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "workspace/copy.h"
#include "workspace/entries.h"
#include "workspace/move_recovery.h"
#include "workspace/names.h"
#include "workspace/workspace.h"

namespace workspace {

namespace {

constexpr int kTempAttempts = 128;

// Answers 0 when the clock cannot be read; temporary names then still differ by process id and
// counter.
uint64_t now_nanos() {
  struct timespec ts;
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

bool exists_at(int dir_fd, const std::string& name) {
  struct stat st;
  return ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A folder's new and removed entries reach the disk; a folder open only for
// lookups (not listable) is left to the file system.
void sync_dir(int dir_fd) { (void)::fsync(dir_fd); }

// The object keeps its descriptor open, and the copy is written through that descriptor rather
// than by looking the name up again.
struct MoveTemp {
  std::string name;
  std::string path;
  CreatedObject object;
};

// A new temporary entry beside the target, named so that no other process
// and no earlier attempt of this one uses the name.
WsResult<MoveTemp> alloc_move_temp(const EntryPlace& target, bool is_dir, MoveLedger& ledger) {
  auto folder = parent_path(target.path);
  if (!folder) return ws_err("invalidPath", "移动目标没有父目录");
  const uint64_t nanos = now_nanos();
  // Process 4211 at nanosecond 17 with counter 3 gives ".ravlo-move-4211-17-3". The recovery reads
  // the process id from between the prefix and the next dash, so both sides must keep this form.
  const std::string stem = ".ravlo-move-" + std::to_string(::getpid()) + "-" + std::to_string(nanos) + "-";
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    std::string name = stem + std::to_string(ledger.next_counter());
    std::string path = path_join(*folder, name);
    auto made = create_exclusive(target.dir.get(), name, path, is_dir);
    if (made) return MoveTemp{std::move(name), std::move(path), std::move(made.value())};
    // A name that exists was taken, and the next counter value is tried. If nothing has the name,
    // creation failed for another reason that a new name would not cure.
    if (!exists_at(target.dir.get(), name)) return err(made.error());
  }
  return ws_err("operationFailed", "无法分配跨卷移动临时项");
}

// The moved file, when its removal failed: still as verified means intact.
SourceStatus file_left_behind(const EntryPlace& source, const VerifiedEntry& verified) {
  auto now = stat_entry(source.dir.get(), source.name, source.dir_mount);
  if (!now || now->kind != EntryKind::File) return SourceStatus::Uncertain;
  const EntryStat& seen = verified.stat;
  bool same = now->identity == seen.identity && now->size == seen.size && now->ctime_sec == seen.ctime_sec &&
              now->ctime_nsec == seen.ctime_nsec;
  return same ? SourceStatus::Intact : SourceStatus::Uncertain;
}

}  // namespace

std::string_view source_status_text(SourceStatus status) {
  switch (status) {
    case SourceStatus::Removed: return "removed";
    case SourceStatus::Intact: return "intact";
    case SourceStatus::Uncertain: break;
  }
  return "uncertain";
}

Json to_json(const MoveResult& result) {
  Json j = Json::object();
  j["path"] = result.path;
  j["sourceStatus"] = std::string(source_status_text(result.sourceStatus));
  j["compensationId"] = result.compensationId;
  return j;
}

void MoveLedger::store(const std::string& id, MoveCompensation record) {
  auto guard = lock_.lock();
  // Without a record, a later settle or compensate of this id answers moveRecoveryFailed.
  if (!guard) return;
  records_[id] = std::move(record);
}

WsResult<MoveCompensation> MoveLedger::take(const std::string& id) {
  auto guard = lock_.lock();
  if (!guard) return err(guard.error());
  auto it = records_.find(id);
  if (it == records_.end()) return ws_err("moveRecoveryFailed", "移动补偿凭据不存在或已经使用");
  // Moved out before the erase destroys it. Taking is what makes an id single-use, so settling and
  // compensating the same move exclude each other.
  MoveCompensation record = std::move(it->second);
  records_.erase(it);
  return record;
}

// An error means the source was not touched, since its removal starts only after the copy has its
// final name. Once the copy is in place the answer is a status, even when the source could not be
// removed.
WsResult<SourceStatus> move_across_volumes(const EntryPlace& source, const EntryPlace& target, MoveLedger& ledger) {
  auto first = stat_entry(source.dir.get(), source.name, source.dir_mount);
  if (!first) return op_failed("读取源项信息失败：{}", os_text(first.error()));
  uint32_t budget = kCopyBudget;
  // Counted before anything is created, so a refusal here leaves nothing to roll back.
  if (auto counted = count_copy_budget(source.dir.get(), source.dir_mount, source.name, source.path, budget); !counted)
    return err(counted.error());
  // Read again because counting a large tree takes time; the kind and identity from this reading
  // steer the copy.
  auto st = stat_entry(source.dir.get(), source.name, source.dir_mount);
  if (!st) return op_failed("读取源项信息失败：{}", os_text(st.error()));
  auto snapshot = snapshot_entry(source);
  if (!snapshot) return err(snapshot.error());
  const bool real_dir = st->kind == EntryKind::Directory;

  auto temp = alloc_move_temp(target, real_dir, ledger);
  if (!temp) return err(temp.error());
  // Should the process die before the copy takes its name, the note tells
  // the next move into this folder what the temporary entry is a copy of.
  write_move_note(target.dir.get(), temp->name, source.path, target.name);
  // From here on a temporary entry exists, and a failure has to pass through the list's rollback.
  CreationList list(target.dir.get(), parent_path(target.path).value_or(target.path));
  list.add(temp->name, temp->path, temp->object);

  // The steps run in a lambda so that each failure in them reaches the one rollback below. A
  // return straight from the outer function would skip it and leave the temporary entry and its
  // note behind.
  auto placed = [&]() -> WsResult<VerifiedEntry> {
    WsStatus copied = ok();
    if (real_dir) {
      int fd = ::openat(source.dir.get(), source.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return op_failed("读取目录失败：{}", os_text(errno));
      UniqueFd source_dir(fd);
      auto opened = stat_open(fd);
      // The open refuses a link in the folder's place; this comparison catches a different folder
      // put there since the stat.
      if (!opened || opened->identity != st->identity) return op_failed("源对象在复制期间被替换：{}", source.path);
      copied = copy_dir_entries(fd, source.path, temp->object.fd.get(), temp->path, temp->name, list);
    } else {
      copied = copy_file_content(source.dir.get(), source.name, source.path, *st, temp->object.fd.get(), temp->path);
    }
    if (!copied) return err(copied.error());
    auto temp_place = place_in(target.dir.get(), parent_path(target.path).value_or(target.path), temp->name);
    if (!temp_place) return op_failed("校验复制目标失败：{}", os_text(temp_place.error()));
    // Verified while still under the temporary name, so an incomplete copy does not appear under
    // the target name.
    auto verified = verify_created_copy(source, *snapshot, *temp_place, list);
    if (!verified) return verified;
    if (exists_at(target.dir.get(), target.name)) return ws_err("targetExists", fill("目标已存在：{}", target.path));
    // A nonzero injected fault stands in for the rename's error, and the rename itself is not
    // attempted.
    int injected = step_fault("place");
    int renamed = injected ? injected : rename_no_replace(target.dir.get(), temp->name, target.dir.get(), target.name);
    if (renamed != 0) {
      // The target may have appeared after the check above. The rename then refuses to replace it,
      // and this turns the system error into targetExists.
      if (exists_at(target.dir.get(), target.name)) return ws_err("targetExists", fill("目标已存在：{}", target.path));
      return op_failed("跨卷移动就位失败：{}", os_text(renamed));
    }
    return verified;
  }();
  if (!placed) {
    auto failure = list.rollback(placed.error());
    // A temporary entry the rollback had to leave keeps its note.
    if (!exists_at(target.dir.get(), temp->name)) remove_move_note(target.dir.get(), temp->name);
    return err(failure);
  }
  // The verified copy is on the disk under its new name before anything of
  // the source goes.
  sync_dir(target.dir.get());
  // Dropped only after the rename was synced. A crash before this line leaves a note without its
  // entry, which the next recovery in this folder deletes.
  remove_move_note(target.dir.get(), temp->name);

  // If the source is no longer what was snapshotted, nothing of it is removed; both it and the
  // copy stay.
  if (!identity_unchanged(source, *snapshot)) return SourceStatus::Uncertain;
  if (remove_verified(source.dir.get(), *placed)) {
    sync_dir(source.dir.get());
    return SourceStatus::Removed;
  }
  // A folder may have lost some entries before the removal stopped, so it cannot be called intact;
  // a single file can be compared again.
  return real_dir ? SourceStatus::Uncertain : file_left_behind(source, *placed);
}

MoveResult register_move_compensation(MoveLedger& ledger, const std::string& source_path,
                                      const std::string& source_root, const EntryPlace& target,
                                      const std::string& target_root, SourceStatus status, bool is_dir) {
  const std::string id = "move-" + std::to_string(::getpid()) + "-" + std::to_string(ledger.next_counter());
  MoveCompensation record;
  // If the snapshot fails, the identity stays empty and compensate_move will not move the entry
  // back, as it cannot tell that it is the same one.
  if (auto snap = snapshot_entry(target)) {
    record.target_identity = snap->identity;
    record.target_final_name = snap->final_name;
  }
  record.source_path = source_path;
  record.source_root = source_root;
  record.target_path = target.path;
  record.target_root = target_root;
  record.is_dir = is_dir;
  record.source_status = status;
  ledger.store(id, std::move(record));
  return MoveResult{target.path, status, id};
}

WsResult<MoveResult> move_workspace_entry(Workspace& ws, const WorkspaceLease& lease, const std::string& from,
                                          const std::string& to_dir, const std::string& name) {
  auto transfer = prepare_transfer(ws, lease, from, to_dir, name, "不能把文件夹移动到它自己的子目录内");
  if (!transfer) return err(transfer.error());
  const EntryPlace& source = transfer->from;
  const EntryPlace& target = transfer->to;
  // Must precede the check below: the recovery may give a kept leftover this very target name,
  // which then counts as taken.
  recover_interrupted_moves(target.dir.get(), parent_path(target.path).value_or(target.path));
  if (exists_at(target.dir.get(), target.name)) return ws_err("targetExists", fill("目标已存在：{}", target.path));
  auto from_stat = stat_entry(source.dir.get(), source.name, source.dir_mount);
  if (!from_stat) return op_failed("读取源项信息失败：{}", os_text(from_stat.error()));
  const bool is_dir = from_stat->kind == EntryKind::Directory;

  SourceStatus status = SourceStatus::Removed;
  bool across = !same_volume(source.dir.get(), target.dir.get());
  if (!across) {
    int renamed = rename_no_replace(source.dir.get(), source.name, target.dir.get(), target.name);
    // Two mounts of one file system look alike but do not rename into each
    // other: that move goes the long way.
    if (renamed == EXDEV) {
      across = true;
    } else if (renamed != 0) {
      return op_failed("移动失败：{}", os_text(renamed));
    } else {
      // The folder that gained the entry is synced before the one that lost it.
      sync_dir(target.dir.get());
      sync_dir(source.dir.get());
    }
  }
  if (across) {
    auto moved = move_across_volumes(source, target, ws.moves);
    if (!moved) return err(moved.error());
    status = *moved;
  }
  return register_move_compensation(ws.moves, transfer->source.path, transfer->source.root, target,
                                    transfer->folder.root, status, is_dir);
}

// Only forgets the record; nothing on the disk changes, and the move can no longer be undone.
WsStatus settle_move(Workspace& ws, const std::string& compensation_id) {
  auto record = ws.moves.take(compensation_id);
  if (!record) return err(record.error());
  return ok();
}

WsResult<bool> compensate_move(Workspace& ws, const std::string& compensation_id) {
  // Held before any recovery, because the recovery treats temporary entries with this process's
  // own id as left over, which is true only while no other move runs.
  auto guard = lock_file_operations(ws);
  if (!guard) return err(guard.error());
  // The record is spent here, before the checks, so a compensation that answers false or fails
  // cannot be tried again with this id.
  auto taken = ws.moves.take(compensation_id);
  if (!taken) return err(taken.error());
  const MoveCompensation& record = *taken;

  if (auto guarded = normalize_path(record.target_path); !guarded) return err(guarded.error());
  if (auto chain = reject_symlink_chain(record.target_path, false); !chain) return err(chain.error());
  auto target = place_of(ResolvedPath{record.target_path, record.target_root});
  bool target_unchanged = false;
  if (target && record.target_identity) {
    auto now = snapshot_entry(*target);
    const EntryKind expected = record.is_dir ? EntryKind::Directory : EntryKind::File;
    target_unchanged = now && now->kind == expected && now->identity == record.target_identity &&
                       now->final_name == record.target_final_name;
  }
  // Only a source known to be gone is restored; otherwise data may still stand at the old path.
  if (record.source_status != SourceStatus::Removed) return false;
  if (auto guarded = normalize_path(record.source_path); !guarded) return err(guarded.error());
  if (auto chain = reject_symlink_chain(record.source_path, false); !chain) return err(chain.error());
  if (!target) return false;
  auto source = place_of(ResolvedPath{record.source_path, record.source_root});
  if (!source) return false;

  if (!is_same_file(*source, *target))
    recover_interrupted_moves(source->dir.get(), parent_path(source->path).value_or(source->path));
  // Asked again after the recovery, which may have filled the old name. When "a.txt" became
  // "A.txt" in a folder that ignores case, the old name exists but is the entry itself, so it does
  // not count as taken.
  const bool case_only = is_same_file(*source, *target);
  const bool source_taken = exists_at(source->dir.get(), source->name);
  if (!target_unchanged || (source_taken && !case_only)) return false;

  if (same_volume(source->dir.get(), target->dir.get())) {
    // A change of letter case only: the old name is this very object.
    int renamed =
        case_only ? (::renameat(target->dir.get(), target->name.c_str(), source->dir.get(), source->name.c_str()) == 0
                         ? 0
                         : errno)
                  : rename_no_replace(target->dir.get(), target->name, source->dir.get(), source->name);
    if (renamed == 0) {
      sync_dir(source->dir.get());
      return true;
    }
    // Other errors leave the entry at its new place. Only a mount boundary goes on to the copy,
    // whose success counts as put back even if the new place could not be fully cleared.
    if (renamed != EXDEV) return false;
  }
  // Back across file systems: the moved entry is copied home, verified, and
  // removed from its new place as far as it is still as verified.
  return move_across_volumes(*target, *source, ws.moves).ok();
}

}  // namespace workspace
