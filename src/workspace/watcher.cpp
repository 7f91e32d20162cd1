#include "workspace/watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "base/os_error.h"
#include "workspace/description.h"
#include "workspace/names.h"
#include "workspace/roots.h"
#include "workspace/scan.h"
#include "workspace/walk_exclusion.h"

namespace workspace {

namespace {

constexpr uint32_t kDirMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                              IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                              IN_EXCL_UNLINK;

}  // namespace

Json to_json(const WatchStartResult& result) {
  Json j = Json::object();
  j["ok"] = result.ok;
  j["error"] = result.error ? Json(*result.error) : Json(nullptr);
  j["gen"] = result.gen;
  return j;
}

// One running watcher: an inotify instance with a watch per folder, a reader
// thread and one debounce thread.
class InotifyWatch {
 public:
  InotifyWatch(std::string config_id, std::vector<std::string> roots, std::string config_path,
               std::shared_ptr<std::atomic<uint64_t>> epoch, WatchEmitter emit)
      : config_id_(std::move(config_id)), roots_(std::move(roots)), epoch_(std::move(epoch)), emit_(std::move(emit)) {
    for (const auto& r : roots_) root_keys_.push_back(path_compare_key(r));
    auto parent = parent_path(config_path);
    config_dir_key_ = parent ? path_compare_key(*parent) : std::string();
    config_name_ = last_component(config_path);
  }

  ~InotifyWatch() { stop(); }

  // Creates the inotify instance; the message on failure.
  std::optional<std::string> create() {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return base::os_error_text(errno);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) return base::os_error_text(errno);
    return std::nullopt;
  }

  // Watches a root and every folder below it; the message on failure.
  std::optional<std::string> watch_root(size_t index) {
    const std::string& root = roots_[index];
    int wd = ::inotify_add_watch(fd_, root.c_str(), kDirMask);
    if (wd < 0) return base::os_error_text(errno);
    watches_[wd] = root;
    root_watches_[wd] = index;
    return add_below(root, true);
  }

  void run(uint64_t token) {
    token_.store(token);
    reader_ = std::thread([this] { read_loop(); });
    debouncer_ = std::thread([this] { debounce_loop(); });
  }

  void stop() {
    {
      std::lock_guard lock(pending_mu_);
      if (stopping_) return;
      stopping_ = true;
    }
    pending_cv_.notify_all();
    if (wake_ >= 0) {
      uint64_t one = 1;
      ssize_t ignored = ::write(wake_, &one, sizeof one);
      (void)ignored;
    }
    if (reader_.joinable()) reader_.join();
    if (debouncer_.joinable()) debouncer_.join();
    if (fd_ >= 0) ::close(fd_);
    if (wake_ >= 0) ::close(wake_);
    fd_ = wake_ = -1;
  }

 private:
  bool current() const {
    uint64_t t = token_.load();
    return t != 0 && t == epoch_->load();
  }

  std::function<bool()> gate() const {
    auto epoch = epoch_;
    uint64_t t = token_.load();
    return [epoch, t] { return t != 0 && t == epoch->load(); };
  }

  // Adds watches for the folders below `dir`. At start a failure other than
  // a folder we may not read fails the start; later it is reported.
  std::optional<std::string> add_below(const std::string& dir, bool at_start) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    uint64_t mount = mount_id_of(fd);
    DIR* d = ::fdopendir(fd);
    if (!d) {
      ::close(fd);
      return std::nullopt;
    }
    std::vector<std::string> subdirs;
    while (struct dirent* e = ::readdir(d)) {
      std::string_view name = e->d_name;
      if (name == "." || name == ".." || is_skipped_dir_name(name) || is_program_temp_name(name)) continue;
      if (left_out_of_walks(path_join(dir, name))) continue;
      if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
      struct statx sx;
      if (::statx(::dirfd(d), e->d_name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID, &sx) != 0) continue;
      if (!S_ISDIR(sx.stx_mode)) continue;
      // A mount inside a root is not part of the workspace.
      if (mount && (sx.stx_mask & STATX_MNT_ID) && sx.stx_mnt_id != mount) continue;
      subdirs.push_back(path_join(dir, name));
    }
    ::closedir(d);
    for (const auto& sub : subdirs) {
      int wd = ::inotify_add_watch(fd_, sub.c_str(), kDirMask);
      if (wd < 0) {
        int e = errno;
        if (e == EACCES || e == ENOENT || e == ENOTDIR || e == ELOOP) continue;
        std::string message = sub + "：" + base::os_error_text(e);
        if (at_start) return message;
        report_error(message);
        continue;
      }
      watches_[wd] = sub;
      if (auto failed = add_below(sub, at_start)) return failed;
    }
    return std::nullopt;
  }

  void report_error(const std::string& message) {
    if (!current()) return;
    Json payload = Json::object();
    payload["workspaceId"] = config_id_;
    payload["gen"] = token_.load();
    payload["message"] = workspace_error("watchFailed", "监听出错：" + message);
    emit_("workspace-watch-error", payload, gate());
  }

  // The roots a changed path belongs to.
  void classify(const std::string& path, std::set<std::string>& changed) {
    // A change to ~/.bashrc beside the documents of a home workspace is
    // not the workspace's.
    if (left_out_of_walks(path)) return;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return;
    const std::string key = path_compare_key(path);
    auto parent = parent_path(path);
    if (parent && path_compare_key(*parent) == config_dir_key_) {
      std::string name = last_component(path);
      if (name == config_name_ || is_description_temp_name(name, config_name_)) return;
    }
    for (size_t i = 0; i < roots_.size(); ++i) {
      if (!path_starts_with(key, root_keys_[i])) continue;
      std::string_view below = std::string_view(path).substr(std::min(path.size(), roots_[i].size()));
      bool skipped = false;
      size_t at = 0;
      while (at < below.size() && !skipped) {
        size_t next = below.find('/', at);
        if (next == std::string_view::npos) next = below.size();
        auto part = below.substr(at, next - at);
        skipped = !part.empty() && (is_skipped_dir_name(part) || is_program_temp_name(part));
        at = next + 1;
      }
      if (!skipped) changed.insert(roots_[i]);
    }
  }

  void read_loop() {
    alignas(struct inotify_event) char buf[64 * 1024];
    for (;;) {
      struct pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      int rc = ::poll(fds, 2, -1);
      if (rc < 0) {
        if (errno == EINTR) continue;
        report_error(base::os_error_text(errno));
        return;
      }
      if (fds[1].revents) return;
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        report_error(base::os_error_text(errno));
        return;
      }
      std::set<std::string> changed;
      std::vector<std::string> gone_roots;
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<struct inotify_event*>(p);
        p += sizeof(struct inotify_event) + ev->len;
        if (ev->mask & IN_Q_OVERFLOW) {
          // Events were lost: any root may have changed.
          changed.insert(roots_.begin(), roots_.end());
          continue;
        }
        auto it = watches_.find(ev->wd);
        if (it == watches_.end()) continue;
        if (ev->mask & IN_IGNORED) {
          watches_.erase(it);
          continue;
        }
        const std::string dir = it->second;
        if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
          auto root = root_watches_.find(ev->wd);
          if (root != root_watches_.end()) {
            changed.insert(roots_[root->second]);
            gone_roots.push_back(roots_[root->second]);
          }
          continue;
        }
        std::string path = ev->len > 0 ? path_join(dir, ev->name) : dir;
        if ((ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO))) {
          std::string name = last_component(path);
          if (!is_skipped_dir_name(name) && !is_program_temp_name(name) && !left_out_of_walks(path)) {
            int wd = ::inotify_add_watch(fd_, path.c_str(), kDirMask);
            if (wd >= 0) {
              watches_[wd] = path;
              add_below(path, false);
            }
          }
        }
        classify(path, changed);
      }
      for (const auto& root : gone_roots) report_error("根文件夹已被删除或移走：" + root);
      if (!changed.empty()) queue(changed);
    }
  }

  void queue(const std::set<std::string>& changed) {
    {
      std::lock_guard lock(pending_mu_);
      pending_.insert(changed.begin(), changed.end());
      if (!scheduled_) {
        scheduled_ = true;
        first_change_ = std::chrono::steady_clock::now();
      }
    }
    pending_cv_.notify_all();
  }

  void debounce_loop() {
    std::unique_lock lock(pending_mu_);
    for (;;) {
      pending_cv_.wait(lock, [&] { return stopping_ || scheduled_; });
      if (stopping_) return;
      auto due = first_change_ + kWatchDebounce;
      if (pending_cv_.wait_until(lock, due, [&] { return stopping_; })) return;
      scheduled_ = false;
      std::vector<std::string> roots(pending_.begin(), pending_.end());
      pending_.clear();
      if (roots.empty()) continue;
      std::sort(roots.begin(), roots.end());
      if (!current()) continue;
      Json payload = Json::object();
      payload["workspaceId"] = config_id_;
      payload["gen"] = token_.load();
      payload["roots"] = roots;
      lock.unlock();
      emit_("workspace-changed", payload, gate());
      lock.lock();
    }
  }

  std::string config_id_;
  std::vector<std::string> roots_;
  std::vector<std::string> root_keys_;
  std::string config_dir_key_;
  std::string config_name_;
  std::shared_ptr<std::atomic<uint64_t>> epoch_;
  WatchEmitter emit_;
  std::atomic<uint64_t> token_{0};

  int fd_ = -1;
  int wake_ = -1;
  // Touched by the starting thread before the reader runs, then only by it.
  std::unordered_map<int, std::string> watches_;
  std::unordered_map<int, size_t> root_watches_;
  std::thread reader_;
  std::thread debouncer_;

  std::mutex pending_mu_;
  std::condition_variable pending_cv_;
  std::set<std::string> pending_;
  bool scheduled_ = false;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point first_change_;
};

WorkspaceWatcher::WorkspaceWatcher(WorkspaceMutex& watcher_lock)
    : watcher_lock_(watcher_lock), epoch_(std::make_shared<std::atomic<uint64_t>>(0)) {}

WorkspaceWatcher::~WorkspaceWatcher() {
  if (running_) running_->stop();
}

WsResult<WatchStartResult> WorkspaceWatcher::start(const WorkspaceSnapshot& snapshot, WatchEmitter emit) {
  auto slot = watcher_lock_.lock();
  if (!slot) return ws_err("operationFailed", "监听锁被污染");
  {
    auto st = state_lock_.lock();
    if (!st) return ws_err("operationFailed", "监听锁被污染");
    if (state_ && state_->configId == snapshot.configId && state_->generation == snapshot.generation &&
        state_->roots == snapshot.roots)
      return WatchStartResult{true, std::nullopt, state_->token};
  }
  if (running_) {
    running_->stop();
    running_.reset();
  }
  {
    auto st = state_lock_.lock();
    if (!st) return ws_err("operationFailed", "监听锁被污染");
    state_.reset();
  }
  epoch_->fetch_add(1);

  if (snapshot.roots.empty())
    return WatchStartResult{false, workspace_error("operationFailed", "工作区没有根文件夹"), 0};
  auto watch =
      std::make_unique<InotifyWatch>(snapshot.configId, snapshot.roots, snapshot.configPath, epoch_, std::move(emit));
  if (auto failed = watch->create())
    return WatchStartResult{false, workspace_error("watchFailed", "建立监听失败：" + *failed), 0};
  for (size_t i = 0; i < snapshot.roots.size(); ++i) {
    if (auto failed = watch->watch_root(i))
      return WatchStartResult{false, workspace_error("watchFailed", "监听 " + snapshot.roots[i] + " 失败：" + *failed),
                              0};
  }
  uint64_t token = epoch_->fetch_add(1) + 1;
  watch->run(token);
  running_ = std::move(watch);
  auto st = state_lock_.lock();
  if (!st) return ws_err("operationFailed", "监听锁被污染");
  state_ = WatchState{snapshot.configId, snapshot.roots, token, snapshot.generation};
  return WatchStartResult{true, std::nullopt, token};
}

void WorkspaceWatcher::stop() {
  auto slot = watcher_lock_.lock();
  if (!slot) return;
  if (running_) {
    running_->stop();
    running_.reset();
  }
  if (auto st = state_lock_.lock()) state_.reset();
  epoch_->fetch_add(1);
}

}  // namespace workspace
