/*
 * Runs jobs on three kinds of threads: pool workers, network threads started on demand, and one
 * timer thread, with a separate mutex for each queue. A due timer normally passes its job to the
 * pool through spawn(). The destructor drops waiting timers, while workers and network threads
 * leave only once their queue is empty. SerialQueue keeps its order on top of the pool by having
 * at most one drain job at a time.
 */
#include "host/runtime.h"

#include <algorithm>
#include <atomic>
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

Runtime::Runtime(unsigned workers, unsigned network_threads) : net_limit_(std::max(1u, network_threads)) {
  // With 0 given, 4 cores make 4 workers and 16 make 8; an unknown count, reported as 0, makes 2.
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
    std::lock_guard lock(net_mu_);
    net_stopping_ = true;
  }
  net_cv_.notify_all();
  {
    // Taking timer_mu_ after stopping_ is set means tick() is either already waiting or will still
    // see the flag, so the wake-up is not lost.
    std::lock_guard lock(timer_mu_);
    timers_.clear();
  }
  timer_cv_.notify_all();
  for (auto& t : workers_) t.join();
  for (auto& t : net_threads_) t.join();
  timer_thread_.join();
}

void Runtime::spawn(std::function<void()> fn) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(fn));
  }
  cv_.notify_one();
}

void Runtime::spawn_within(std::chrono::milliseconds limit, std::function<void()> fn, std::function<void()> late) {
  // Whichever comes first, a worker or the limit, claims the job.
  auto claimed = std::make_shared<std::atomic<bool>>(false);
  auto timer = std::make_shared<std::atomic<uint64_t>>(0);
  // Runs inline because a pooled timer would queue behind the same busy workers. The id is stored
  // before spawn(), so the job always finds it.
  timer->store(after_inline(limit, [claimed, late = std::move(late)] {
    if (!claimed->exchange(true)) run_logged(late);
  }));
  spawn([this, claimed, timer, fn = std::move(fn)] {
    // When the limit passed first, the job still leaves the queue later and ends here.
    if (claimed->exchange(true)) return;
    cancel(timer->load());
    fn();
  });
}

void Runtime::spawn_network(std::function<void()> fn) {
  // With one idle thread and three quick calls, the first starts no thread, while the second (2 >
  // 1) and third (3 > 1) each start one.
  std::lock_guard lock(net_mu_);
  net_queue_.push_back(std::move(fn));
  // Idle threads that were woken but have not taken their call yet still
  // count as idle, so a burst of calls starts as many threads as it needs.
  if (net_queue_.size() > net_idle_ && net_threads_.size() < net_limit_)
    net_threads_.emplace_back([this] { network_work(); });
  net_cv_.notify_one();
}

void Runtime::network_work() {
  std::unique_lock lock(net_mu_);
  for (;;) {
    ++net_idle_;
    net_cv_.wait(lock, [&] { return net_stopping_ || !net_queue_.empty(); });
    --net_idle_;
    // An empty queue after the wait means the runtime is stopping.
    if (net_queue_.empty()) return;
    auto fn = std::move(net_queue_.front());
    net_queue_.pop_front();
    lock.unlock();
    run_logged(fn);
    lock.lock();
  }
}

uint64_t Runtime::after(std::chrono::milliseconds delay, std::function<void()> fn) {
  std::lock_guard lock(timer_mu_);
  uint64_t id = next_timer_++;
  timers_.emplace(std::chrono::steady_clock::now() + delay, Timer{id, false, std::move(fn)});
  // The new timer may be due before the one tick() is sleeping towards.
  timer_cv_.notify_all();
  return id;
}

uint64_t Runtime::after_inline(std::chrono::milliseconds delay, std::function<void()> fn) {
  std::lock_guard lock(timer_mu_);
  uint64_t id = next_timer_++;
  timers_.emplace(std::chrono::steady_clock::now() + delay, Timer{id, true, std::move(fn)});
  timer_cv_.notify_all();
  return id;
}

bool Runtime::cancel(uint64_t timer_id) {
  std::lock_guard lock(timer_mu_);
  // The map is ordered by due time, so finding an id takes a scan.
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.id == timer_id) {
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
      // Lock order is timer_mu_, then mu_; the reverse elsewhere could deadlock.
      std::lock_guard stop_lock(mu_);
      if (stopping_) return;
    }
    if (timers_.empty()) {
      timer_cv_.wait_for(lock, std::chrono::milliseconds(200));
      continue;
    }
    // A copy, since cancel() may erase the entry during the wait.
    auto due = timers_.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      timer_cv_.wait_until(lock, due);
      continue;
    }
    Timer timer = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    // Unlocked so that the job can itself set or cancel timers; its own entry is already gone, so
    // cancel() returns false for it.
    lock.unlock();
    if (timer.inline_run) {
      run_logged(timer.fn);
    } else {
      spawn(std::move(timer.fn));
    }
    lock.lock();
  }
}

void SerialQueue::post(Runtime& runtime, std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
    // A drain already scheduled or running will reach this job, so three quick posts may need one
    // spawn. The drain holds a plain pointer, so the queue must outlive it.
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
        // Cleared under the lock that saw the queue empty, so a later post() starts a new drain
        // and no job is stranded.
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
