#pragma once
// The program's single handler of its own commands. It matches the command
// name byte for byte against the catalogue and runs the command in one of
// three ways: inline (the body returns its answer and the dispatcher answers
// it), through a handler (the handler answers through the responder itself)
// or as a task (the call moves to a worker thread of the runtime and the
// handler answers when it finishes). Every handled call is answered exactly
// once; an unknown name is left to the framework ("Command <name> not found").
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "host/host.h"

namespace bridge {

enum class RunMode { Inline, Handler, Task };

// A command's answer: its JSON result, or its error value (a plain message
// string, a workspace error text, or an error object).
using Answer = Result<Json, Json>;

// Runs one call and answers it through `call.responder`.
using CommandFn = std::function<void(host::App&, host::Invocation&)>;
// The body of an inline command: decodes its arguments and returns the answer.
using InlineFn = std::function<Answer(host::App&, const host::Invocation&)>;

class CommandSpec;
// Catalogue rows for the three ways of running: the only way to make a row,
// so a row's way of running always matches the form of its body.
CommandSpec inline_command(std::string name, InlineFn body);
CommandSpec handler_command(std::string name, CommandFn handler);
// `body` runs on a worker thread with its own copy of the call.
CommandSpec task_command(std::string name, CommandFn body);
// A task the user waits for (a file read or write): when no worker has
// taken it up within kTaskStartLimit, the call is answered "cannot start
// <command>: …" and the body never runs, so a save behind a full pool says
// so instead of waiting without end.
CommandSpec prompt_task_command(std::string name, CommandFn body);
inline constexpr std::chrono::milliseconds kTaskStartLimit{4000};

// Moves a running task's call onto the runtime's network lane, where `body`
// goes on with it: a call that may wait minutes on a remote host gives its
// worker back at once.
void continue_on_network(host::App& app, host::Invocation& call, CommandFn body);

// One row of the command catalogue.
class CommandSpec {
 public:
  std::string name;
  RunMode mode;
  CommandFn fn;
  // Tasks only: how long the call may wait for a worker (none: as long as
  // it takes).
  std::optional<std::chrono::milliseconds> start_limit;

 private:
  CommandSpec(std::string name, RunMode mode, CommandFn fn) : name(std::move(name)), mode(mode), fn(std::move(fn)) {}
  friend CommandSpec inline_command(std::string name, InlineFn body);
  friend CommandSpec handler_command(std::string name, CommandFn handler);
  friend CommandSpec task_command(std::string name, CommandFn body);
  friend CommandSpec prompt_task_command(std::string name, CommandFn body);
};

// Answers a call with a result or an error value.
void respond(host::Invocation& call, Answer answer);

// Runs the commands of one table; also used by the built-in plugins.
class Dispatcher {
 public:
  // Two rows with the same name are a programming error (std::logic_error).
  explicit Dispatcher(std::vector<CommandSpec> commands);

  // Handles the call when the name is known and answers it exactly once;
  // false (nothing answered) for an unknown name.
  bool dispatch(host::App& app, host::Invocation& call) const;
  // Same, matching `name` instead of the call's command name (a plugin
  // command's name without its "plugin:<plugin>|" prefix).
  bool dispatch_as(host::App& app, std::string_view name, host::Invocation& call) const;

  bool knows(std::string_view name) const;
  const CommandSpec* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::vector<CommandSpec> commands_;
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace bridge
