/*
 * Drives the command dispatcher with hand-made calls and compares the answers, down to the wording
 * of the errors. A small test catalogue echoes what it decoded, and the fixture's fake app routes
 * calls through it. Tests that must watch the responder build a dispatcher of their own and pass a
 * recording responder, then wait for the first answer before they look at the count. The later
 * tests turn to the program's real catalogue, checking names and run modes, and to the event
 * helpers, whose windows and payloads are compared with the event catalogue.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "app/catalogue.h"
#include "bridge/decode.h"
#include "bridge/dispatcher.h"
#include "bridge/events.h"
#include "bridge/records.h"
#include "host/call_route.h"
#include "host/fake/fake_app.h"
#include "host/runtime.h"

namespace {

using bridge::Answer;
using host::fake::CallAnswer;
using host::fake::FakeApp;

// A responder that keeps every answer it is given, so double answers show.
class Recorder : public host::Responder {
 public:
  void resolve(Json value) override { add(CallAnswer{true, std::move(value), {}, false}); }
  // A bytes answer has a null value and sets the last flag, so is_bytes tells it from a JSON
  // answer of null.
  void resolve_bytes(std::vector<uint8_t> bytes) override { add(CallAnswer{true, nullptr, std::move(bytes), true}); }
  void reject(Json error) override { add(CallAnswer{false, std::move(error), {}, false}); }

  // The wait is bounded, so a call that is never answered fails the test and does not hang the
  // run.
  std::optional<CallAnswer> wait() const { return first_.recv_for(std::chrono::seconds(10)); }
  size_t count() const {
    std::lock_guard lock(mu_);
    return answers_.size();
  }

 private:
  // Stores the answer before sending it, so once wait() returns, count() already includes it. The
  // lock covers only the vector and is released before the send. The vector gets a copy because
  // the original is moved on to the waiting test.
  void add(CallAnswer a) {
    {
      std::lock_guard lock(mu_);
      answers_.push_back(a);
    }
    first_.send(std::move(a));
  }
  // Mutable because count() is const and still has to lock.
  mutable std::mutex mu_;
  std::vector<CallAnswer> answers_;
  host::Oneshot<CallAnswer> first_;
};

// Builds a call from the main window with the program's own origin. The recorder is shared between
// the invocation and the test, so its answers can still be read after the invocation is gone.
host::Invocation make_call(std::string command, Json payload, std::shared_ptr<Recorder> recorder) {
  host::Invocation inv;
  inv.command = std::move(command);
  inv.payload = std::move(payload);
  inv.window_label = "main";
  inv.origin = host::kOwnOrigin;
  inv.responder = std::move(recorder);
  return inv;
}

struct MirrorLike {
  std::string id;
  std::string content;
  std::optional<std::string> baselineHash;
};

// With false as the last argument the array form is refused: ["a", "x", null] gives "invalid type:
// sequence, expected struct MirrorEntry", where the name is the one passed here. The field list is
// static, so it is built once.
Result<MirrorLike> read_mirror_like(const Json& v) {
  static const std::vector<bridge::Field<MirrorLike>> fields = {
      bridge::field<MirrorLike, std::string>("id", &MirrorLike::id, bridge::read_text),
      bridge::field<MirrorLike, std::string>("content", &MirrorLike::content, bridge::read_text),
      bridge::opt_field<MirrorLike, std::string>("baselineHash", &MirrorLike::baselineHash, bridge::read_text),
  };
  return bridge::read_record<MirrorLike>(v, "MirrorEntry", fields, false);
}

// A small catalogue whose commands echo what they decoded.
std::vector<bridge::CommandSpec> test_commands() {
  return {
      bridge::inline_command(
          "ext_data_write",
          [](host::App&, const host::Invocation& call) -> Answer {
            auto name = bridge::text_arg(call, "name");
            if (!name) return err(name.error());
            auto content = bridge::text_arg(call, "content");
            if (!content) return err(content.error());
            auto scope = bridge::opt_text_arg(call, "scopeKey");
            if (!scope) return err(scope.error());
            return Json{{"name", *name}, {"content", *content}, {"scopeKey", scope->value_or("<none>")}};
          }),
      bridge::inline_command("typed",
                             [](host::App&, const host::Invocation& call) -> Answer {
                               auto flag = bridge::bool_arg(call, "flag");
                               if (!flag) return err(flag.error());
                               // Decoded after flag and before list, so a payload with a bad gen
                               // and no list at all is still answered with the message about gen.
                               auto gen = bridge::u64_arg(call, "gen");
                               if (!gen) return err(gen.error());
                               auto list = bridge::text_list_arg(call, "list");
                               if (!list) return err(list.error());
                               return Json{{"flag", *flag}, {"gen", *gen}, {"list", *list}};
                             }),
      bridge::inline_command("search",
                             [](host::App&, const host::Invocation& call) -> Answer {
                               // The last argument is the reader for the value's type. Its message
                               // ends up behind the argument and command names, as in "invalid
                               // args `sort` for command `search`: ...".
                               auto sort = bridge::arg<bridge::SortKey>(call, "sort", bridge::read_sort_key);
                               if (!sort) return err(sort.error());
                               auto opts = bridge::arg<bridge::SearchOpts>(call, "opts", bridge::read_search_opts);
                               if (!opts) return err(opts.error());
                               // The options go out as an array in the order caseSensitive, regex,
                               // wholeWord. An object that lists regex true, wholeWord false,
                               // caseSensitive true must come back as [true, true, false], which
                               // shows that object fields are matched by name and not by position.
                               return Json{{"sort", *sort == bridge::SortKey::Name ? "name" : "modified"},
                                           {"opts", {opts->caseSensitive, opts->regex, opts->wholeWord}}};
                             }),
      bridge::inline_command("mirror",
                             [](host::App&, const host::Invocation& call) -> Answer {
                               // Wraps read_list so that each element goes through
                               // read_mirror_like. The answer is only the number of records.
                               auto e = bridge::arg<std::vector<MirrorLike>>(call, "upserts", [](const Json& v) {
                                 return bridge::read_list<MirrorLike>(v, read_mirror_like);
                               });
                               if (!e) return err(e.error());
                               return Json(e->size());
                             }),
      bridge::inline_command("no_args", [](host::App&, const host::Invocation&) -> Answer { return Json("fine"); }),
      bridge::handler_command("image_bytes",
                              [](host::App&, host::Invocation& call) {
                                // A handler has no return value to carry the bytes, so they go
                                // straight to the responder.
                                call.responder->resolve_bytes({1, 2, 255});
                              }),
      bridge::inline_command("fails_plainly",
                             [](host::App&, const host::Invocation&) -> Answer { return err("出错了"); }),
      bridge::inline_command("fails_with_object",
                             [](host::App&, const host::Invocation&) -> Answer {
                               return err(Json{{"kind", "network"}, {"message", "down"}});
                             }),
  };
}

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() : app_(make_builder()) {}

  // Static, because it runs in the constructor's initializer list, before app_ exists.
  static host::Builder make_builder() {
    host::Builder b;
    auto dispatcher = std::make_shared<bridge::Dispatcher>(test_commands());
    // The lambda holds the shared pointer by value, which keeps the dispatcher alive after
    // make_builder returns.
    b.invoke_handler([dispatcher](host::App& app, host::Invocation& inv) { return dispatcher->dispatch(app, inv); });
    return b;
  }

  FakeApp app_;
};

TEST_F(DispatcherTest, PayloadsGetTheirExactAnswers) {
  // When ok is false, answer is the error value. The rows also fix the accepted shapes: a sort key
  // is a string or a map with a single key, and opts is an object or an array of exactly three, so
  // two elements give "invalid length 2" and four give "invalid length 4". Unknown object keys
  // such as extra are ignored.
  struct Case {
    std::string command;
    Json payload;
    bool ok;
    Json answer;
  };
  // Two rows continue this text differently, one for a missing key and one for null. For a
  // required argument the two cases must stay apart, while for the optional scopeKey they mean the
  // same.
  const std::string write_prefix = "invalid args `content` for command `ext_data_write`: ";
  // 18446744073709551615 is 2^64 - 1, the largest gen, and has to come back digit for digit, which
  // a double could not do. -1 is an integer outside the range and counts as an invalid value; 1.5
  // and 2.0 count as an invalid type, the second although it is a whole number.
  const std::vector<Case> cases = {
      {"ext_data_write",
       {{"name", "n"}, {"content", "c"}},
       true,
       {{"name", "n"}, {"content", "c"}, {"scopeKey", "<none>"}}},
      // Missing key, and a payload that is not an object at all.
      {"ext_data_write", {{"name", "n"}}, false, write_prefix + "command ext_data_write missing required key content"},
      {"ext_data_write", Json::array({"n", "c"}), false,
       "invalid args `name` for command `ext_data_write`: command ext_data_write missing required key name"},
      // The first bad argument in decoding order is the one reported.
      {"ext_data_write",
       {{"content", 6}, {"name", 5}},
       false,
       "invalid args `name` for command `ext_data_write`: invalid type: integer `5`, expected a string"},
      {"ext_data_write",
       {{"name", "n"}, {"content", nullptr}},
       false,
       write_prefix + "invalid type: null, expected a string"},
      // Optional: null and absent alike; a number is an argument error.
      {"ext_data_write",
       {{"name", "n"}, {"content", "c"}, {"scopeKey", nullptr}},
       true,
       {{"name", "n"}, {"content", "c"}, {"scopeKey", "<none>"}}},
      {"ext_data_write",
       {{"name", "n"}, {"content", "c"}, {"scopeKey", "ws"}},
       true,
       {{"name", "n"}, {"content", "c"}, {"scopeKey", "ws"}}},
      {"ext_data_write",
       {{"name", "n"}, {"content", "c"}, {"scopeKey", 3}},
       false,
       "invalid args `scopeKey` for command `ext_data_write`: invalid type: integer `3`, expected a string"},
      {"typed",
       {{"flag", true}, {"gen", 18446744073709551615ull}, {"list", {"a"}}},
       true,
       {{"flag", true}, {"gen", 18446744073709551615ull}, {"list", {"a"}}}},
      {"typed",
       {{"flag", "a\"b\n"}},
       false,
       "invalid args `flag` for command `typed`: invalid type: string \"a\\\"b\\n\", expected a boolean"},
      {"typed",
       {{"flag", true}, {"gen", -1}},
       false,
       "invalid args `gen` for command `typed`: invalid value: integer `-1`, expected u64"},
      {"typed",
       {{"flag", true}, {"gen", 1.5}},
       false,
       "invalid args `gen` for command `typed`: invalid type: floating point `1.5`, expected u64"},
      {"typed",
       {{"flag", true}, {"gen", 2.0}},
       false,
       "invalid args `gen` for command `typed`: invalid type: floating point `2.0`, expected u64"},
      {"typed",
       {{"flag", true}, {"gen", 1}, {"list", "a"}},
       false,
       "invalid args `list` for command `typed`: invalid type: string \"a\", expected a sequence"},
      {"typed",
       {{"flag", true}, {"gen", 1}, {"list", {"a", 1}}},
       false,
       "invalid args `list` for command `typed`: invalid type: integer `1`, expected a string"},
      // Records: object form, array form, and their refusals.
      {"search",
       {{"sort", "name"}, {"opts", {{"regex", true}, {"wholeWord", false}, {"caseSensitive", true}, {"extra", 1}}}},
       true,
       {{"sort", "name"}, {"opts", {true, true, false}}}},
      {"search",
       {{"sort", {{"modified", nullptr}}}, {"opts", {false, true, true}}},
       true,
       {{"sort", "modified"}, {"opts", {false, true, true}}}},
      {"search",
       {{"sort", "name"}, {"opts", {{"caseSensitive", true}, {"regex", false}}}},
       false,
       "invalid args `opts` for command `search`: missing field `wholeWord`"},
      {"search",
       {{"sort", "name"}, {"opts", {{"caseSensitive", 1}}}},
       false,
       "invalid args `opts` for command `search`: invalid type: integer `1`, expected a boolean"},
      {"search",
       {{"sort", "name"}, {"opts", {true, false}}},
       false,
       "invalid args `opts` for command `search`: invalid length 2, expected struct SearchOpts with 3 elements"},
      {"search",
       {{"sort", "name"}, {"opts", {true, false, true, true}}},
       false,
       "invalid args `opts` for command `search`: invalid length 4, expected fewer elements in array"},
      {"search",
       {{"sort", "name"}, {"opts", "all"}},
       false,
       "invalid args `opts` for command `search`: invalid type: string \"all\", expected struct SearchOpts"},
      {"search",
       {{"sort", "size"}},
       false,
       "invalid args `sort` for command `search`: unknown variant `size`, expected `name` or `modified`"},
      {"search",
       {{"sort", 5}},
       false,
       "invalid args `sort` for command `search`: invalid type: integer `5`, expected string or map"},
      {"search",
       {{"sort", {{"name", nullptr}, {"modified", nullptr}}}},
       false,
       "invalid args `sort` for command `search`: invalid value: map, expected map with a single key"},
      // A record without an array form.
      {"mirror", {{"upserts", Json::array({Json{{"id", "a"}, {"content", "x"}}})}}, true, 1},
      {"mirror",
       {{"upserts", Json::array({Json::array({"a", "x", nullptr})})}},
       false,
       "invalid args `upserts` for command `mirror`: invalid type: sequence, expected struct MirrorEntry"},
      // Commands without arguments ignore what the payload holds.
      {"no_args", {{"anything", {1, 2}}}, true, "fine"},
      // Failures keep their form: a plain message or an error object.
      {"fails_plainly", Json::object(), false, "出错了"},
      {"fails_with_object", Json::object(), false, {{"kind", "network"}, {"message", "down"}}},
      // Names match byte for byte.
      {"Ext_data_write", {{"name", "n"}, {"content", "c"}}, false, "Command Ext_data_write not found"},
      {"ext_data_write ", Json::object(), false, "Command ext_data_write  not found"},
  };
  for (const auto& c : cases) {
    // All rows share the checks below, so the trace has to say which command and payload failed.
    SCOPED_TRACE(c.command + " " + c.payload.dump());
    auto a = app_.call("main", c.command, c.payload);
    // Stops the test when no answer came, because a is dereferenced next.
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->ok, c.ok);
    EXPECT_EQ(a->value, c.answer);
  }
}

TEST_F(DispatcherTest, BytesAnswersAndBytesPayloads) {
  auto a = app_.call("main", "image_bytes");
  ASSERT_TRUE(a && a->ok);
  EXPECT_TRUE(a->is_bytes);
  EXPECT_EQ(a->bytes, (std::vector<uint8_t>{1, 2, 255}));

  // A separate dispatcher lets the test set bytes_payload on the invocation itself; app_ only
  // fills the app parameter.
  bridge::Dispatcher d(test_commands());
  auto rec = std::make_shared<Recorder>();
  auto inv = make_call("ext_data_write", nullptr, rec);
  // The flag decides the wording. Without it, a payload that is not an object is answered as a
  // missing key.
  inv.bytes_payload = true;
  ASSERT_TRUE(d.dispatch(app_, inv));
  auto answer = rec->wait();
  ASSERT_TRUE(answer);
  EXPECT_EQ(
      answer->value,
      "invalid args `name` for command `ext_data_write`: command ext_data_write expected a value for key name but "
      "the IPC call used a bytes payload");
}

TEST_F(DispatcherTest, TasksFinishingOutOfOrderAnswerTheirOwnCallers) {
  // The task lambda captures the gate by value, yet the send further down must release the recv
  // inside it, so copies have to share one channel.
  host::Oneshot<bool> gate;
  bridge::Dispatcher d({bridge::task_command("slow_or_fast", [gate](host::App&, host::Invocation& call) {
    auto tag = bridge::text_arg(call, "tag");
    if (!tag) return call.responder->reject(tag.error());
    // Holds the slow task until the test opens the gate, so the order of the answers does not
    // depend on thread timing.
    if (*tag == "slow") gate.recv();
    call.responder->resolve(*tag);
  })});
  auto slow = std::make_shared<Recorder>();
  auto fast = std::make_shared<Recorder>();
  auto bad = std::make_shared<Recorder>();
  auto i1 = make_call("slow_or_fast", {{"tag", "slow"}}, slow);
  auto i2 = make_call("slow_or_fast", {{"tag", "fast"}}, fast);
  auto i3 = make_call("slow_or_fast", {{"tag", 7}}, bad);
  // The slow call goes first, and dispatch has to return while its task still waits. If dispatch
  // ran the task itself, the test would block here with nobody left to open the gate.
  ASSERT_TRUE(d.dispatch(app_, i1));
  ASSERT_TRUE(d.dispatch(app_, i2));
  ASSERT_TRUE(d.dispatch(app_, i3));

  // An answer while the gate is still shut shows that the fast task did not queue behind the slow
  // one.
  auto f = fast->wait();
  ASSERT_TRUE(f);
  EXPECT_EQ(slow->count(), 0u);
  gate.send(true);
  auto s = slow->wait();
  ASSERT_TRUE(s);
  // Each recorder gets its own tag back although the answers came in the reverse of the dispatch
  // order.
  EXPECT_EQ(f->value, "fast");
  EXPECT_EQ(s->value, "slow");
  // A decoding failure inside a task uses the same words as inline commands.
  auto b = bad->wait();
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->ok);
  EXPECT_EQ(b->value, "invalid args `tag` for command `slow_or_fast`: invalid type: integer `7`, expected a string");
}

TEST_F(DispatcherTest, EveryHandledCallIsAnsweredExactlyOnce) {
  // Four ways to miss the rule of one answer: answering twice, staying silent, throwing, and a
  // task that ends in silence. The dispatcher has to keep the first answer, drop a later one, and
  // supply an error where there was none; for an exception that error includes its what() text.
  bridge::Dispatcher d({
      bridge::handler_command("twice",
                              [](host::App&, host::Invocation& call) {
                                call.responder->resolve("first");
                                call.responder->reject("second");
                              }),
      bridge::handler_command("never", [](host::App&, host::Invocation&) {}),
      bridge::handler_command("throws", [](host::App&, host::Invocation&) { throw std::runtime_error("boom"); }),
      bridge::task_command("task_never", [](host::App&, host::Invocation&) {}),
  });
  struct Case {
    std::string command;
    bool ok;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"twice", true, "first"},
      {"never", false, "命令 never 没有给出答复"},
      {"throws", false, "命令 throws 内部错误: boom"},
      {"task_never", false, "命令 task_never 没有给出答复"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto rec = std::make_shared<Recorder>();
    {
      // The inner block destroys the invocation before the wait, so an answer supplied only when
      // the call is dropped can still arrive. rec lives outside the block to receive it.
      auto inv = make_call(c.command, Json::object(), rec);
      ASSERT_TRUE(d.dispatch(app_, inv));
    }
    auto a = rec->wait();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ok, c.ok);
    EXPECT_EQ(a->value, c.answer);
    // wait() hands out a single answer, so only the count can show a second one. For "twice" it
    // proves that the reject never reached the recorder.
    EXPECT_EQ(rec->count(), 1u);
  }
}

TEST(DispatcherCatalogue, NamesAreUniqueAndOnlyTheirsAreHandled) {
  // A name in two rows would make the lookup ambiguous, so the constructor refuses the whole list
  // with std::logic_error.
  std::vector<bridge::CommandSpec> twice = {
      bridge::inline_command("a", [](host::App&, const host::Invocation&) -> Answer { return Json(nullptr); }),
      bridge::inline_command("a", [](host::App&, const host::Invocation&) -> Answer { return Json(nullptr); }),
  };
  // The braces matter: with parentheses the statement would declare a new variable called twice
  // and never pass the list.
  EXPECT_THROW(bridge::Dispatcher{twice}, std::logic_error);

  // Constructing this is a check in itself, since a duplicate name in the real catalogue would
  // throw here.
  bridge::Dispatcher catalogue(bridge::command_catalogue());
  for (const auto& name : catalogue.names()) {
    SCOPED_TRACE(name);
    // The bounds fit the names listed in the next test: quit_app has 8 characters and
    // workspace_replace_text_batch has 28. A command with a shorter or longer name needs them
    // changed.
    EXPECT_GE(name.size(), 8u);
    EXPECT_LE(name.size(), 28u);
    EXPECT_EQ(name.find("plugin:"), std::string::npos);
  }
  EXPECT_TRUE(catalogue.knows("add_fs_file_scope"));
  EXPECT_TRUE(catalogue.knows("add_fs_dir_scope"));
  EXPECT_FALSE(catalogue.knows("Add_fs_file_scope"));
}

TEST(DispatcherCatalogue, EveryRowIsACatalogueCommandWithItsWayOfRunning) {
  using bridge::RunMode;
  // Maps each accepted name to the mode it has to run in. A command added to the catalogue needs
  // an entry here too, in the group of its mode.
  std::map<std::string, RunMode> expected;
  for (const char* n :
       {"ext_data_read", "ext_data_write", "ext_data_remove", "ext_data_keys", "ext_data_dir", "notify_state_changed",
        "workspace_open_folder", "workspace_activate_config", "workspace_remove_folder", "workspace_create_entry",
        "workspace_rename_entry", "workspace_move_entry", "workspace_settle_move", "workspace_compensate_move",
        "workspace_copy_entry", "workspace_import_files"})
    expected[n] = RunMode::Inline;
  for (const char* n : {"app_quit_prepare", "app_quit_execute", "report_update_event", "wechat_api",
                        "wechat_image_bytes", "export_pdf"})
    expected[n] = RunMode::Task;
  for (const char* n :
       {"acquire_doc_lease", "release_doc_lease", "workspace_open_config", "workspace_add_folder", "workspace_save_as",
        "workspace_close", "workspace_current", "workspace_scan", "workspace_watch_start", "workspace_watch_stop",
        // Their work runs on a worker, which answers when it ends: handlers,
        // so the event loop stays free during a long search, a slow regular
        // expression or a large draft mirror.
        "workspace_search", "workspace_search_open_files", "workspace_replace_text_batch", "read_draft_mirror",
        "merge_draft_mirror", "workspace_delete_entry", "add_fs_file_scope", "add_fs_dir_scope", "add_asset_file_scope",
        "reveal_in_folder", "open_local_path", "take_pending_open_files", "new_window", "has_other_editor_windows",
        "get_boot_timing", "is_perf_diagnostic_enabled", "write_perf_report", "get_default_handler_state",
        "set_default_handler", "open_default_apps_settings", "ack_quit_settle", "ack_quit_execute", "app_quit_abort",
        "quit_app", "update_telemetry_endpoint"})
    expected[n] = RunMode::Handler;
  // 16 inline, 6 task and 35 handler names make 57. A name listed twice takes only one key, so the
  // sum would fall short. The check has to stand before the further names are added, which bring
  // the map to 63.
  ASSERT_EQ(expected.size(), 57u);
  // The program's own commands besides those 57: secrets in the desktop's
  // keyring, answered from a worker, and the page's connection policy.
  for (const char* n : {"credential_get", "credential_set", "credential_remove"}) expected[n] = RunMode::Handler;
  expected["set_connect_origins"] = RunMode::Inline;
  // Diagnostic mode's hand-off of the page's start-up marks.
  expected["note_page_marks"] = RunMode::Handler;
  // The replace across a workspace's files reads them itself, on a worker.
  expected["workspace_replace_files"] = RunMode::Handler;
  // Commands of features still to come are simply absent; every row that is
  // there must be one of the 57 and run the way it is meant to.
  for (const auto& row : bridge::command_catalogue()) {
    SCOPED_TRACE(row.name);
    // Rows are looked up in the map and not the other way round: an expected name without a row
    // passes, a row without an entry stops the test. The assert has to come before it->second is
    // read.
    auto it = expected.find(row.name);
    ASSERT_NE(it, expected.end());
    EXPECT_EQ(row.mode, it->second);
    // A row with the right name and mode but an empty function would pass the checks above.
    EXPECT_TRUE(static_cast<bool>(row.fn));
  }
}

// The payload has a path but no recursive, and the expected answer is the decoding message. A
// command that looked for its scope before reading all its arguments would give another answer.
TEST(DispatcherCatalogue, GrantCommandsDecodeBeforeTheyGrant) {
  host::Builder b;
  b.invoke_handler(bridge::invoke_dispatcher);
  FakeApp app(std::move(b));
  // No scope is registered: argument errors still come first.
  auto a = app.call("main", "add_fs_dir_scope", {{"path", "/tmp/x"}});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->value,
            "invalid args `recursive` for command `add_fs_dir_scope`: command add_fs_dir_scope missing required key "
            "recursive");
  // The name differs from add_fs_file_scope and add_fs_dir_scope by one missing part; a near match
  // must not be enough.
  auto unknown = app.call("main", "add_fs_scope", {{"path", "/tmp/x"}});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->value, "Command add_fs_scope not found");
}

TEST(EventCatalogue, HelpersSendTheCataloguedPayloadToTheCataloguedTarget) {
  host::Context ctx;
  // main_window keeps its default label, which the expected labels below take to be "main"; only
  // the second window is named here.
  host::WindowOptions main_window, second;
  second.label = "w-1";
  ctx.windows = {main_window, second};
  FakeApp app(host::Builder{}, ctx);
  // Events are sent to the windows described in ctx, so the app is started before any helper is
  // called.
  ASSERT_TRUE(app.start().ok());

  namespace ev = bridge::events;
  // send is a closure, so building the table emits nothing. Each event goes out inside the loop,
  // after the record of the one before has been cleared.
  struct Case {
    std::function<void()> send;
    std::string_view event;
    Json payload;
  };
  // nullptr stands for an event whose payload is null. A string in braces is a list of one, as in
  // {"/a.md"}, while "doc-1" is the bare string.
  const std::vector<Case> cases = {
      {[&] { ev::emit_state_changed(app, "workspace-config"); }, ev::kStateChanged, {{"kind", "workspace-config"}}},
      {[&] { ev::emit_open_markdown_files(app, "w-1", {"/a.md"}); }, ev::kOpenMarkdownFiles, {"/a.md"}},
      {[&] { ev::emit_menu_new_document(app, "w-1"); }, ev::kMenuNewDocument, nullptr},
      {[&] { ev::emit_app_quit_requested(app, "w-1"); }, ev::kAppQuitRequested, nullptr},
      {[&] { ev::emit_doc_activate_request(app, "w-1", "doc-1"); }, ev::kDocActivateRequest, "doc-1"},
      {[&] { ev::emit_workspace_changed(app, "ws", 3, {"/r"}); },
       ev::kWorkspaceChanged,
       {{"workspaceId", "ws"}, {"gen", 3}, {"roots", {"/r"}}}},
      {[&] { ev::emit_workspace_watch_error(app, "ws", 3, "gone"); },
       ev::kWorkspaceWatchError,
       {{"workspaceId", "ws"}, {"gen", 3}, {"message", "gone"}}},
      {[&] { ev::emit_app_quit_settle(app, "w-1"); }, ev::kAppQuitSettle, nullptr},
      {[&] { ev::emit_app_quit_execute(app, "w-1", "save", {"d"}); },
       ev::kAppQuitExecute,
       {{"choice", "save"}, {"ids", {"d"}}}},
      {[&] { ev::emit_app_quit_abort(app, {"w-1"}, {"d"}); }, ev::kAppQuitAbort, {{"resolved", {"d"}}}},
      {[&] { ev::emit_drop_path_probe(app, "w-1", 9, {"/p"}); }, ev::kDropPathProbe, {{"id", 9}, {"paths", {"/p"}}}},
  };
  // The eleven rows name eleven different events, and each must be found in the catalogue. With
  // equal sizes this means that no catalogued event goes unchecked, so a new event needs a row
  // here.
  ASSERT_EQ(cases.size(), ev::event_catalogue().size());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.event));
    const ev::EventSpec* spec = nullptr;
    for (const auto& s : ev::event_catalogue())
      if (s.name == c.event) spec = &s;
    ASSERT_NE(spec, nullptr);
    // Cleared first, so that emitted() holds only what this row sends.
    app.clear_emitted();
    c.send();
    auto sent = app.emitted();
    // An event for all windows is expected once for each, in the order of ctx.windows: main, then
    // w-1. The other events must reach w-1 alone, so a helper that sent them to main as well would
    // fail the size check.
    std::vector<std::string> expected_labels = spec->target == ev::Target::AllWindows
                                                   ? std::vector<std::string>{"main", "w-1"}
                                                   : std::vector<std::string>{"w-1"};
    // Equal sizes keep the index in range for both lists in the loop below.
    ASSERT_EQ(sent.size(), expected_labels.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].label, expected_labels[i]);
      EXPECT_EQ(sent[i].event, c.event);
      // Comparing the printed text is strict about number forms: a gen sent as 3.0 would not match
      // 3.
      EXPECT_EQ(sent[i].payload.dump(), c.payload.dump());
    }
  }
  // A window that is gone is no error.
  app.clear_emitted();
  ev::emit_menu_new_document(app, "w-9");
  EXPECT_TRUE(app.emitted().empty());
}

}  // namespace
