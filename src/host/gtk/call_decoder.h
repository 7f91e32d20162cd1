#pragma once
// Reads the pages' call messages without holding up the main thread: a
// large message (a document, extension data, an image as bytes) is parsed
// on a worker of its own while the main thread goes on answering the other
// windows and the small calls, which are parsed at once. A small call sent
// after a large one may therefore be answered first; large messages keep
// their order among themselves. While more large text than a set amount
// waits, the next large one is parsed in place, so waiting messages cannot
// pile up without bound.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "host/call_route.h"

namespace host::gtk {

class CallDecoder {
 public:
  // Where the main thread is asked to run the answer of a worker's parse.
  using RunOnMain = std::function<void(std::function<void()>)>;
  using Done = std::function<void(Result<CallMessage>)>;

  // Messages of at least this many bytes go to the worker.
  static constexpr size_t kLargeMessageBytes = size_t{1} << 20;
  // At most this much large text waits for the worker.
  static constexpr size_t kWaitingMaxBytes = size_t{512} << 20;

  explicit CallDecoder(RunOnMain run_on_main);
  // Parses still under way are finished but answered no more.
  ~CallDecoder();
  CallDecoder(const CallDecoder&) = delete;
  CallDecoder& operator=(const CallDecoder&) = delete;

  // Called on the main thread; `done` runs there too, at once for a small
  // message, later for a large one.
  void decode(std::string text, Done done);

 private:
  struct Job {
    std::string text;
    Done done;
  };
  struct Shared {
    std::mutex mu;
    std::condition_variable wake;
    std::deque<Job> jobs;
    size_t waiting_bytes = 0;
    bool stopped = false;
    bool worker_started = false;
    RunOnMain run_on_main;
  };
  static void work(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace host::gtk
