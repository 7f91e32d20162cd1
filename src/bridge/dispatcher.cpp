/*
 * Finds a command by name and runs its body on the calling thread, or hands the call to the
 * runtime when its row is a task. Before either, the responder is wrapped so that the first answer
 * wins, and bodies run under a guard that turns a standard exception into a rejection. The name
 * index is filled in the constructor and only read afterwards. A task works on its own heap-held
 * call, shared by the closures that may run or refuse it.
 */
#include "bridge/dispatcher.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "base/log.h"
#include "host/runtime.h"

namespace bridge {

namespace {

// Passes on only the first answer of a call. When the last holder lets go
// without any answer (a body that forgot to answer, a task dropped by the
// runtime), the caller still gets one instead of waiting forever.
class OnceResponder : public host::Responder {
 public:
  OnceResponder(std::shared_ptr<host::Responder> inner, std::string command)
      : inner_(std::move(inner)), command_(std::move(command)) {}
  ~OnceResponder() override {
    // Marking the call answered here makes the fallback fire only when resolve, resolve_bytes and
    // reject were not called before.
    if (!answered_.exchange(true) && inner_) {
      base::log_line("bridge", "命令 " + command_ + " 结束时没有答复");
      inner_->reject(Json("命令 " + command_ + " 没有给出答复"));
    }
  }
  void resolve(Json value) override {
    // exchange returns the old value, so of two threads answering at once exactly one sees false
    // and forwards; later answers are dropped silently.
    if (!answered_.exchange(true)) inner_->resolve(std::move(value));
  }
  void resolve_bytes(std::vector<uint8_t> bytes) override {
    if (!answered_.exchange(true)) inner_->resolve_bytes(std::move(bytes));
  }
  void reject(Json error) override {
    if (!answered_.exchange(true)) inner_->reject(std::move(error));
  }

 private:
  std::shared_ptr<host::Responder> inner_;
  std::string command_;
  std::atomic<bool> answered_{false};
};

// A throwing body is a bug; it must not take the event loop or a worker
// thread down with it, and its caller still gets an answer.
void run_guarded(const CommandFn& fn, host::App& app, host::Invocation& call) {
  try {
    fn(app, call);
  } catch (const std::exception& e) {
    base::log_line("bridge", "命令 " + call.command + " 异常终止: " + e.what());
    // If the body answered before it threw, OnceResponder drops this rejection and only the log
    // line remains.
    call.responder->reject(Json("命令 " + call.command + " 内部错误: " + e.what()));
  }
}

}  // namespace

CommandSpec inline_command(std::string name, InlineFn body) {
  return CommandSpec{
      std::move(name), RunMode::Inline,
      [body = std::move(body)](host::App& app, host::Invocation& call) { respond(call, body(app, call)); }};
}

CommandSpec handler_command(std::string name, CommandFn handler) {
  return CommandSpec{std::move(name), RunMode::Handler, std::move(handler)};
}

CommandSpec task_command(std::string name, CommandFn body) {
  return CommandSpec{std::move(name), RunMode::Task, std::move(body)};
}

CommandSpec prompt_task_command(std::string name, CommandFn body) {
  CommandSpec spec{std::move(name), RunMode::Task, std::move(body)};
  spec.start_limit = kTaskStartLimit;
  return spec;
}

void continue_on_network(host::App& app, host::Invocation& call, CommandFn body) {
  // The caller's call is moved from here, so a body must return without touching it again. The
  // closure now holds the responder.
  auto moved = std::make_shared<host::Invocation>(std::move(call));
  app.runtime().spawn_network([&app, moved, body = std::move(body)] { run_guarded(body, app, *moved); });
}

void respond(host::Invocation& call, Answer answer) {
  if (answer) {
    call.responder->resolve(std::move(answer.value()));
  } else {
    call.responder->reject(std::move(answer.error()));
  }
}

Dispatcher::Dispatcher(std::vector<CommandSpec> commands) : commands_(std::move(commands)) {
  for (size_t i = 0; i < commands_.size(); ++i) {
    // Stores positions into commands_, which is not changed after construction, so pointers given
    // out by find stay valid as long as the Dispatcher stays in place.
    if (!index_.emplace(commands_[i].name, i).second)
      throw std::logic_error("command listed twice in the catalogue: " + commands_[i].name);
  }
}

const CommandSpec* Dispatcher::find(std::string_view name) const {
  auto it = index_.find(std::string(name));
  return it == index_.end() ? nullptr : &commands_[it->second];
}

bool Dispatcher::knows(std::string_view name) const { return find(name) != nullptr; }

std::vector<std::string> Dispatcher::names() const {
  std::vector<std::string> out;
  out.reserve(commands_.size());
  for (const auto& c : commands_) out.push_back(c.name);
  return out;
}

bool Dispatcher::dispatch(host::App& app, host::Invocation& call) const { return dispatch_as(app, call.command, call); }

bool Dispatcher::dispatch_as(host::App& app, std::string_view name, host::Invocation& call) const {
  const CommandSpec* spec = find(name);
  if (spec == nullptr) return false;
  // An unknown name has already returned with the responder untouched. The wrapper gets
  // call.command, not name, so a plugin command's messages show its full name.
  call.responder = std::make_shared<OnceResponder>(std::move(call.responder), call.command);
  if (spec->mode != RunMode::Task) {
    run_guarded(spec->fn, app, call);
    return true;
  }
  // The task owns its call from here on; the framework's copy is done with.
  auto task = std::make_shared<host::Invocation>();
  task->command = call.command;
  task->payload = std::move(call.payload);
  task->bytes_payload = call.bytes_payload;
  task->window_label = call.window_label;
  task->origin = call.origin;
  // Moving the responder leaves the task as its holder: if the runtime drops the closures unrun,
  // the last release triggers OnceResponder's fallback answer.
  task->responder = std::move(call.responder);
  // Copied so that the closure does not depend on the catalogue row.
  CommandFn fn = spec->fn;
  if (!spec->start_limit) {
    app.runtime().spawn([&app, task, fn = std::move(fn)] { run_guarded(fn, app, *task); });
    return true;
  }
  const auto limit = *spec->start_limit;
  app.runtime().spawn_within(
      limit, [&app, task, fn = std::move(fn)] { run_guarded(fn, app, *task); },
      [task, limit] {
        base::log_line("bridge", "命令 " + task->command + " 等不到后台线程，没有执行");
        // Integer division gives whole seconds: the 4000 ms limit reads as "4 s".
        task->responder->reject(Json("cannot start " + task->command + ": every worker has been busy for " +
                                     std::to_string(limit.count() / 1000) + " s; nothing was done"));
      });
  return true;
}

}  // namespace bridge
