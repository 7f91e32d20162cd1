/*
 * Tests how a second start of the program passes its arguments and working folder to the one
 * already running. The frame format is checked on its own first, then claims and hand-overs over
 * Unix sockets and a lock file, then the plugin in fake applications and in a real child process.
 * A successful claim returns either a server, whose handler runs on a listener thread and here
 * usually fills an Inbox, or a null server once the message has been handed over. Two starts meet
 * when they share the runtime folder and the identifier, so each fixture test works in a temporary
 * folder of its own.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "host/fake/fake_app.h"
#include "shell/single_instance.h"

namespace {

namespace fs = std::filesystem;
using namespace single_instance;
using namespace std::chrono_literals;

// Writes the length highest byte first: 258 becomes 00 00 01 02. It takes any number, so a test
// can announce a length that does not match what follows.
std::string header(uint32_t n) {
  std::string h(4, '\0');
  h[0] = static_cast<char>(n >> 24);
  h[1] = static_cast<char>(n >> 16);
  h[2] = static_cast<char>(n >> 8);
  h[3] = static_cast<char>(n);
  return h;
}

// The length is right whatever the payload holds, so a case built with this is refused for its
// content and not for its header.
std::string framed(const std::string& payload) { return header(static_cast<uint32_t>(payload.size())) + payload; }

TEST(SingleInstanceProtocol, RoundTrip) {
  HandOver message{{"/usr/bin/ravlomd", "/docs/ä.md", "--x"}, "/home/u"};
  auto frame = encode_frame(message);
  ASSERT_TRUE(frame.ok());
  auto back = decode_frame(*frame);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, message);
}

TEST(SingleInstanceProtocol, RefusesAnythingElse) {
  const std::string good = R"({"v":1,"args":["a"],"cwd":"/"})";
  // Two NUL bytes need the explicit length, since a plain literal would end at the first one. In
  // "length beyond the bytes" the header announces 100 bytes and only the 30 of the good payload
  // follow.
  const std::pair<const char*, std::string> cases[] = {
      {"empty frame", ""},
      {"short header", std::string("\0\0", 2)},
      {"zero length", header(0)},
      {"oversized length", header(kMaxPayloadBytes + 1) + "x"},
      {"length beyond the bytes", header(100) + good},
      {"trailing bytes", framed(good) + "x"},
      {"not json", framed("hello")},
      {"trailing json", framed(good + " {}")},
      {"array", framed(R"([1,2])")},
      {"missing cwd", framed(R"({"v":1,"args":["a"]})")},
      {"extra key", framed(R"({"v":1,"args":["a"],"cwd":"/","x":1})")},
      {"wrong version", framed(R"({"v":2,"args":["a"],"cwd":"/"})")},
      {"string version", framed(R"({"v":"1","args":["a"],"cwd":"/"})")},
      {"number argument", framed(R"({"v":1,"args":[1],"cwd":"/"})")},
      {"args not a list", framed(R"({"v":1,"args":"a","cwd":"/"})")},
      {"NUL in an argument", framed(R"({"v":1,"args":["a\u0000b"],"cwd":"/"})")},
      {"ill-formed UTF-8", framed("{\"v\":1,\"args\":[\"\xff\"],\"cwd\":\"/\"}")},
  };
  for (const auto& [what, frame] : cases) EXPECT_FALSE(decode_frame(frame).ok()) << what;
  // The counter-check: the same helper with the good payload passes, so the refusals above come
  // from the defects and not from the framing.
  EXPECT_TRUE(decode_frame(framed(good)).ok());
}

TEST(SingleInstanceProtocol, OnlyTheSameUserMayHandOver) {
  EXPECT_TRUE(peer_allowed(1000, 1000));
  // The two ids must be equal; 0 gets no exception.
  EXPECT_FALSE(peer_allowed(0, 1000));
  EXPECT_FALSE(peer_allowed(1001, 1000));
}

TEST(SingleInstanceProtocol, AnOversizedOwnMessageIsNotSent) {
  // The argument alone is as long as the limit, so the JSON around it takes the payload over.
  HandOver huge{{std::string(kMaxPayloadBytes, 'a')}, "/"};
  EXPECT_FALSE(encode_frame(huge).ok());
}

// Messages the running instance received, waited for across threads.
struct Inbox {
  void push(HandOver m) {
    std::lock_guard lock(mu);
    got.push_back(std::move(m));
    cv.notify_all();
  }
  // Messages that came before the call count too, and false means 10 seconds passed without enough
  // of them. The predicate is checked again on each wake-up, so a spurious one does no harm.
  bool wait_for(size_t n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 10s, [&] { return got.size() >= n; });
  }
  size_t size() {
    std::lock_guard lock(mu);
    return got.size();
  }
  std::mutex mu;
  std::condition_variable cv;
  std::vector<HandOver> got;
};

struct SingleInstance : ::testing::Test {
  SingleInstance() {
    char tmpl[] = "/tmp/ravlo-si-XXXXXX";
    // mkdtemp fills in the X's in place and returns the same buffer, so the template must be a
    // writable array and the path is copied before that array goes away.
    runtime = mkdtemp(tmpl);
  }
  ~SingleInstance() override { fs::remove_all(runtime); }
  // Prepares the folder as well as naming it, so a second call in the same test puts the folder's
  // mode right again.
  InstancePaths paths() {
    auto p = prepare_instance_paths(runtime.string(), "com.ravlo.md");
    EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.error());
    return *p;
  }
  // The handler keeps a reference, so the inbox must outlive the server. Tests declare the inbox
  // before the claim, and locals are destroyed in reverse order.
  InstanceServer::Handler to(Inbox& inbox) {
    return [&inbox](HandOver m) { inbox.push(std::move(m)); };
  }
  // Sends raw bytes as a misbehaving client would; answers whether an
  // acknowledgement came back.
  bool raw_send(const std::string& socket_path, const std::string& bytes) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket_path.c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // Only the sending side was shut down, so an answer can still arrive. recv gives 1 for an
    // acknowledgement byte, 0 when the server closes without one and -1 on an error; only 1 counts
    // as accepted.
    char ack = 0;
    ssize_t n = ::recv(fd, &ack, 1, 0);
    ::close(fd);
    return n == 1;
  }
  fs::path runtime;
};

TEST_F(SingleInstance, ThePrivateFolderIsOursAndClosed) {
  auto p = paths();
  struct stat st {};
  // lstat looks at the entry itself and would not follow a symbolic link to some other folder.
  ASSERT_EQ(::lstat(p.dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder left open to others is closed again.
  ASSERT_EQ(::chmod(p.dir.c_str(), 0755), 0);
  paths();
  ASSERT_EQ(::lstat(p.dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A symbolic link in its place is refused.
  fs::create_directories(runtime / "elsewhere");
  fs::create_directory_symlink(runtime / "elsewhere", runtime / "linked");
  // The identifier names the entry inside the runtime folder, so "linked" lands on the link just
  // made. The next two calls try an identifier that climbs out of that folder and a runtime folder
  // that is not absolute.
  EXPECT_FALSE(prepare_instance_paths(runtime.string(), "linked").ok());
  EXPECT_FALSE(prepare_instance_paths(runtime.string(), "../x").ok());
  EXPECT_FALSE(prepare_instance_paths("relative", "com.ravlo.md").ok());
}

TEST_F(SingleInstance, ASecondStartHandsOverToTheFirst) {
  auto p = paths();
  Inbox inbox;
  auto first = claim_instance(p, {{"ravlomd"}, "/"}, to(inbox));
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_NE(first->server, nullptr);

  Inbox unused;
  HandOver mine{{"/usr/bin/ravlomd", "/docs/a.md", "b.md"}, "/home/u/work"};
  auto second = claim_instance(p, mine, to(unused));
  ASSERT_TRUE(second.ok()) << second.error();
  // Success with a null server means the message was delivered and this start has nothing left to
  // do but end.
  EXPECT_EQ(second->server, nullptr);
  // The handler runs on the listener thread, so the message has to be waited for before it is
  // read.
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.got[0], mine);
  EXPECT_EQ(unused.size(), 0u);
}

TEST_F(SingleInstance, AStaleSocketAfterACrashIsReplaced) {
  auto p = paths();
  {
    // What a crashed instance leaves: a bound socket file nobody listens on.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, p.socket.c_str());
    // bind creates the socket file and closing the descriptor does not remove it, which is what
    // leaves the stale file behind.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  ASSERT_TRUE(fs::exists(p.socket));
  Inbox inbox;
  // Nobody holds the lock, so the left-over file must not keep this start from becoming the
  // running one.
  auto first = claim_instance(p, {{"ravlomd"}, "/"}, to(inbox), 500ms);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_NE(first->server, nullptr);
  // Shows that the path now leads to the new listener and not to the dead socket.
  ASSERT_TRUE(send_hand_over(p.socket, {{"ravlomd", "/x.md"}, "/"}).ok());
  ASSERT_TRUE(inbox.wait_for(1));

  // Once the running instance ends, the next start becomes the running one.
  first->server.reset();
  Inbox next;
  auto again = claim_instance(p, {{"ravlomd"}, "/"}, to(next), 500ms);
  ASSERT_TRUE(again.ok()) << again.error();
  // A server here shows that the reset gave up the claim; were it still held, this start could not
  // have become the running one.
  EXPECT_NE(again->server, nullptr);
}

TEST_F(SingleInstance, GarbledAndOversizedMessagesAreRefused) {
  auto p = paths();
  Inbox inbox;
  auto first = claim_instance(p, {{"ravlomd"}, "/"}, to(inbox));
  ASSERT_TRUE(first.ok());
  // The server runs in this process, so its log lines can be caught here.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(raw_send(p.socket, header(kMaxPayloadBytes + 1)));
  EXPECT_FALSE(raw_send(p.socket, framed("not json at all")));
  EXPECT_FALSE(raw_send(p.socket, header(50) + "{}"));  // cut short
  std::string log = testing::internal::GetCapturedStderr();
  // One line for each refused message. raw_send returns when the connection closes, so the count
  // holds only if the server logs before it closes.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
  EXPECT_EQ(inbox.size(), 0u);
  // The listener is still there for a proper start.
  EXPECT_TRUE(raw_send(p.socket, framed(R"({"v":1,"args":["ravlomd","/a.md"],"cwd":"/"})")));
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.got[0].args, (std::vector<std::string>{"ravlomd", "/a.md"}));
}

TEST_F(SingleInstance, NobodyListeningWithinThePatienceIsAnError) {
  auto p = paths();
  // Another process holds the lock but never listens.
  int holder = ::open(p.lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  Inbox inbox;
  // flock locks belong to the open file description: a second open in this
  // process competes like another process would.
  auto claim = claim_instance(p, {{"ravlomd"}, "/"}, to(inbox), 100ms);
  // Both ways out are shut: the lock is taken, so this start cannot become the server, and nobody
  // listens, so it cannot hand over. It has to give up after 100 ms.
  EXPECT_FALSE(claim.ok());
  ::close(holder);
}

// Unlike raw_send this sends nothing and leaves the connection open; the caller sets the pace and
// must close the descriptor.
int connect_to(const std::string& socket_path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, socket_path.c_str());
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return fd;
}

// A peer that sends one byte every 1.5 s holds nobody up: a real second
// start hands over meanwhile, and the slow peer is cut off at its frame's
// deadline without its frame ever being taken.
TEST_F(SingleInstance, ASlowSenderDelaysNoOtherStart) {
  auto p = paths();
  Inbox inbox;
  auto first = claim_instance(p, {{"ravlomd"}, "/"}, to(inbox));
  ASSERT_TRUE(first.ok()) << first.error();
  int slow = connect_to(p.socket);
  // A well-formed frame, so its pace is the only reason left for not taking it. Four header bytes
  // and more than 40 bytes of JSON at 1.5 s each would need over a minute.
  const std::string frame = *encode_frame({{"ravlomd", "/slow.md"}, "/"});
  std::atomic<bool> cut_off{false};
  std::thread trickle([&] {
    for (char c : frame) {
      // MSG_NOSIGNAL makes a send to a closed connection return an error; without it SIGPIPE would
      // end the whole test program.
      if (::send(slow, &c, 1, MSG_NOSIGNAL) != 1) {
        cut_off = true;
        return;
      }
      std::this_thread::sleep_for(1500ms);
    }
  });
  HandOver mine{{"ravlomd", "/fast.md"}, "/"};
  Inbox unused;
  auto second = claim_instance(p, mine, to(unused));
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second->server, nullptr);
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.got[0], mine);
  // The thread ends at the first failed send, so this waits until the server has dropped the slow
  // peer.
  trickle.join();
  EXPECT_TRUE(cut_off);
  EXPECT_EQ(inbox.size(), 1u);
  ::close(slow);
}

// A start that gave up waiting has ended with an error; its frame, taken
// only later by a busy listener, must not open its files after all.
TEST_F(SingleInstance, AFrameWhoseSenderGaveUpIsNeverHandled) {
  auto p = paths();
  Inbox inbox;
  std::mutex mu;
  std::condition_variable cv;
  // Both flags are guarded by mu: holding tells the test that the handler is inside, release lets
  // the handler go on.
  bool holding = false, release = false;
  auto first = claim_instance(p, {{"ravlomd"}, "/"}, [&](HandOver m) {
    if (m.args.back() == "/hold.md") {
      // Keeps the listener busy, so the next frame waits in its queue.
      std::unique_lock lock(mu);
      holding = true;
      cv.notify_all();
      // Waiting gives up the mutex, which the test needs in order to set release.
      cv.wait(lock, [&] { return release; });
    }
    inbox.push(std::move(m));
  });
  ASSERT_TRUE(first.ok()) << first.error();
  // Sent from a thread of its own, because the call may not return while the handler is held.
  std::thread holder([&] { EXPECT_TRUE(send_hand_over(p.socket, {{"ravlomd", "/hold.md"}, "/"}).ok()); });
  {
    std::unique_lock lock(mu);
    // Without this wait the late frame could reach the listener before it is busy, and would then
    // be handled normally.
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return holding; }));
  }
  EXPECT_FALSE(send_hand_over(p.socket, {{"ravlomd", "/late.md"}, "/"}, 300ms).ok());
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  holder.join();
  // Sent after the abandoned frame, so its arrival shows that the listener has got past that one
  // and still works.
  ASSERT_TRUE(send_hand_over(p.socket, {{"ravlomd", "/after.md"}, "/"}).ok());
  ASSERT_TRUE(inbox.wait_for(2));
  // Leaves time for a wrongly accepted frame to show up before the count is taken.
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(inbox.size(), 2u);
  EXPECT_EQ(inbox.got[0].args.back(), "/hold.md");
  EXPECT_EQ(inbox.got[1].args.back(), "/after.md");
}

// The plugin in two applications: the second start's setup hands over and
// "exits"; the first application's callback runs on its main thread.
TEST_F(SingleInstance, PluginHandsOverBeforeAnyWindowExists) {
  struct Received {
    std::vector<std::string> args;
    std::string cwd;
  };
  // Needs no lock: the callback sets it on the first application's main thread, which is this
  // thread while pump_until runs.
  std::optional<Received> received;
  SingleInstanceOptions first_options;
  first_options.runtime_dir = runtime.string();
  // The test keeps its own share of this slot, so it can stop the server itself at the end.
  first_options.listener = std::make_shared<std::unique_ptr<InstanceServer>>();
  first_options.args = std::vector<std::string>{"/usr/bin/ravlomd"};
  host::Builder first_builder;
  first_builder.plugin(make_single_instance_plugin(
      [&](host::App&, const std::vector<std::string>& args, const std::string& cwd) {
        received = Received{args, cwd};
      },
      first_options));
  host::Context ctx;
  ctx.identifier = "com.ravlo.md";
  ctx.windows.push_back(host::WindowOptions{});
  host::fake::FakeApp first(std::move(first_builder), ctx);
  ASSERT_TRUE(first.start().ok());

  bool exited = false;
  SingleInstanceOptions second_options;
  second_options.runtime_dir = runtime.string();
  second_options.args = std::vector<std::string>{"/usr/bin/ravlomd", "/docs/a.md"};
  second_options.cwd = "/home/u";
  // Stands in for ending the process, which here would end the test program as well.
  second_options.exit_now = [&] { exited = true; };
  host::Builder second_builder;
  second_builder.plugin(make_single_instance_plugin([](host::App&, auto&, auto&) { FAIL(); }, second_options));
  // Carries the same identifier as the first application; together with the shared runtime folder
  // that makes the two meet.
  host::fake::FakeApp second(std::move(second_builder), host::Context{ctx.product_name, ctx.identifier});
  ASSERT_TRUE(second.start().ok());
  EXPECT_TRUE(exited);
  EXPECT_TRUE(second.window_labels().empty());

  ASSERT_TRUE(first.pump_until([&] { return received.has_value(); }));
  EXPECT_EQ(received->args, (std::vector<std::string>{"/usr/bin/ravlomd", "/docs/a.md"}));
  EXPECT_EQ(received->cwd, "/home/u");
  // The listener thread may still be leaving run_on_main: stop it first.
  first_options.listener->reset();
}

// A real second process: this test binary started again, running only the
// child test below, which must end inside the plugin's set-up with code 0.
TEST_F(SingleInstance, ASecondProcessEndsWithCodeZeroAfterHandingOver) {
  std::optional<std::vector<std::string>> received;
  SingleInstanceOptions options;
  options.runtime_dir = runtime.string();
  options.args = std::vector<std::string>{"/usr/bin/ravlomd"};
  options.listener = std::make_shared<std::unique_ptr<InstanceServer>>();
  host::Builder builder;
  builder.plugin(make_single_instance_plugin(
      [&](host::App&, const std::vector<std::string>& args, const std::string&) { received = args; }, options));
  host::Context ctx;
  ctx.identifier = "com.ravlo.md";
  host::fake::FakeApp first(std::move(builder), ctx);
  ASSERT_TRUE(first.start().ok());

  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=SingleInstanceChild.*";
  std::string env_dir = "RAVLO_SI_CHILD_RUNTIME=" + runtime.string();
  char* argv[] = {exe.data(), filter.data(), nullptr};
  // This is the child's whole environment: it inherits nothing else, and the variable is what
  // keeps the child test from skipping itself.
  char* envp[] = {env_dir.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so 0 is the only success.
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The exit code means something only after a normal exit, not when a signal ended the child.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The callback can run only now, as nothing pumped the first application during waitpid; the
  // child therefore has to end without waiting for it. A skipped child would also exit with 0, so
  // the received path is the real proof.
  ASSERT_TRUE(first.pump_until([&] { return received.has_value(); }));
  EXPECT_EQ(received->back(), "/docs/from-child.md");
  options.listener->reset();
}

TEST(SingleInstanceChild, HandsOverAndExits) {
  const char* dir = std::getenv("RAVLO_SI_CHILD_RUNTIME");
  if (!dir) GTEST_SKIP() << "runs only as the child of ASecondProcessEndsWithCodeZeroAfterHandingOver";
  // exit_now is left unset here, so the plugin has to end the process for real.
  SingleInstanceOptions options;
  options.runtime_dir = dir;
  options.args = std::vector<std::string>{"/usr/bin/ravlomd", "/docs/from-child.md"};
  host::Builder builder;
  builder.plugin(make_single_instance_plugin([](host::App&, auto&, auto&) {}, options));
  host::Context ctx;
  ctx.identifier = "com.ravlo.md";
  host::fake::FakeApp second(std::move(builder), ctx);
  (void)second.start();
  // Only reached when the plugin did not end the process.
  std::_Exit(3);
}

}  // namespace
