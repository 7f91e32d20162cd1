#pragma once
// Fixtures of the entry-operation tests: the program's whole command table
// on the fake backend with the workspace state and a real trash, workspaces
// of one or two real folders, a recording of which steps an operation
// passes, and real mounts (a tmpfs and an ext4 image) where the test may
// mount.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "workspace/identity.h"
#include "workspace_test_util.h"

extern char** environ;

namespace wstest {

// Every file below `root` (relative path → contents); folders as "dir/".
inline std::map<std::string, std::string> tree_of(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(root))) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      out[rel] = "->" + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[rel + "/"] = "";
    } else if (!it->is_regular_file()) {
      out[rel] = "(special)";
    } else {
      // Long contents by size and hash, so a failure prints readably.
      std::string content = read_file(it->path().string());
      out[rel] = content.size() <= 64
                     ? content
                     : std::to_string(content.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(content));
    }
  }
  return out;
}

// The arguments of the copy and move commands.
inline Json transfer_args(const Json& lease, const std::string& from, const std::string& to_dir,
                          const std::string& name) {
  return {{"lease", lease}, {"from", from}, {"toDir", to_dir}, {"name", name}};
}

// A small tree: two files at the top, a folder with a file and an empty folder.
inline void make_sample_tree(const std::string& root) {
  write_file(root + "/a.md", "# A\n");
  write_file(root + "/b.png", std::string(70000, 'b'));
  write_file(root + "/sub/c.md", "中文 c\n");
  make_dirs(root + "/sub/empty");
}

// The fake application over the whole command table.
class EntryApp : public WorkspaceApp {
 public:
  EntryApp() : WorkspaceApp(bridge::command_catalogue()) {}

  // Opens the first folder as the workspace, adds the others as roots and
  // answers the lease of the result.
  Json open_workspace(const std::vector<std::string>& folders) {
    Json lease = open_and_activate(folders.at(0));
    for (size_t i = 1; i < folders.size(); ++i)
      lease = ok("workspace_add_folder", {{"lease", lease}, {"folder", folders[i]}})["lease"];
    return lease;
  }
  host::fake::FakeDesktop& desktop() { return app().fake_desktop(); }
};

// Records the steps an operation passes; with `fail_at` set, the step of
// that index fails with `error`. Removed again when it goes.
class StepRecorder {
 public:
  explicit StepRecorder(std::optional<size_t> fail_at = std::nullopt, int error = EIO) {
    workspace::set_step_hook([this, fail_at, error](std::string_view step) {
      steps.emplace_back(step);
      return fail_at && steps.size() - 1 == *fail_at ? error : 0;
    });
  }
  ~StepRecorder() { workspace::set_step_hook(nullptr); }
  StepRecorder(const StepRecorder&) = delete;
  StepRecorder& operator=(const StepRecorder&) = delete;
  std::vector<std::string> steps;
};

// Runs a program with an argument vector; true when it exited with 0.
inline bool run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Two folders on two file systems made for the test: a tmpfs, and an ext4
// image on a loop device (or, where loop devices are not to be had, the
// disk under /tmp). The mounts live in a mount namespace of their own, so
// they vanish with the process even when a test dies; they are also
// unmounted when the fixture goes.
class TwoVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Private mounts: nothing made here is seen outside this process.
    if (::unshare(CLONE_NEWNS) == 0) (void)::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    make_dirs(dir_ / "tmpfs");
    if (::mount("ravlo-test", (dir_ / "tmpfs").c_str(), "tmpfs", 0, "size=64m") != 0)
      GTEST_SKIP() << "mounting is not permitted here (" << std::strerror(errno)
                   << "): the cross-file-system tests need a tmpfs mount";
    mounts_.push_back(dir_ / "tmpfs");
    make_dirs(dir_ / "ext4");
    const std::string image = dir_ / "ext4.img";
    write_file(image, "");
    bool ext4 = ::truncate(image.c_str(), 64 << 20) == 0 && run_program({"mkfs.ext4", "-q", "-F", image}) &&
                run_program({"mount", "-o", "loop", image, dir_ / "ext4"});
    if (ext4) {
      mounts_.push_back(dir_ / "ext4");
      b_root_ = dir_ / "ext4/ws";
    } else {
      std::cerr << "[ note ] no loop-mounted ext4 image here; the second file system is the disk under /tmp\n";
      b_root_ = dir_ / "disk";
    }
    a_root_ = dir_ / "tmpfs/ws";
    make_dirs(a_root_);
    make_dirs(b_root_);
  }
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  }

  // A root on the tmpfs and one on the other file system.
  const std::string& a_root() const { return a_root_; }
  const std::string& b_root() const { return b_root_; }
  TempDir dir_;

 private:
  std::vector<std::string> mounts_;
  std::string a_root_, b_root_;
};

}  // namespace wstest
