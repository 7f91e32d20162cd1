/*
 * Copies a file or folder tree through open folder handles, compares a copy with its source, and
 * deletes a source that was verified. A workspace copy first counts the tree against a budget,
 * then creates the targets one by one and notes each in a CreationList, from which a failed copy
 * is rolled back. Verification walks both trees and gives a tree of records, which remove_verified
 * compares with the disk again before it deletes an entry. Where a source is looked up by name and
 * then opened for copying or comparing, its identity is checked again on the open handle, so a
 * replaced object is noticed.
 */
#include "workspace/copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "base/atomic_write.h"
#include "workspace/entries.h"
#include "workspace/names.h"
#include "workspace/workspace.h"

namespace workspace {

namespace {

// Bytes one kernel copy call moves; the fallback copies through a buffer.
constexpr size_t kKernelChunk = 16 << 20;
constexpr size_t kCopyBuffer = 128 << 10;
// Verification compares blocks of this size.
constexpr size_t kVerifyBlock = 64 << 10;

// O_NOFOLLOW with O_DIRECTORY makes the open fail when a link or a file has taken the folder's
// place. The error is the bare errno, so each caller can word its own message.
Result<UniqueFd, int> open_dir_at(int dir_fd, const std::string& name) {
  int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Err<int>{errno};
  return UniqueFd(fd);
}

// O_NONBLOCK keeps the open from hanging when a FIFO has taken the file's place; callers then ask
// stat_open whether they really hold a regular file.
Result<UniqueFd, int> open_file_at(int dir_fd, const std::string& name) {
  int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Err<int>{errno};
  return UniqueFd(fd);
}

// An empty `relative` adds no leading slash: "" with "a" gives "a", "docs" with "a" gives
// "docs/a".
std::string child_relative(const std::string& relative, const std::string& name) {
  return relative.empty() ? name : relative + "/" + name;
}

// Shared by the copy and by the source side of the comparison. If the two disagreed, the entry
// counts in verify_pair would not match.
bool copied_in_trees(const EntryStat& st) { return st.kind == EntryKind::Directory || st.regular; }

// One read of at most `size` bytes, repeated while it is interrupted.
ssize_t read_block_retrying(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// Reads until `size` bytes or the end; the count, or -1.
ssize_t read_full(int fd, char* buffer, size_t size) {
  size_t got = 0;
  // One read may give fewer bytes than asked for without being at the end. Filling the block keeps
  // the two files in step, so a short count means the end was reached.
  while (got < size) {
    ssize_t n = read_block_retrying(fd, buffer + got, size - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// The entries of a folder kept for comparison, by exact name.
using EntryTable = std::map<std::string, EntryStat>;

// The same walk serves both sides; these texts make a failure name the right one. Each has one {}
// for the system's error text.
struct TableMessages {
  const char* open;
  const char* list;
  const char* entry;
};

// The two sides are filtered differently: the source table leaves out links and special files, as
// the copy did, while a link on the copy side fails the check at once.
WsResult<EntryTable> table_of(int dir_fd, const std::string& path, const TableMessages& messages, bool copy_side) {
  auto names = list_names(dir_fd);
  if (!names)
    return op_failed(names.error().while_listing ? messages.list : messages.open, os_text(names.error().error));
  const uint64_t mount = mount_id_of(dir_fd);
  EntryTable table;
  for (const auto& name : *names) {
    auto st = stat_entry(dir_fd, name, mount);
    if (!st) return op_failed(messages.entry, os_text(st.error()));
    if (st->kind == EntryKind::Link) {
      if (copy_side) return op_failed("复制目标出现链接，拒绝就位：{}", path_join(path, name));
      continue;
    }
    // A special file in the copy was not made by the copy: it stays in the
    // table, so the counts differ.
    if (!copy_side && !copied_in_trees(*st)) continue;
    table.emplace(name, *st);
  }
  return table;
}

// Compares one source entry with its copy, going down into folders, and gives the record that
// remove_verified works from. The handles and names decide what is read; the paths appear only in
// messages. The first difference ends the entire check.
WsResult<VerifiedEntry> verify_pair(int source_dir, uint64_t source_mount, const std::string& source_name,
                                    const std::string& source_path, int copy_dir, uint64_t copy_mount,
                                    const std::string& copy_name, const std::string& copy_path) {
  auto ss = stat_entry(source_dir, source_name, source_mount);
  if (!ss) return op_failed("校验源失败：{}", os_text(ss.error()));
  VerifiedEntry verified{source_name, *ss, {}};
  // A link was not copied; it is accepted as it is and never removed.
  if (ss->kind == EntryKind::Link) return verified;
  auto cs = stat_entry(copy_dir, copy_name, copy_mount);
  if (!cs) return op_failed("校验复制目标失败：{}", os_text(cs.error()));
  if (cs->kind == EntryKind::Link) return op_failed("复制目标出现链接，拒绝就位：{}", copy_path);

  if (ss->kind == EntryKind::Directory) {
    if (cs->kind != EntryKind::Directory) return op_failed("复制目标类型不符：{}", copy_path);
    auto sfd = open_dir_at(source_dir, source_name);
    if (!sfd) return op_failed("读取源目录失败：{}", os_text(sfd.error()));
    // Another folder may have taken the name between the stat and the open. Equal identities prove
    // that the handle leads to the folder looked at above.
    auto opened = stat_open(sfd->get());
    if (!opened || opened->identity != ss->identity) return op_failed("源对象在复制期间被替换：{}", source_path);
    auto cfd = open_dir_at(copy_dir, copy_name);
    if (!cfd) return op_failed("读取目标目录失败：{}", os_text(cfd.error()));
    auto sources =
        table_of(sfd->get(), source_path, {"读取源目录失败：{}", "枚举源目录失败：{}", "读取源条目失败：{}"}, false);
    if (!sources) return err(sources.error());
    auto copies =
        table_of(cfd->get(), copy_path, {"读取目标目录失败：{}", "枚举目标目录失败：{}", "读取目标条目失败：{}"}, true);
    if (!copies) return err(copies.error());
    // Equal counts, together with the test below that each source name exists in the copy, show
    // that both hold the same names, so an extra entry in the copy cannot slip through.
    if (sources->size() != copies->size()) return op_failed("复制条目数量不符：{}", source_path);
    const uint64_t smount = mount_id_of(sfd->get());
    const uint64_t cmount = mount_id_of(cfd->get());
    for (const auto& [name, st] : *sources) {
      if (!copies->count(name)) return op_failed("复制缺少条目：{}", name);
      // Only the name is taken from the table; the child is examined afresh, so its record belongs
      // to the moment its own check was made.
      auto child = verify_pair(sfd->get(), smount, name, path_join(source_path, name), cfd->get(), cmount, name,
                               path_join(copy_path, name));
      if (!child) return child;
      // Links and special files are not in the source table and so get no record here. A later
      // removal leaves them, and with them their folder, in place.
      verified.children.push_back(std::move(child.value()));
    }
    return verified;
  }

  // A different length settles the matter before any content is read.
  if (cs->kind == EntryKind::Directory || cs->size != ss->size)
    return op_failed("复制文件类型或长度不符：{}", source_path);
  auto sfd = open_file_at(source_dir, source_name);
  if (!sfd) return op_failed("打开源文件失败：{}", os_text(sfd.error()));
  auto opened = stat_open(sfd->get());
  if (!opened || !opened->regular || opened->identity != ss->identity)
    return op_failed("源对象在复制期间被替换：{}", source_path);
  // What a later removal compares with: the file as it was before its bytes
  // were read.
  verified.stat = *opened;
  auto cfd = open_file_at(copy_dir, copy_name);
  if (!cfd) return op_failed("打开目标文件失败：{}", os_text(cfd.error()));
  ::posix_fadvise(sfd->get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  ::posix_fadvise(cfd->get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  if (step_fault("verify") != 0) return op_failed("复制内容校验失败：{}", source_path);
  auto source_block = std::make_unique<char[]>(kVerifyBlock);
  auto copy_block = std::make_unique<char[]>(kVerifyBlock);
  for (;;) {
    ssize_t a = read_full(sfd->get(), source_block.get(), kVerifyBlock);
    if (a < 0) return op_failed("读取源文件失败：{}", os_text(errno));
    ssize_t b = read_full(cfd->get(), copy_block.get(), kVerifyBlock);
    if (b < 0) return op_failed("读取目标文件失败：{}", os_text(errno));
    // The counts are compared first, so memcmp runs only on blocks of equal length. A file of 100
    // KiB gives blocks of 64, 36 and 0 KiB on both sides; the empty one ends the loop as verified.
    if (a != b || std::memcmp(source_block.get(), copy_block.get(), static_cast<size_t>(a)) != 0)
      return op_failed("复制内容校验失败：{}", source_path);
    if (a == 0) return verified;
  }
}

}  // namespace

Result<std::vector<std::string>, ListFailure> list_names(int dir_fd) {
  // Opening "." anew gives the listing its own read position and a descriptor that closedir may
  // close. dir_fd stays open and can be listed again from the start.
  int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Err<ListFailure>{{errno, false}};
  DIR* d = ::fdopendir(fd);
  if (!d) {
    // Saved before close, which may change errno. fdopendir takes over the descriptor only when it
    // succeeds, so here it has to be closed by hand.
    int e = errno;
    ::close(fd);
    return Err<ListFailure>{{e, false}};
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir gives null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    struct dirent* ent = ::readdir(d);
    if (!ent) break;
    const char* n = ent->d_name;
    // Skips just "." and ".."; other names that begin with a dot, such as ".git", are kept.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    names.emplace_back(n);
  }
  int e = errno;
  ::closedir(d);
  // The names read so far are thrown away, since a partial list would pass for the complete folder
  // and the copy would silently lack entries.
  if (e != 0) return Err<ListFailure>{{e, true}};
  return names;
}

// One budget is shared by reference through the entire recursion, and the top entry counts too.
// With a budget of 3, a folder with two files ends at 0 and passes, while a third file is refused.
// Links cost nothing; special files count although a tree copy leaves them out.
WsStatus count_copy_budget(int dir_fd, uint64_t dir_mount, const std::string& name, const std::string& path,
                           uint32_t& budget) {
  auto st = stat_entry(dir_fd, name, dir_mount);
  if (!st) return op_failed("读取项信息失败：{}", os_text(st.error()));
  if (st->kind == EntryKind::Link) return ok();
  // Tested before the subtraction, because the unsigned budget would wrap around from 0 to a huge
  // value.
  if (budget == 0) return ws_err("tooLarge", fill("内容超过 {} 项，未执行复制", std::to_string(kCopyBudget)));
  --budget;
  if (st->kind != EntryKind::Directory) return ok();
  auto fd = open_dir_at(dir_fd, name);
  if (!fd) return op_failed("读取目录失败：{}", os_text(fd.error()));
  auto names = list_names(fd->get());
  if (!names)
    return op_failed(names.error().while_listing ? "枚举目录项失败：{}" : "读取目录失败：{}",
                     os_text(names.error().error));
  const uint64_t mount = mount_id_of(fd->get());
  for (const auto& child : *names)
    if (auto counted = count_copy_budget(fd->get(), mount, child, path_join(path, child), budget); !counted)
      return counted;
  return ok();
}

// Fills a target that has already been created, through its open handle. `expected` is what the
// caller saw under the name before; the source opened here must still be that object.
WsStatus copy_file_content(int source_dir, const std::string& name, const std::string& source_path,
                           const EntryStat& expected, int target_fd, const std::string& target_path) {
  if (target_fd < 0) return ws_err("operationFailed", "目标句柄已丢失，拒绝按路径补写");
  // Both ways of copying write at the handle's current position, so it must be at the start.
  if (::lseek(target_fd, 0, SEEK_SET) < 0) return op_failed("定位目标句柄失败：{}", os_text(errno));
  auto source = open_file_at(source_dir, name);
  if (!source) return op_failed("打开源文件失败：{}", os_text(source.error()));
  auto opened = stat_open(source->get());
  if (!opened) return op_failed("打开源文件失败：{}", os_text(opened.error()));
  if (!opened->regular) return op_failed("打开源文件失败：{}", "不是普通文件：" + source_path);
  // O_NOFOLLOW refuses links, but another regular file may have taken the name since the caller's
  // stat. This catches it before a byte is written.
  if (opened->identity != expected.identity) return op_failed("源对象在复制期间被替换：{}", source_path);

  // The kernel copies within and between file systems that allow it;
  // everything else goes through a buffer.
  bool kernel_copy = true;
  uint64_t copied = 0;
  std::unique_ptr<char[]> buffer;
  for (;;) {
    // Asked once per round. A nonzero value is taken as an errno and reported as if the write had
    // failed.
    if (int injected = step_fault("write")) return op_failed("复制失败：{}：{}", target_path, os_text(injected));
    if (kernel_copy) {
      ssize_t n = ::copy_file_range(source->get(), nullptr, target_fd, nullptr, kKernelChunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)) {
        // These errors say that this pair of files cannot be copied by the kernel, not that the
        // disk failed. With null offsets the call moves both handles' own positions, so the
        // buffered copy goes on exactly where the kernel stopped.
        kernel_copy = false;
        continue;
      }
      if (n < 0) return op_failed("复制失败：{}：{}", target_path, os_text(errno));
      // An early end from the kernel is checked by reading on.
      if (n == 0 && copied < opened->size) {
        // With a size of 10 and 4 bytes copied, a 0 from the kernel is not believed: reading goes
        // on at byte 4, and read decides whether the file has ended.
        kernel_copy = false;
        continue;
      }
      if (n == 0) break;
      copied += static_cast<uint64_t>(n);
      continue;
    }
    if (!buffer) buffer = std::make_unique<char[]>(kCopyBuffer);
    ssize_t n = read_block_retrying(source->get(), buffer.get(), kCopyBuffer);
    if (n < 0) return op_failed("复制失败：{}：{}", target_path, os_text(errno));
    if (n == 0) break;
    // A failed write may leave errno at 0. EIO then takes its place, so the message does not carry
    // the text for success.
    if (auto wrote = base::write_all(target_fd, buffer.get(), static_cast<size_t>(n)); !wrote)
      return op_failed("复制失败：{}：{}", target_path, os_text(errno ? errno : EIO));
    copied += static_cast<uint64_t>(n);
  }
  // The content must reach the disk before success is reported. An injected value skips the fsync
  // and supplies the error in its stead.
  int injected = step_fault("sync");
  if (injected != 0 || ::fsync(target_fd) != 0)
    return op_failed("同步目标句柄失败：{}", os_text(injected ? injected : errno));
  return ok();
}

// Copies what an open source folder holds into an open target folder, going down into subfolders
// as it meets them. A failure returns at once and leaves what was made so far; copy_entry, which
// owns the list, does the cleaning up.
WsStatus copy_dir_entries(int source_dir, const std::string& source_path, int target_dir,
                          const std::string& target_path, const std::string& relative, CreationList& list) {
  auto names = list_names(source_dir);
  if (!names)
    return op_failed(names.error().while_listing ? "枚举目录项失败：{}" : "读取目录失败：{}",
                     os_text(names.error().error));
  const uint64_t mount = mount_id_of(source_dir);
  for (const auto& name : *names) {
    auto st = stat_entry(source_dir, name, mount);
    if (!st) return op_failed("枚举目录项失败：{}", os_text(st.error()));
    if (!copied_in_trees(*st)) continue;
    const bool is_dir = st->kind == EntryKind::Directory;
    const std::string child_source = path_join(source_path, name);
    const std::string child_target = path_join(target_path, name);
    const std::string below = child_relative(relative, name);
    auto made = create_exclusive(target_dir, name, child_target, is_dir);
    if (!made) return err(made.error());
    // Noted as soon as it exists and before it is filled, so a failure in the content still leaves
    // the entry known to the rollback.
    list.add(below, child_target, *made);
    if (is_dir) {
      auto sub = open_dir_at(source_dir, name);
      if (!sub) return op_failed("读取目录失败：{}", os_text(sub.error()));
      auto opened = stat_open(sub->get());
      if (!opened || opened->identity != st->identity) return op_failed("源对象在复制期间被替换：{}", child_source);
      if (auto copied = copy_dir_entries(sub->get(), child_source, made->fd.get(), child_target, below, list); !copied)
        return copied;
    } else if (auto copied = copy_file_content(source_dir, name, child_source, *st, made->fd.get(), child_target);
               !copied) {
      return copied;
    }
  }
  // The folder's entries reach the disk with the files they name.
  if (::fsync(target_dir) != 0 && errno != EBADF && errno != EINVAL)
    return op_failed("同步目标句柄失败：{}", os_text(errno));
  // Also reached when fsync gives EBADF or EINVAL, which are taken to mean that this folder handle
  // cannot be synced, not that writing failed.
  return ok();
}

WsStatus copy_entry(const EntryPlace& from, const EntryPlace& to) {
  auto st = stat_entry(from.dir.get(), from.name, from.dir_mount);
  if (!st) return op_failed("读取项信息失败：{}", os_text(st.error()));
  if (st->kind == EntryKind::Link) return ok();
  // Inside a tree a special file is passed over quietly; as the very entry asked for, it is an
  // error.
  if (!copied_in_trees(*st)) return op_failed("打开源文件失败：{}", "不是普通文件：" + from.path);
  const bool is_dir = st->kind == EntryKind::Directory;
  auto made = create_exclusive(to.dir.get(), to.name, to.path, is_dir);
  if (!made) return err(made.error());
  // The list starts from the target's parent folder, so its names begin with to.name: "docs", then
  // "docs/a". That is why to.name is handed to copy_dir_entries as `relative`. If the creation
  // above fails, there is nothing to roll back yet.
  CreationList list(to.dir.get(), parent_path(to.path).value_or(to.path));
  list.add(to.name, to.path, *made);
  // Failures from here on are collected in `copied` and not returned directly, so that each of
  // them passes through the rollback below.
  WsStatus copied = ok();
  if (is_dir) {
    auto source = open_dir_at(from.dir.get(), from.name);
    if (!source) {
      copied = op_failed("读取目录失败：{}", os_text(source.error()));
    } else if (auto opened = stat_open(source->get()); !opened || opened->identity != st->identity) {
      copied = op_failed("源对象在复制期间被替换：{}", from.path);
    } else {
      copied = copy_dir_entries(source->get(), from.path, made->fd.get(), to.path, to.name, list);
    }
  } else {
    copied = copy_file_content(from.dir.get(), from.name, from.path, *st, made->fd.get(), to.path);
  }
  // rollback is given the copy's error and gives back the one to report.
  if (!copied) return err(list.rollback(copied.error()));
  return ok();
}

WsResult<VerifiedEntry> verify_copy(const EntryPlace& source, const EntryPlace& copy) {
  return verify_pair(source.dir.get(), source.dir_mount, source.name, source.path, copy.dir.get(), copy.dir_mount,
                     copy.name, copy.path);
}

// The identity checks come before the contents are read: first the source against its snapshot,
// then the objects the copy created. Equal bytes in an object that someone else put there would
// prove nothing about this copy.
WsResult<VerifiedEntry> verify_created_copy(const EntryPlace& source, const PathSnapshot& snapshot,
                                            const EntryPlace& copy, const CreationList& list) {
  if (!identity_unchanged(source, snapshot)) return op_failed("源对象在复制期间被替换：{}", source.path);
  if (auto changed = list.first_changed()) return op_failed("复制对象被替换或无法确认身份，保留现场：{}", *changed);
  return verify_copy(source, copy);
}

// Deletes one entry if it still matches its record; false means that something was left in place.
bool remove_verified(int dir_fd, const VerifiedEntry& entry) {
  const EntryStat& seen = entry.stat;
  if (seen.kind == EntryKind::Link) return false;
  auto now = stat_entry(dir_fd, entry.name, 0);
  // The name must still lead to the same object of the same kind. For a folder that is all that is
  // compared; an entry added to it later shows up when the folder turns out not to be empty.
  if (!now || now->identity != seen.identity || now->kind != seen.kind) return false;
  // A file written to after it was verified is no longer what the copy holds.
  if (seen.kind == EntryKind::File &&
      (now->size != seen.size || now->ctime_sec != seen.ctime_sec || now->ctime_nsec != seen.ctime_nsec))
    return false;
  if (step_fault("remove") != 0) return false;
  if (seen.kind == EntryKind::File) return ::unlinkat(dir_fd, entry.name.c_str(), 0) == 0;
  auto dir = open_dir_at(dir_fd, entry.name);
  if (!dir) return false;
  auto opened = stat_open(dir->get());
  // Checked again on the open handle, because the children are deleted through it and it must be
  // the folder that was verified.
  if (!opened || opened->identity != seen.identity) return false;
  bool all = true;
  // The call stands before `&& all` on purpose: a child that has to stay does not keep its
  // siblings from being removed. The other way round, the first false would skip all the rest.
  for (const auto& child : entry.children) all = remove_verified(dir->get(), child) && all;
  // Only an empty folder goes: anything the copy did not verify keeps it.
  return ::unlinkat(dir_fd, entry.name.c_str(), AT_REMOVEDIR) == 0 && all;
}

// Runs in the order prepare, count, copy, and gives the target's path. Counting creates nothing,
// so a tree over the budget is refused before any target exists.
WsResult<std::string> copy_workspace_entry(Workspace& ws, const WorkspaceLease& lease, const std::string& from,
                                           const std::string& to_dir, const std::string& name) {
  auto transfer = prepare_transfer(ws, lease, from, to_dir, name, "不能把文件夹复制到它自己的子目录内");
  if (!transfer) return err(transfer.error());
  const EntryPlace& source = transfer->from;
  uint32_t budget = kCopyBudget;
  if (auto counted = count_copy_budget(source.dir.get(), source.dir_mount, source.name, source.path, budget); !counted)
    return err(counted.error());
  // copy_entry has already rolled back what it made, so its error is passed on with no further
  // cleaning up.
  if (auto copied = copy_entry(source, transfer->to); !copied) return err(copied.error());
  return transfer->to.path;
}

}  // namespace workspace
