#pragma once
// One running instance per user. The first process takes a lock file and
// listens on a Unix socket in a private folder under $XDG_RUNTIME_DIR; a
// later start hands over its arguments and working folder there and ends
// with exit code 0 before any window, tray icon or shortcut exists.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/host.h"
#include "shell/single_instance_protocol.h"

namespace single_instance {

struct InstancePaths {
  std::string dir;     // 0700, owned by this user
  std::string socket;  // where the running instance listens
  std::string lock;    // held (flock) by the running instance for its life
};

// The private folder <runtime dir>/<identifier>, created 0700 when missing;
// refused when it is a symbolic link, not a folder, or another user's.
Result<InstancePaths> prepare_instance_paths(const std::string& runtime_dir, const std::string& identifier);
// $XDG_RUNTIME_DIR, else a per-user folder under /tmp.
std::string default_runtime_dir();

// The running instance's listener, on a background thread (no GLib
// there): checks each peer's uid, serves peers side by side, each with a
// deadline for its whole frame, and passes a decoded message to the handler
// only once its acknowledgement reached the sender.
class InstanceServer {
 public:
  using Handler = std::function<void(HandOver)>;
  // Takes over the listening socket and the held lock file.
  InstanceServer(int listen_fd, int lock_fd, std::string socket_path, Handler handler);
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

 private:
  void serve();
  // Whether a new connection is this user's.
  bool admit(int conn);
  // Acknowledges a complete frame and hands its message over.
  void deliver(int conn, std::string_view payload);
  int listen_fd_;
  int lock_fd_;
  int stop_fd_;
  std::string socket_path_;
  Handler handler_;
  std::thread thread_;
};

// Either this process is now the running instance (server set), or it has
// handed `mine` over to the running one (server null).
struct Claim {
  std::unique_ptr<InstanceServer> server;
};
Result<Claim> claim_instance(const InstancePaths& paths, const HandOver& mine, InstanceServer::Handler on_message,
                             std::chrono::milliseconds patience = std::chrono::seconds(5));

// Connects, checks that the listener is this user's, sends the frame and
// waits for the acknowledgement, all within `timeout`.
Status<> send_hand_over(const std::string& socket_path, const HandOver& message,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace single_instance

using SecondInstanceCallback =
    std::function<void(host::App&, const std::vector<std::string>& args, const std::string& cwd)>;

struct SingleInstanceOptions {
  std::optional<std::string> runtime_dir;        // default: default_runtime_dir()
  std::optional<std::vector<std::string>> args;  // default: this process's command line
  std::optional<std::string> cwd;                // default: the working folder
  // Ends a process that handed over; default: flush and _Exit(0).
  std::function<void()> exit_now;
  // Where the running instance keeps its listener; default: inside the
  // plugin. Whoever holds it can stop listening before the App goes away.
  std::shared_ptr<std::unique_ptr<single_instance::InstanceServer>> listener;
};

// The single-instance plugin. Its setup either makes this process the
// running instance, whose later starts reach `callback` on the main thread,
// or hands this start over and ends the process.
host::Plugin make_single_instance_plugin(SecondInstanceCallback callback, SingleInstanceOptions options = {});
