#include "shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "shell/startup_files.h"

namespace single_instance {

namespace {

// A peer must deliver its whole frame within this time after it was
// accepted, or it is dropped; it cannot hold the listener longer.
constexpr auto kFrameDeadline = std::chrono::seconds(2);
// Peers served at the same time; later ones wait in the listen queue for a
// place (at most one frame deadline).
constexpr size_t kMaxPeers = 32;

using Clock = std::chrono::steady_clock;

// Sets the socket's send and receive time-outs to what is left until the
// deadline; false when nothing is left.
bool set_timeouts_until(int fd, Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
  // A time-out of zero would mean no time-out at all.
  if (left.count() <= 0) return false;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(left.count() / 1000000);
  tv.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return true;
}

Result<uid_t> peer_uid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return err(base::os_error_text(errno));
  return cred.uid;
}

// Reads exactly n bytes before the deadline.
Status<> read_exact(int fd, char* out, size_t n, Clock::time_point deadline) {
  size_t done = 0;
  while (done < n) {
    if (!set_timeouts_until(fd, deadline)) return err("读取超时");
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

// Writes all bytes before the deadline.
Status<> write_all(int fd, const std::string& bytes, Clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (!set_timeouts_until(fd, deadline)) return err("写入超时");
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return err("写入超时");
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
  // One deadline for the frame and the acknowledgement together. Once it
  // has passed this start gives up and closes; the running instance then
  // cannot acknowledge, and drops the frame rather than open its files.
  const auto deadline = Clock::now() + timeout;
  if (auto sent = write_all(fd, *frame, deadline); !sent) {
    ::close(fd);
    return SendFailure{false, sent.error()};
  }
  char ack = 0;
  auto answered = read_exact(fd, &ack, 1, deadline);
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

namespace {

// One connection being served: what it has sent so far and until when it
// may send the rest.
struct Peer {
  int fd = -1;
  Clock::time_point deadline;
  std::string bytes;
};

enum class PeerState { Waiting, Complete, Refused };

// Takes what the peer has sent, never more than its frame. A header that
// announces a refused length ends the peer at once.
PeerState receive(Peer& peer, std::string& reason) {
  for (;;) {
    size_t want = kHeaderBytes;
    if (peer.bytes.size() >= kHeaderBytes) {
      auto length = decode_header(std::string_view(peer.bytes).substr(0, kHeaderBytes));
      if (!length) {
        reason = length.error();
        return PeerState::Refused;
      }
      want = kHeaderBytes + *length;
    }
    if (peer.bytes.size() == want && want > kHeaderBytes) return PeerState::Complete;
    size_t have = peer.bytes.size();
    peer.bytes.resize(want);
    ssize_t got = ::recv(peer.fd, peer.bytes.data() + have, want - have, MSG_DONTWAIT);
    peer.bytes.resize(have + static_cast<size_t>(got > 0 ? got : 0));
    if (got == 0) {
      reason = "连接提前关闭";
      return PeerState::Refused;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return PeerState::Waiting;
      reason = base::os_error_text(errno);
      return PeerState::Refused;
    }
  }
}

}  // namespace

void InstanceServer::serve() {
  // Every peer is served side by side, each against its own deadline, so a
  // slow or silent one delays nobody else.
  std::vector<Peer> peers;
  auto drop = [](Peer& peer) {
    ::close(peer.fd);
    peer.fd = -1;
  };
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({stop_fd_, POLLIN, 0});
    fds.push_back({peers.size() < kMaxPeers ? listen_fd_ : -1, POLLIN, 0});
    int timeout_ms = -1;
    const auto now = Clock::now();
    for (const auto& peer : peers) {
      fds.push_back({peer.fd, POLLIN, 0});
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(peer.deadline - now).count() + 1;
      int wait = static_cast<int>(std::max<long long>(0, left));
      timeout_ms = timeout_ms < 0 ? wait : std::min(timeout_ms, wait);
    }
    int n = ::poll(fds.data(), fds.size(), timeout_ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      base::log_line("single-instance", "监听失败：" + base::os_error_text(errno));
      break;
    }
    if (fds[0].revents != 0) break;
    for (size_t i = 0; i < peers.size(); ++i) {
      if (fds[i + 2].revents == 0) continue;
      Peer& peer = peers[i];
      std::string reason;
      PeerState state = receive(peer, reason);
      if (state == PeerState::Waiting) continue;
      if (state == PeerState::Refused) {
        base::log_line("single-instance", "拒绝交接消息：" + reason);
      } else {
        deliver(peer.fd, std::string_view(peer.bytes).substr(kHeaderBytes));
      }
      drop(peer);
    }
    const auto after = Clock::now();
    for (auto& peer : peers) {
      if (peer.fd >= 0 && after >= peer.deadline) {
        base::log_line("single-instance", "拒绝交接消息：读取超时");
        drop(peer);
      }
    }
    peers.erase(std::remove_if(peers.begin(), peers.end(), [](const Peer& p) { return p.fd < 0; }), peers.end());
    if ((fds[1].revents & POLLIN) != 0) {
      int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (conn >= 0) {
        if (admit(conn)) {
          peers.push_back(Peer{conn, Clock::now() + kFrameDeadline, {}});
        } else {
          ::close(conn);
        }
      }
    }
  }
  for (auto& peer : peers) drop(peer);
}

bool InstanceServer::admit(int conn) {
  auto uid = peer_uid(conn);
  if (!uid) {
    base::log_line("single-instance", "无法确认连接方身份，已拒绝：" + uid.error());
    return false;
  }
  if (!peer_allowed(*uid, ::getuid())) {
    base::log_line("single-instance", "拒绝其他用户（uid " + std::to_string(static_cast<unsigned>(*uid)) + "）的连接");
    return false;
  }
  return true;
}

void InstanceServer::deliver(int conn, std::string_view payload) {
  auto message = decode_payload(payload);
  if (!message) {
    base::log_line("single-instance", "拒绝交接消息：" + message.error());
    return;
  }
  // Acknowledged first, handled only when the acknowledgement reached a
  // sender still waiting for it: one that gave up has closed its end and
  // ended with an error, so its files must not open now.
  const char ack = static_cast<char>(kAccepted);
  if (::send(conn, &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
    base::log_line("single-instance", "发送方已放弃，丢弃交接消息：" + base::os_error_text(errno));
    return;
  }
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
