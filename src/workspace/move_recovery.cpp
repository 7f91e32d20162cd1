#include "workspace/move_recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "base/atomic_write.h"
#include "base/descriptors.h"
#include "base/log.h"
#include "workspace/identity.h"

namespace workspace {

namespace {

constexpr std::string_view kTempPrefix = ".ravlo-move-";
constexpr std::string_view kNoteSuffix = ".from";
constexpr size_t kNoteMaxBytes = 64 * 1024;

// The process id in a temporary or note name, when it has the form.
std::optional<pid_t> pid_of(std::string_view name) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return std::nullopt;
  name.remove_prefix(kTempPrefix.size());
  long long pid = 0;
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9' && digits < 10)
    pid = pid * 10 + (name[digits++] - '0');
  if (digits == 0 || digits >= name.size() || name[digits] != '-' || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// A move of this process runs only under the file-operation lock, which the
// caller holds; another running process may be in the middle of one.
bool left_over(pid_t pid) {
  if (pid == ::getpid()) return true;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

struct Note {
  std::string source_path;
  std::string target_name;
};

std::optional<Note> read_note(int dir_fd, const std::string& temp_name) {
  int fd = ::openat(dir_fd, move_note_name(temp_name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  base::UniqueFd guard(fd);
  auto text = base::read_regular_fd(fd, kNoteMaxBytes);
  if (!text) return std::nullopt;
  const size_t nl = text->find('\n');
  if (nl == std::string::npos) return std::nullopt;
  Note note{text->substr(0, nl), text->substr(nl + 1)};
  if (!note.target_name.empty() && note.target_name.back() == '\n') note.target_name.pop_back();
  if (note.source_path.empty() || note.source_path[0] != '/' || note.target_name.empty() ||
      note.target_name.find('/') != std::string::npos || note.target_name == "." || note.target_name == "..")
    return std::nullopt;
  return note;
}

std::vector<std::string> names_in(int dir_fd) {
  std::vector<std::string> names;
  int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return names;
  }
  while (struct dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

bool is_dir_at(int dir_fd, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool exists_at(int dir_fd, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Removes from the open folder `copy_fd` every entry that also exists in
// `source_fd` (-1: no source, nothing goes) and every folder left empty;
// links are removed as links, nothing is followed. True when the folder is
// empty afterwards.
bool prune_copy(int copy_fd, int source_fd) {
  bool empty = true;
  for (const std::string& name : names_in(copy_fd)) {
    if (is_dir_at(copy_fd, name)) {
      int sub = ::openat(copy_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        empty = false;
        continue;
      }
      base::UniqueFd sub_guard(sub);
      base::UniqueFd source_sub;
      if (source_fd >= 0 && is_dir_at(source_fd, name))
        source_sub = base::UniqueFd(::openat(source_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      const bool sub_empty = prune_copy(sub, source_sub.valid() ? source_sub.get() : -1);
      if (!(sub_empty && ::unlinkat(copy_fd, name.c_str(), AT_REMOVEDIR) == 0)) empty = false;
      continue;
    }
    // A file or link that the source still has is a copy of it.
    if (!(source_fd >= 0 && exists_at(source_fd, name) && ::unlinkat(copy_fd, name.c_str(), 0) == 0)) empty = false;
  }
  return empty;
}

// A free visible name for what is kept.
std::optional<std::string> keeping_name(int dir_fd, const std::string& wanted) {
  if (!exists_at(dir_fd, wanted)) return wanted;
  for (int n = 1; n <= 100; ++n) {
    std::string name = wanted + (n == 1 ? std::string(" (恢复)") : " (恢复 " + std::to_string(n) + ")");
    if (!exists_at(dir_fd, name)) return name;
  }
  return std::nullopt;
}

void recover_one(int dir_fd, const std::string& folder, const std::string& temp) {
  const auto note = read_note(dir_fd, temp);
  struct stat st {};
  if (::fstatat(dir_fd, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  bool gone = false;
  if (S_ISDIR(st.st_mode)) {
    int copy = ::openat(dir_fd, temp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (copy < 0) return;
    base::UniqueFd copy_guard(copy);
    base::UniqueFd source;
    if (note) {
      if (auto opened = base::open_no_symlinks(note->source_path, O_RDONLY | O_DIRECTORY)) source = std::move(*opened);
    }
    gone = prune_copy(copy, source.valid() ? source.get() : -1) && ::unlinkat(dir_fd, temp.c_str(), AT_REMOVEDIR) == 0;
  } else {
    // A single file: a copy while its source still stands, and nothing
    // worth keeping when it is empty.
    bool source_stands = false;
    if (note) {
      struct stat source_st {};
      source_stands = ::lstat(note->source_path.c_str(), &source_st) == 0;
    }
    gone = (source_stands || (S_ISREG(st.st_mode) && st.st_size == 0)) && ::unlinkat(dir_fd, temp.c_str(), 0) == 0;
  }
  if (!gone) {
    // What exists only here is kept where the user sees it.
    const std::string wanted = note ? note->target_name : temp.substr(1);
    auto name = keeping_name(dir_fd, wanted);
    if (!name || rename_no_replace(dir_fd, temp, dir_fd, *name) != 0) {
      base::log_line("workspace", "中断的移动留下的临时项无法改回可见的名字，仍在原处：" + folder + "/" + temp);
      return;
    }
    base::log_line("workspace", "中断的移动留下的文件已保留为：" + folder + "/" + *name);
  }
  remove_move_note(dir_fd, temp);
}

}  // namespace

std::string move_note_name(std::string_view temp_name) { return std::string(temp_name) + std::string(kNoteSuffix); }

void write_move_note(int dir_fd, const std::string& temp_name, const std::string& source_path,
                     const std::string& target_name) {
  const std::string text = source_path + "\n" + target_name + "\n";
  (void)base::write_file_atomic_at(
      dir_fd, move_note_name(temp_name), move_note_name(temp_name),
      [&](int fd) { return base::write_all(fd, text.data(), text.size()); },
      base::AtomicWriteOptions{true, true, 0600});
}

void remove_move_note(int dir_fd, const std::string& temp_name) {
  (void)::unlinkat(dir_fd, move_note_name(temp_name).c_str(), 0);
}

void recover_interrupted_moves(int dir_fd, const std::string& folder) {
  std::vector<std::string> temps, notes;
  for (std::string& name : names_in(dir_fd)) {
    auto pid = pid_of(name);
    if (!pid || !left_over(*pid)) continue;
    const bool is_note = name.size() > kNoteSuffix.size() &&
                         std::string_view(name).substr(name.size() - kNoteSuffix.size()) == kNoteSuffix;
    (is_note ? notes : temps).push_back(std::move(name));
  }
  for (const std::string& temp : temps) recover_one(dir_fd, folder, temp);
  // A note whose entry took its name (or never came to be) says nothing.
  for (const std::string& note : notes) {
    const std::string temp = note.substr(0, note.size() - kNoteSuffix.size());
    if (!exists_at(dir_fd, temp)) (void)::unlinkat(dir_fd, note.c_str(), 0);
  }
}

}  // namespace workspace
