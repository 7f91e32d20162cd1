#include "shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "shell/startup_files.h"

namespace single_instance {

namespace {

constexpr auto kFrameDeadline = std::chrono::seconds(2);

void set_timeouts(int fd, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

Result<uid_t> peer_uid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return err(base::os_error_text(errno));
  return cred.uid;
}

Status<> read_exact(int fd, char* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::recv(fd, out + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return err("读取超时");
      return err(base::os_error_text(errno));
    }
    if (got == 0) return err("连接提前关闭");
    done += static_cast<size_t>(got);
  }
  return ok();
}

Status<> write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(base::os_error_text(errno));
    }
    done += static_cast<size_t>(n);
  }
  return ok();
}

Result<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return err("套接字路径过长：" + path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

// A failed hand-over, and whether it is worth trying again: the running
// instance may hold the lock and not be listening yet.
struct SendFailure {
  bool retry = false;
  std::string text;
};

std::optional<SendFailure> try_send(const std::string& socket_path, const HandOver& message,
                                    std::chrono::milliseconds timeout) {
  auto frame = encode_frame(message);
  if (!frame) return SendFailure{false, frame.error()};
  auto addr = socket_address(socket_path);
  if (!addr) return SendFailure{false, addr.error()};
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return SendFailure{false, base::os_error_text(errno)};
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    int e = errno;
    ::close(fd);
    return SendFailure{e == ENOENT || e == ECONNREFUSED || e == EAGAIN, base::os_error_text(e)};
  }
  // Hand our arguments only to a listener of our own user.
  auto uid = peer_uid(fd);
  if (!uid || !peer_allowed(*uid, ::getuid())) {
    ::close(fd);
    return SendFailure{false, "正在监听的进程不属于当前用户"};
  }
  set_timeouts(fd, timeout);
  if (auto sent = write_all(fd, *frame); !sent) {
    ::close(fd);
    return SendFailure{false, sent.error()};
  }
  char ack = 0;
  auto answered = read_exact(fd, &ack, 1);
  ::close(fd);
  if (!answered) return SendFailure{false, "运行中的实例未确认：" + answered.error()};
  if (static_cast<unsigned char>(ack) != kAccepted) return SendFailure{false, "运行中的实例拒绝了交接消息"};
  return std::nullopt;
}

Result<int> listen_on(const std::string& socket_path) {
  auto addr = socket_address(socket_path);
  if (!addr) return err(addr.error());
  // We hold the lock, so whatever sits at the path was left by an instance
  // that is gone.
  if (::unlink(socket_path.c_str()) != 0 && errno != ENOENT) return err(base::os_error_text(errno));
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return err(base::os_error_text(errno));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
      ::chmod(socket_path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    int e = errno;
    ::close(fd);
    return err(base::os_error_text(e));
  }
  return fd;
}

}  // namespace

std::string default_runtime_dir() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir && dir[0] == '/') return dir;
  return {};
}

Result<InstancePaths> prepare_instance_paths(const std::string& runtime_dir, const std::string& identifier) {
  if (runtime_dir.empty() || runtime_dir[0] != '/') return err("运行时目录不是绝对路径");
  if (identifier.empty() || identifier == "." || identifier == ".." || identifier.find('/') != std::string::npos)
    return err("应用标识不能作为目录名：" + identifier);
  InstancePaths paths;
  paths.dir = runtime_dir + "/" + identifier;
  paths.socket = paths.dir + "/instance.sock";
  paths.lock = paths.dir + "/instance.lock";
  if (::mkdir(paths.dir.c_str(), 0700) != 0 && errno != EEXIST)
    return err(paths.dir + "：" + base::os_error_text(errno));
  int fd = ::open(paths.dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return err(paths.dir + "：" + base::os_error_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return err(paths.dir + "：" + base::os_error_text(e));
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    ::close(fd);
    return err(paths.dir + " 不属于当前用户");
  }
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    int e = errno;
    ::close(fd);
    return err(paths.dir + "：" + base::os_error_text(e));
  }
  ::close(fd);
  if (!socket_address(paths.socket)) return err("套接字路径过长：" + paths.socket);
  return paths;
}

InstanceServer::InstanceServer(int listen_fd, int lock_fd, std::string socket_path, Handler handler)
    : listen_fd_(listen_fd),
      lock_fd_(lock_fd),
      stop_fd_(::eventfd(0, EFD_CLOEXEC)),
      socket_path_(std::move(socket_path)),
      handler_(std::move(handler)) {
  thread_ = std::thread([this] { serve(); });
}

InstanceServer::~InstanceServer() {
  uint64_t one = 1;
  if (stop_fd_ >= 0) (void)!::write(stop_fd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  ::close(listen_fd_);
  // Unlinked while the lock is still ours, so it cannot be a successor's.
  ::unlink(socket_path_.c_str());
  ::close(lock_fd_);
  if (stop_fd_ >= 0) ::close(stop_fd_);
}

void InstanceServer::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    int n = ::poll(fds, stop_fd_ >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      base::log_line("single-instance", "监听失败：" + base::os_error_text(errno));
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    serve_one(conn);
    ::close(conn);
  }
}

void InstanceServer::serve_one(int conn) {
  auto uid = peer_uid(conn);
  if (!uid) {
    base::log_line("single-instance", "无法确认连接方身份，已拒绝：" + uid.error());
    return;
  }
  if (!peer_allowed(*uid, ::getuid())) {
    base::log_line("single-instance", "拒绝其他用户（uid " + std::to_string(static_cast<unsigned>(*uid)) + "）的连接");
    return;
  }
  // One connection at a time, each with a deadline: a silent peer cannot
  // hold the listener for long.
  set_timeouts(conn, kFrameDeadline);
  char header[kHeaderBytes];
  if (auto r = read_exact(conn, header, sizeof header); !r) {
    base::log_line("single-instance", "拒绝交接消息：" + r.error());
    return;
  }
  auto length = decode_header(std::string_view(header, sizeof header));
  if (!length) {
    base::log_line("single-instance", "拒绝交接消息：" + length.error());
    return;
  }
  std::string payload(*length, '\0');
  if (auto r = read_exact(conn, payload.data(), payload.size()); !r) {
    base::log_line("single-instance", "拒绝交接消息：" + r.error());
    return;
  }
  auto message = decode_payload(payload);
  if (!message) {
    base::log_line("single-instance", "拒绝交接消息：" + message.error());
    return;
  }
  (void)write_all(conn, std::string(1, static_cast<char>(kAccepted)));
  handler_(std::move(*message));
}

Status<> send_hand_over(const std::string& socket_path, const HandOver& message, std::chrono::milliseconds timeout) {
  if (auto failed = try_send(socket_path, message, timeout)) return err(failed->text);
  return ok();
}

Result<Claim> claim_instance(const InstancePaths& paths, const HandOver& mine, InstanceServer::Handler on_message,
                             std::chrono::milliseconds patience) {
  int lock_fd = ::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_fd < 0) return err(paths.lock + "：" + base::os_error_text(errno));
  auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
      auto fd = listen_on(paths.socket);
      if (!fd) {
        ::close(lock_fd);
        return err(fd.error());
      }
      Claim claim;
      claim.server = std::make_unique<InstanceServer>(*fd, lock_fd, paths.socket, std::move(on_message));
      return claim;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      int e = errno;
      ::close(lock_fd);
      return err(paths.lock + "：" + base::os_error_text(e));
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    auto failed = try_send(paths.socket, mine, std::max(left, std::chrono::milliseconds(100)));
    if (!failed) {
      ::close(lock_fd);
      return Claim{};
    }
    if (!failed->retry || std::chrono::steady_clock::now() >= deadline) {
      ::close(lock_fd);
      return err("无法把启动参数交给运行中的实例：" + failed->text);
    }
    // The holder is starting and not listening yet, or has just ended and
    // the lock is about to be free.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace single_instance

namespace {

std::string current_dir() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) == nullptr) return {};
  return base::lossy_utf8(buf);
}

}  // namespace

host::Plugin make_single_instance_plugin(SecondInstanceCallback callback, SingleInstanceOptions options) {
  auto server =
      options.listener ? options.listener : std::make_shared<std::unique_ptr<single_instance::InstanceServer>>();
  host::Plugin plugin;
  plugin.name = "single-instance";
  plugin.setup = [callback = std::move(callback), options = std::move(options), server](host::App& app) -> Status<> {
    std::string identifier =
        app.context().identifier.empty() ? single_instance::kDefaultIdentifier : app.context().identifier;
    std::string runtime_dir = options.runtime_dir ? *options.runtime_dir : single_instance::default_runtime_dir();
    std::string folder = identifier;
    if (runtime_dir.empty()) {
      // No per-user runtime folder: a per-user name in /tmp, which the
      // ownership check below protects.
      runtime_dir = "/tmp";
      folder = identifier + "-" + std::to_string(::getuid());
    }
    auto paths = single_instance::prepare_instance_paths(runtime_dir, folder);
    if (!paths) {
      // Better a second window than no editor at all.
      base::log_line("single-instance", "无法建立单实例通道，按独立实例运行：" + paths.error());
      return ok();
    }
    single_instance::HandOver mine{options.args ? *options.args : process_command_line(),
                                   options.cwd ? *options.cwd : current_dir()};
    auto claim = single_instance::claim_instance(*paths, mine, [&app, callback](single_instance::HandOver message) {
      app.run_on_main([&app, callback, message = std::move(message)] { callback(app, message.args, message.cwd); });
    });
    if (!claim) return err(claim.error());
    if (claim->server) {
      *server = std::move(claim->server);
      return ok();
    }
    if (options.exit_now) {
      options.exit_now();
      return ok();
    }
    std::fflush(nullptr);
    std::_Exit(0);
  };
  return plugin;
}
