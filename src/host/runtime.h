#pragma once
// A small asynchronous runtime: a worker pool for long-running commands and
// file work, a separate lane for calls that wait on the network, timers,
// and one-shot channels a task can wait on with a deadline.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace host {

class Runtime {
 public:
  explicit Runtime(unsigned workers = 0, unsigned network_threads = kNetworkThreads);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs fn on a worker thread.
  void spawn(std::function<void()> fn);
  // Runs fn on a worker thread when one takes it up within `limit`;
  // otherwise `late` runs instead, on the timer thread (so it must be
  // short, like answering a call), and fn never runs. Work the user waits
  // for says it could not start rather than waiting behind a full pool.
  void spawn_within(std::chrono::milliseconds limit, std::function<void()> fn, std::function<void()> late);
  // Runs fn on the network lane: threads of its own, started as calls come
  // and at most `network_threads` at once (later calls wait their turn
  // there). A request may wait minutes on a remote host; on this lane it
  // never holds a worker that file work, the draft mirror or the keyring
  // need.
  void spawn_network(std::function<void()> fn);
  static constexpr unsigned kNetworkThreads = 16;
  // Runs fn on a worker thread once the delay has passed; the returned id
  // can cancel it before it runs.
  uint64_t after(std::chrono::milliseconds delay, std::function<void()> fn);
  // Cancels a timer; false when it already ran or never existed.
  bool cancel(uint64_t timer_id);

 private:
  void work();
  void tick();
  void network_work();
  // A timer whose job runs on the timer thread itself.
  uint64_t after_inline(std::chrono::milliseconds delay, std::function<void()> fn);

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;

  std::mutex net_mu_;
  std::condition_variable net_cv_;
  std::deque<std::function<void()>> net_queue_;
  unsigned net_limit_;
  unsigned net_idle_ = 0;
  bool net_stopping_ = false;
  std::vector<std::thread> net_threads_;

  struct Timer {
    uint64_t id;
    bool inline_run;
    std::function<void()> fn;
  };
  std::mutex timer_mu_;
  std::condition_variable timer_cv_;
  std::multimap<std::chrono::steady_clock::time_point, Timer> timers_;
  uint64_t next_timer_ = 1;
  std::thread timer_thread_;
};

// Jobs run on a runtime's workers one at a time, in the order they were
// posted: work that must not be reordered (rewrites of one file from
// several windows) leaves the main thread without losing its order.
class SerialQueue {
 public:
  SerialQueue() = default;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;
  // Queues the job; a worker of `runtime` runs it after the ones before it.
  void post(Runtime& runtime, std::function<void()> job);

 private:
  void drain();
  std::mutex mu_;
  std::deque<std::function<void()>> jobs_;
  bool draining_ = false;
};

// A value sent once from one thread and received by another.
template <class T>
class Oneshot {
 public:
  Oneshot() : s_(std::make_shared<Shared>()) {}
  // Sends the value; only the first send counts. True when it counted.
  bool send(T value) const {
    std::lock_guard lock(s_->mu);
    if (s_->value) return false;
    s_->value.emplace(std::move(value));
    s_->cv.notify_all();
    return true;
  }
  // Waits for the value until the deadline; none when it passed first.
  std::optional<T> recv_for(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(s_->mu);
    if (!s_->cv.wait_for(lock, timeout, [&] { return s_->value.has_value(); })) return std::nullopt;
    return s_->value;
  }
  T recv() const {
    std::unique_lock lock(s_->mu);
    s_->cv.wait(lock, [&] { return s_->value.has_value(); });
    return *s_->value;
  }

 private:
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<T> value;
  };
  std::shared_ptr<Shared> s_;
};

}  // namespace host
