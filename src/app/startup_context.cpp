/*
 * Runs the context builder on a POSIX thread with an explicit stack size, passing input and result
 * through a struct on the caller's stack.
 */
#include "app/startup_context.h"

#include <pthread.h>

#include <string_view>

#include "base/os_error.h"

namespace {

struct ThreadArgs {
  EmbeddedAssets assets;
  std::optional<Result<host::Context>> result;
};

void* context_thread(void* raw) {
  auto* args = static_cast<ThreadArgs*>(raw);
  args->result.emplace(build_generated_context(args->assets));
  return nullptr;
}

}  // namespace

Result<Result<host::Context>> build_context_on_thread(EmbeddedAssets assets) {
  constexpr size_t kStack = 8 * 1024 * 1024;
  ThreadArgs args{assets, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, &context_thread, &args);
  pthread_attr_destroy(&attr);
  if (rc != 0) return err(std::string("unable to create thread with 8MiB stack: ") + base::os_error_text(rc));
  // The join must come before args is read or leaves scope, because the thread writes into it.
  pthread_join(thread, nullptr);
  // Builder failures travel in the inner result; the outer one fails when no thread starts.
  if (!args.result) return Result<host::Context>(err("the context builder ended without a result"));
  return std::move(*args.result);
}
