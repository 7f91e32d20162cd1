#pragma once
// A small asynchronous runtime: a worker pool for long-running commands,
// timers, and one-shot channels a task can wait on with a deadline.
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
  explicit Runtime(unsigned workers = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs fn on a worker thread.
  void spawn(std::function<void()> fn);
  // Runs fn on a worker thread once the delay has passed; the returned id
  // can cancel it before it runs.
  uint64_t after(std::chrono::milliseconds delay, std::function<void()> fn);
  // Cancels a timer; false when it already ran or never existed.
  bool cancel(uint64_t timer_id);

 private:
  void work();
  void tick();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;

  std::mutex timer_mu_;
  std::condition_variable timer_cv_;
  std::multimap<std::chrono::steady_clock::time_point, std::pair<uint64_t, std::function<void()>>> timers_;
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
