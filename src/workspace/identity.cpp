/*
 * Turns path-based requests into checks on open descriptors, so that what was inspected and what
 * is changed are the same object. A resolved path becomes an EntryPlace (an open parent folder
 * plus a name), statx on it gives an identity, and later steps compare a fresh identity with the
 * recorded one. CreationList applies the same comparison to objects an operation made before it
 * removes them. An entry operation starts with begin_entry_operation, whose guard must stay alive
 * until the work is done. The state shared here is the step hook, kept in one static.
 */
#include "workspace/identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/os_error.h"
#include "base/utf8.h"
#include "workspace/names.h"
#include "workspace/workspace.h"

namespace workspace {

namespace {

// This is a request, not a promise: the kernel reports in stx_mask what it filled in. from_statx
// tests that mask for the birth time and the mount id, the two fields that may be missing.
constexpr unsigned kStatMask =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_CTIME | STATX_BTIME | STATX_MNT_ID;

StepHook& step_hook() {
  static StepHook hook;
  return hook;
}

// A dir_mount of 0 switches the mount comparison off. With dir_mount 31, a folder whose own mount
// id is 40 comes out as a Link although its mode says directory.
EntryStat from_statx(const struct statx& sx, uint64_t dir_mount) {
  EntryStat st;
  st.mode = sx.stx_mode;
  st.regular = S_ISREG(sx.stx_mode);
  // Major and minor numbers share one integer, major in the upper half: device 8:1 becomes
  // 0x800000001.
  st.identity.volumeSerialNumber = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  st.identity.fileId = sx.stx_ino;
  if (sx.stx_mask & STATX_BTIME) {
    st.identity.birth_sec = sx.stx_btime.tv_sec;
    st.identity.birth_nsec = sx.stx_btime.tv_nsec;
  }
  st.size = sx.stx_size;
  st.mount_id = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
  st.ctime_sec = sx.stx_ctime.tv_sec;
  st.ctime_nsec = sx.stx_ctime.tv_nsec;
  // A zero on either side means the mount is unknown, and then the entry is judged by its mode
  // alone.
  bool other_mount = dir_mount != 0 && st.mount_id != 0 && st.mount_id != dir_mount;
  // This test has to come before the directory test, because a mount point is a directory by mode
  // and would otherwise be entered.
  if (S_ISLNK(sx.stx_mode) || other_mount) {
    st.kind = EntryKind::Link;
  } else if (S_ISDIR(sx.stx_mode)) {
    st.kind = EntryKind::Directory;
  }
  return st;
}

// The last component of the path the kernel reports for an open object.
std::optional<std::string> final_name_of(int fd) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buf[PATH_MAX];
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  // readlink cuts a long path silently and adds no terminator, so a completely filled buffer is
  // taken as truncated and gives no name.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return std::nullopt;
  std::string path(buf, static_cast<size_t>(n));
  // The kernel appends this suffix once the object has been unlinked; the last component would
  // then be a name that is not on disk.
  if (path.empty() || path.front() != '/' || path.ends_with(" (deleted)")) return std::nullopt;
  return last_component(path);
}

// "a/b/c.txt" splits into "a/b" and "c.txt"; a bare "c.txt" gives an empty folder, which stands
// for the base folder itself.
std::pair<std::string, std::string> split_relative(const std::string& relative) {
  auto slash = relative.rfind('/');
  if (slash == std::string::npos) return {std::string(), relative};
  return {relative.substr(0, slash), relative.substr(slash + 1)};
}

// Compares lengths only, so the caller must know that path lies at or below root. "/w/a/b" under
// "/w" gives "a/b", and path equal to root gives an empty string.
std::string relative_below(const std::string& path, const std::string& root) {
  std::string rel = path.size() > root.size() ? path.substr(root.size()) : std::string();
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  return rel;
}

}  // namespace

Result<EntryStat, int> stat_entry(int dir_fd, const std::string& name, uint64_t dir_mount) {
  struct statx sx;
  if (::statx(dir_fd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatMask, &sx) != 0) return Err<int>{errno};
  return from_statx(sx, dir_mount);
}

// AT_EMPTY_PATH with an empty name makes statx describe the descriptor itself, which also works
// for O_PATH descriptors. No folder mount is passed, so a mount point shows here as a plain
// directory; callers that care must use stat_entry.
Result<EntryStat, int> stat_open(int fd) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH, kStatMask, &sx) != 0) return Err<int>{errno};
  return from_statx(sx, 0);
}

WorkspaceError resolution_error(const std::string& path, int error_number) {
  if (error_number == ELOOP || error_number == EXDEV)
    return {"invalidPath", fill("路径经过符号链接，已拒绝：{}", path)};
  return {"invalidPath", "路径不存在或不可访问：" + path + "（" + os_text(error_number) + "）"};
}

Result<UniqueFd, int> open_resolved_dir(const ResolvedPath& resolved) {
  auto root = open_root_dir(resolved.root);
  if (!root) return root;
  const std::string rel = relative_below(resolved.path, resolved.root);
  auto dir = open_beneath(root->get(), rel, O_RDONLY | O_DIRECTORY);
  // A folder this user may write in but not list is still reachable.
  if (!dir && dir.error() == EACCES) dir = open_beneath(root->get(), rel, O_PATH | O_DIRECTORY);
  return dir;
}

// The root is carried over to the parent, so the parent is opened beneath the same root as the
// entry would be. The entry itself need not exist: nothing here looks it up.
WsResult<EntryPlace> place_of(const ResolvedPath& resolved) {
  auto parent = parent_path(resolved.path);
  if (!parent) return ws_err("invalidPath", "路径没有父目录");
  auto dir = open_resolved_dir(ResolvedPath{*parent, resolved.root});
  if (!dir) return err(resolution_error(resolved.path, dir.error()));
  EntryPlace place;
  // Read before the next line moves the descriptor out of dir.
  place.dir_mount = mount_id_of(dir->get());
  place.dir = std::move(dir.value());
  place.name = last_component(resolved.path);
  place.path = resolved.path;
  return place;
}

Result<EntryPlace, int> place_in(int dir_fd, const std::string& dir_path, const std::string& name) {
  // The duplicate gives the place its own descriptor to close, so it may outlive the caller's, and
  // it is not inherited across exec.
  int fd = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return Err<int>{errno};
  EntryPlace place;
  place.dir = UniqueFd(fd);
  place.dir_mount = mount_id_of(fd);
  place.name = name;
  place.path = path_join(dir_path, name);
  return place;
}

// Links return early without an identity, which is what makes identity_unchanged answer false for
// them. A failed stat is not an error yet; the open below decides.
WsResult<PathSnapshot> snapshot_entry(const EntryPlace& place) {
  PathSnapshot snap;
  snap.path = place.path;
  auto st = stat_entry(place.dir.get(), place.name, place.dir_mount);
  if (st && st->kind == EntryKind::Link) {
    snap.kind = EntryKind::Link;
    return snap;
  }
  // O_PATH needs no read permission on the entry and does not block on a FIFO. With O_NOFOLLOW, a
  // link that appears after the stat is opened as itself, not followed.
  int fd = ::openat(place.dir.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return op_failed("打开文件失败：{}：{}", place.path, os_text(errno));
  UniqueFd held(fd);
  // Identity, kind and final name all come from this one descriptor, so they describe a single
  // object even if the name is given to another in between.
  if (auto opened = stat_open(fd)) {
    snap.identity = opened->identity;
    snap.kind = opened->kind;
  } else if (st) {
    snap.kind = st->kind;
  }
  snap.final_name = final_name_of(fd);
  if (auto parent = stat_open(place.dir.get())) snap.parent_identity = parent->identity;
  return snap;
}

// Takes a whole new snapshot and compares it; failing to take one counts as changed. The parent's
// identity is recorded but is not part of this comparison.
bool identity_unchanged(const EntryPlace& place, const PathSnapshot& recorded) {
  if (!recorded.identity) return false;
  auto fresh = snapshot_entry(place);
  if (!fresh) return false;
  return fresh->identity == recorded.identity && fresh->kind == recorded.kind &&
         fresh->final_name == recorded.final_name;
}

bool is_same_file(const EntryPlace& a, const EntryPlace& b) {
  if (path_compare_key(a.path) == path_compare_key(b.path)) return false;
  auto sa = snapshot_entry(a);
  auto sb = snapshot_entry(b);
  if (!sa || !sb) return false;
  if (!sa->identity || !sb->identity || *sa->identity != *sb->identity) return false;
  if (!sa->parent_identity || !sb->parent_identity || *sa->parent_identity != *sb->parent_identity) return false;
  // Tells a case-insensitive folder from hard links. Where "Note.md" and "note.md" are one entry,
  // both opens report the same kept spelling; two hard links with those names share an inode but
  // report different names, so they are not a case-only rename.
  if (!sa->final_name || !sb->final_name || *sa->final_name != *sb->final_name) return false;
  return a.name != b.name && base::unicode_lower(a.name) == base::unicode_lower(b.name);
}

bool same_volume(int a_dir, int b_dir) {
  auto a = stat_open(a_dir);
  auto b = stat_open(b_dir);
  if (!a || !b) return false;
  if (a->identity.volumeSerialNumber != b->identity.volumeSerialNumber) return false;
  // One device can be mounted in two places, and rename fails with EXDEV across mounts even then.
  // If either mount id is unknown, the device comparison alone decides.
  return a->mount_id == 0 || b->mount_id == 0 || a->mount_id == b->mount_id;
}

int rename_no_replace(int from_dir, const std::string& from, int to_dir, const std::string& to) {
  if (::renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL is how a file system rejects the flag. Other errors, EEXIST among them, go straight
  // back to the caller.
  if (errno != EINVAL) return errno;
  // A file system without no-replace renames: refuse a target that exists,
  // then rename plainly.
  struct stat st;
  // Not following links makes a dangling link at the target count as existing.
  if (::fstatat(to_dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(from_dir, from.c_str(), to_dir, to.c_str()) == 0 ? 0 : errno;
}

// The test fault is asked for first, so an injected failure leaves nothing on disk. The identity
// is read from the descriptor that is handed back, not looked up again by name.
WsResult<CreatedObject> create_exclusive(int dir_fd, const std::string& name, const std::string& path, bool is_dir) {
  int injected = step_fault("create");
  CreatedObject made;
  made.kind = is_dir ? EntryKind::Directory : EntryKind::File;
  if (is_dir) {
    if (injected != 0 || ::mkdirat(dir_fd, name.c_str(), 0777) != 0)
      return op_failed("创建目录失败：{}", os_text(injected ? injected : errno));
    // mkdirat returns no descriptor, so the folder is opened by name; O_NOFOLLOW and O_DIRECTORY
    // refuse a link or a file put there meanwhile.
    int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return op_failed("打开文件失败：{}：{}", path, os_text(errno));
    made.fd = UniqueFd(fd);
  } else {
    int fd =
        injected != 0 ? -1 : ::openat(dir_fd, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return op_failed("创建文件失败：{}：{}", path, os_text(injected ? injected : errno));
    made.fd = UniqueFd(fd);
  }
  auto st = stat_open(made.fd.get());
  if (!st) return op_failed("读取项信息失败：{}", os_text(st.error()));
  made.identity = st->identity;
  return made;
}

CreationList::CreationList(int base_dir, std::string base_path)
    : base_(::fcntl(base_dir, F_DUPFD_CLOEXEC, 0)), base_path_(std::move(base_path)) {}

// Add a folder before its contents: rollback walks the records backwards and relies on meeting the
// contents first.
void CreationList::add(std::string relative, const std::string& path, const CreatedObject& object) {
  records_.push_back(Record{std::move(relative), path, object.identity, object.kind});
}

// Size and change time are left out on purpose of the comparison, since filling an object moves
// both while its identity stays.
bool CreationList::unchanged(const Record& r, UniqueFd* parent) const {
  auto [folder, leaf] = split_relative(r.relative);
  auto dir = open_beneath(base_.get(), folder, O_PATH | O_DIRECTORY);
  if (!dir) return false;
  auto st = stat_entry(dir->get(), leaf, 0);
  if (!st || st->identity != r.identity || st->kind != r.kind) return false;
  // Passing the open folder on lets rollback unlink in the very folder that was checked, without
  // walking the path again.
  if (parent) *parent = std::move(dir.value());
  return true;
}

std::optional<std::string> CreationList::first_changed() const {
  for (const auto& r : records_)
    if (!unchanged(r, nullptr)) return r.path;
  return std::nullopt;
}

// Goes on past objects it cannot remove. Say folder "a" and file "a/x" were made and "a/x" was
// replaced since: "a/x" is kept, then removing "a" fails because it is not empty, and both are
// listed. With nothing kept the cause returns untouched; otherwise its message is wrapped and the
// code becomes operationFailed.
WorkspaceError CreationList::rollback(const WorkspaceError& cause) {
  std::vector<std::string> kept;
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    UniqueFd parent;
    if (!unchanged(*it, &parent) || step_fault("rollback") != 0) {
      kept.push_back(it->path);
      continue;
    }
    std::string leaf = split_relative(it->relative).second;
    // AT_REMOVEDIR removes empty folders only, so a folder that holds something the operation did
    // not make survives.
    int flags = it->kind == EntryKind::Directory ? AT_REMOVEDIR : 0;
    if (::unlinkat(parent.get(), leaf.c_str(), flags) != 0) kept.push_back(it->path);
  }
  records_.clear();
  if (kept.empty()) return cause;
  std::string list;
  for (const auto& k : kept) list += (list.empty() ? "" : "、") + k;
  return op_failed("{}；以下对象无法确认身份，已保留现场：{}", cause.message, list).error;
}

WsResult<WorkspaceMutex::Guard> lock_file_operations(Workspace& ws) { return ws.model.file_operation_lock.lock(); }

// The lease is checked after the wait for the lock, since a lease found valid before it could have
// gone stale by the time the lock is granted. The guard moves into the answer, so the lock lasts
// as long as that object.
WsResult<EntryOperation> begin_entry_operation(Workspace& ws, const WorkspaceLease& lease) {
  auto guard = lock_file_operations(ws);
  if (!guard) return err(guard.error());
  auto snapshot = ws.model.check_lease(lease);
  if (!snapshot) return err(snapshot.error());
  return EntryOperation{std::move(guard.value()), std::move(snapshot.value())};
}

Err<WorkspaceError> op_failed(std::string_view pattern, std::string_view value) {
  return ws_err("operationFailed", fill(pattern, value));
}

Err<WorkspaceError> op_failed(std::string_view pattern, std::string_view first, std::string_view second) {
  // Filled in order, so a "{}" inside the first value stays as it is.
  std::string out(pattern);
  size_t at = out.find("{}");
  if (at != std::string::npos) {
    out.replace(at, 2, first);
    // The search resumes behind the inserted text: with a first value of "x{}", the second value
    // still lands in the pattern's own second slot.
    at = out.find("{}", at + first.size());
    if (at != std::string::npos) out.replace(at, 2, second);
  }
  return ws_err("operationFailed", std::move(out));
}

std::string os_text(int error_number) { return base::os_error_text(error_number); }

// Replaces the hook without taking a lock. An empty function switches the faults off again.
void set_step_hook(StepHook hook) { step_hook() = std::move(hook); }

int step_fault(std::string_view step) {
  const StepHook& hook = step_hook();
  return hook ? hook(step) : 0;
}

}  // namespace workspace
