/*
 * Parses call messages, small ones in place and large ones on one detached worker thread. decode
 * queues a large message with its callback; the worker parses it outside the lock, then asks the
 * main thread to run the callback. The queue and its flags sit in a shared block that outlives the
 * decoder for as long as the worker still uses it.
 */
#include "host/gtk/call_decoder.h"

#include <system_error>
#include <thread>

namespace host::gtk {

CallDecoder::CallDecoder(RunOnMain run_on_main) : shared_(std::make_shared<Shared>()) {
  shared_->run_on_main = std::move(run_on_main);
}

CallDecoder::~CallDecoder() {
  std::lock_guard lock(shared_->mu);
  shared_->stopped = true;
  shared_->jobs.clear();
  shared_->wake.notify_all();
}

void CallDecoder::decode(std::string text, Done done) {
  if (text.size() >= kLargeMessageBytes) {
    std::unique_lock lock(shared_->mu);
    if (shared_->waiting_bytes + text.size() <= kWaitingMaxBytes) {
      if (!shared_->worker_started) {
        try {
          // Detached: it holds the shared state, never the decoder, and
          // answers nothing once the decoder is gone.
          std::thread(&CallDecoder::work, shared_).detach();
          shared_->worker_started = true;
        } catch (const std::system_error&) {
          // No thread to be had: parsed in place below.
        }
      }
      if (shared_->worker_started) {
        shared_->waiting_bytes += text.size();
        shared_->jobs.push_back(Job{std::move(text), std::move(done)});
        shared_->wake.notify_one();
        return;
      }
    }
  }
  done(parse_call_message(text));
}

void CallDecoder::work(std::shared_ptr<Shared> shared) {
  std::unique_lock lock(shared->mu);
  for (;;) {
    shared->wake.wait(lock, [&] { return shared->stopped || !shared->jobs.empty(); });
    if (shared->stopped) return;
    Job job = std::move(shared->jobs.front());
    shared->jobs.pop_front();
    lock.unlock();
    auto parsed = std::make_shared<Result<CallMessage>>(parse_call_message(job.text));
    const size_t size = job.text.size();
    job.text = std::string();
    lock.lock();
    shared->waiting_bytes -= size;
    if (shared->stopped) return;
    auto done = std::make_shared<Done>(std::move(job.done));
    // Called with the mutex held, so run_on_main must queue the callback and not run it in place,
    // or a decode made from it would lock the mutex twice. Holding it also keeps the destructor
    // from coming between the stopped check and this call.
    shared->run_on_main([done, parsed] { (*done)(std::move(*parsed)); });
  }
}

}  // namespace host::gtk
