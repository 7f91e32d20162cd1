#include "host/runtime.h"

#include <exception>
#include <string>

#include "base/log.h"

namespace host {

namespace {

// A throwing job is a bug; it must not end the process. A call it held is
// still answered when its responder goes.
void run_logged(const std::function<void()>& job) {
  try {
    job();
  } catch (const std::exception& e) {
    base::log_line("runtime", std::string("后台任务异常终止: ") + e.what());
  }
}

}  // namespace

Runtime::Runtime(unsigned workers) {
  if (workers == 0) workers = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  timer_thread_ = std::thread([this] { tick(); });
}

Runtime::~Runtime() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  {
    std::lock_guard lock(timer_mu_);
    timers_.clear();
  }
  timer_cv_.notify_all();
  for (auto& t : workers_) t.join();
  timer_thread_.join();
}

void Runtime::spawn(std::function<void()> fn) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(fn));
  }
  cv_.notify_one();
}

uint64_t Runtime::after(std::chrono::milliseconds delay, std::function<void()> fn) {
  std::lock_guard lock(timer_mu_);
  uint64_t id = next_timer_++;
  timers_.emplace(std::chrono::steady_clock::now() + delay, std::make_pair(id, std::move(fn)));
  timer_cv_.notify_all();
  return id;
}

bool Runtime::cancel(uint64_t timer_id) {
  std::lock_guard lock(timer_mu_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.first == timer_id) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

void Runtime::work() {
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    run_logged(fn);
  }
}

void Runtime::tick() {
  std::unique_lock lock(timer_mu_);
  for (;;) {
    {
      std::lock_guard stop_lock(mu_);
      if (stopping_) return;
    }
    if (timers_.empty()) {
      timer_cv_.wait_for(lock, std::chrono::milliseconds(200));
      continue;
    }
    auto due = timers_.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      timer_cv_.wait_until(lock, due);
      continue;
    }
    auto fn = std::move(timers_.begin()->second.second);
    timers_.erase(timers_.begin());
    lock.unlock();
    spawn(std::move(fn));
    lock.lock();
  }
}

void SerialQueue::post(Runtime& runtime, std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
    if (draining_) return;
    draining_ = true;
  }
  runtime.spawn([this] { drain(); });
}

void SerialQueue::drain() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mu_);
      if (jobs_.empty()) {
        draining_ = false;
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Caught here, not by the worker: the jobs after it must still run.
    run_logged(job);
  }
}

}  // namespace host
