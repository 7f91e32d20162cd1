// The keyring commands through the real dispatcher: on the in-memory store,
// and on the Secret Service of a private session bus with gnome-keyring
// started unlocked in a throwaway folder (never the user's own keyring).
// The store talks to the session bus of the process, so each test against
// the real service names its bus before the store's first call (CTest runs
// every test in a process of its own).
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/catalogue.h"
#include "documents/credentials.h"
#include "host/fake/fake_app.h"
#include "host/gtk/secret_service_store.h"

namespace {

namespace fs = std::filesystem;

// Starts a fake app with one default window. The start is checked with EXPECT because gtest's
// fatal assertions work only in functions returning void.
std::unique_ptr<host::fake::FakeApp> make_app() {
  host::Builder b;
  b.invoke_handler(bridge::invoke_dispatcher);
  host::Context ctx;
  ctx.product_name = "ravloMD";
  ctx.windows.push_back(host::WindowOptions{});
  auto app = std::make_unique<host::fake::FakeApp>(std::move(b), ctx);
  EXPECT_TRUE(app->start().ok());
  return app;
}

// Sends a command as "main" and reports through ok whether it succeeded. A missing answer fails
// the test, sets ok to false and gives null, so callers need not look into an empty optional.
Json call(host::fake::FakeApp& app, const std::string& command, Json args, bool& ok) {
  auto answer = app.call("main", command, std::move(args));
  EXPECT_TRUE(answer.has_value()) << command;
  ok = answer && answer->ok;
  return answer ? answer->value : Json();
}

// A failure is recorded with the command and its answer, but the test goes on with the returned
// value.
Json expect_ok(host::fake::FakeApp& app, const std::string& command, Json args) {
  bool ok = false;
  Json value = call(app, command, std::move(args), ok);
  EXPECT_TRUE(ok) << command << ": " << value.dump();
  return value;
}

// Gives back the text of the refusal for closer checks. An answer that is not a string comes back
// as its JSON text.
std::string expect_refused(host::fake::FakeApp& app, const std::string& command, Json args) {
  bool ok = true;
  Json value = call(app, command, std::move(args), ok);
  EXPECT_FALSE(ok) << command;
  return value.is_string() ? value.get<std::string>() : value.dump();
}

Json ref(const std::string& r) { return Json{{"credentialRef", r}}; }

TEST(CredentialCommands, SetGetReplaceAndRemoveAKey) {
  auto app = make_app();
  // A key that was never stored is answered with null and not refused, so a caller can tell "no
  // key" from "could not read".
  EXPECT_TRUE(expect_ok(*app, "credential_get", ref("provider:openai")).is_null());
  EXPECT_TRUE(
      expect_ok(*app, "credential_set", Json{{"credentialRef", "provider:openai"}, {"secret", "sk-one"}}).is_null());
  EXPECT_EQ(expect_ok(*app, "credential_get", ref("provider:openai")), "sk-one");
  (void)expect_ok(*app, "credential_set", Json{{"credentialRef", "provider:openai"}, {"secret", "sk-two"}});
  // Setting the same reference again replaces the secret.
  EXPECT_EQ(expect_ok(*app, "credential_get", ref("provider:openai")), "sk-two");
  // The part after the first colon may hold another colon, so this reference is well formed and
  // merely has no key.
  EXPECT_TRUE(expect_ok(*app, "credential_get", ref("provider:custom:my-llm")).is_null());
  (void)expect_ok(*app, "credential_remove", ref("provider:openai"));
  EXPECT_TRUE(expect_ok(*app, "credential_get", ref("provider:openai")).is_null());
  // Removing what is not there is no failure.
  (void)expect_ok(*app, "credential_remove", ref("provider:openai"));
}

TEST(CredentialCommands, MalformedReferencesAndEmptySecretsAreRefused) {
  auto app = make_app();
  // In turn: empty text, no colon, nothing before the colon, nothing after it, a capital letter, a
  // line break, and a space in the part before the colon.
  for (const char* bad : {"", "openai", ":openai", "provider:", "Provider:openai", "provider:a\nb", "pro vider:x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(expect_refused(*app, "credential_set", Json{{"credentialRef", bad}, {"secret", "k"}}),
              "凭据引用无效：应为「类别:标识」，如 provider:openai");
    // For reading, only the refusal and some text are required, not the same wording.
    EXPECT_FALSE(expect_refused(*app, "credential_get", ref(bad)).empty());
  }
  EXPECT_EQ(expect_refused(*app, "credential_set", Json{{"credentialRef", "provider:x"}, {"secret", ""}}),
            "密钥不能为空");
  // One byte over the limit, counted in bytes and not in characters.
  EXPECT_EQ(expect_refused(
                *app, "credential_set",
                Json{{"credentialRef", "provider:x"}, {"secret", std::string(kCredentialMaxSecretBytes + 1, 'k')}}),
            "密钥过长");
  // None of the refused calls above left anything in the store.
  EXPECT_TRUE(app->fake_secrets().entries().empty());
}

TEST(CredentialCommands, WithoutAKeyringTheKeyIsRefusedAndKeptNowhere) {
  auto app = make_app();
  app->fake_secrets().set_unavailable("The name org.freedesktop.secrets was not provided by any .service files");
  auto message =
      expect_refused(*app, "credential_set", Json{{"credentialRef", "provider:openai"}, {"secret", "sk-secret"}});
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(message.rfind("无法把密钥存入系统钥匙串（Secret Service）：", 0), 0u) << message;
  EXPECT_NE(message.find("密钥未保存"), std::string::npos);
  // The refusal must not repeat the secret, since such messages may be shown or logged.
  EXPECT_EQ(message.find("sk-secret"), std::string::npos);
  EXPECT_FALSE(expect_refused(*app, "credential_get", ref("provider:openai")).empty());
  // The store is made available again before its entries are read, to show that the refused key
  // was not kept for later either.
  app->fake_secrets().set_unavailable(std::nullopt);
  EXPECT_TRUE(app->fake_secrets().entries().empty());
}

// A session bus of its own, with no activatable services; with `keyring`
// gnome-keyring runs on it, unlocked, its keyrings in the bus's folder.
class PrivateBus {
 public:
  // A daemon that does not start raises no exception: address_ stays empty or keyring_started_
  // stays false. A test has to assert these before it uses the bus.
  explicit PrivateBus(bool keyring) {
    // The process id separates test processes running at the same time, and the counter separates
    // buses within one process.
    dir_ =
        fs::temp_directory_path() / ("ravlo-keyring-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    // Stays empty, and it is the only service folder the configuration names, so the bus can start
    // nothing on demand.
    fs::create_directories(dir_ / "services");
    fs::create_directories(dir_ / "run");
    // The folder also serves the keyring daemon as XDG_RUNTIME_DIR, which by its specification
    // only the owner may access.
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    std::ofstream(dir_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir="
        << (dir_ / "run").string() << "</listen><servicedir>" << (dir_ / "services").string()
        << "</servicedir><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    // The forked daemon lives on in the background while the command prints and ends. Its output
    // is read below as the address on the first line and the process id on the second.
    std::string command =
        "dbus-daemon --config-file=" + (dir_ / "bus.conf").string() + " --fork --print-address=1 --print-pid=1";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return;
    char line[512];
    // fgets keeps the line break, so the last character is dropped from the address.
    if (std::fgets(line, sizeof line, out)) address_ = std::string(line, std::strlen(line) - 1);
    if (std::fgets(line, sizeof line, out)) pid_ = std::atoi(line);
    ::pclose(out);
    if (address_.empty() || !keyring) return;
    const std::string home = dir_.string();
    // --unlock reads the keyring password from standard input. printf adds no line break, which
    // would otherwise become part of it. The home and data folders point into the bus's folder, so
    // the daemon creates its keyrings there.
    std::string start = "printf test | env DBUS_SESSION_BUS_ADDRESS='" + address_ + "' HOME='" + home +
                        "' XDG_DATA_HOME='" + home + "/data' XDG_RUNTIME_DIR='" + home +
                        "/run' gnome-keyring-daemon --unlock --components=secrets >/dev/null";
    keyring_started_ = std::system(start.c_str()) == 0;
  }
  // pid_ stays 0 when no process id was read, and kill with 0 would signal the test's own process
  // group; hence the check.
  ~PrivateBus() {
    // The keyring daemon ends with its bus.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    // With an error code, remove_all reports a failure to delete through it instead of throwing
    // out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const std::string& address() const { return address_; }
  // Makes this bus the session bus of the process. The connection must not
  // end the process when the bus goes away at the end of the test.
  void use_as_session_bus() const { use_session_bus(address_); }
  static void use_session_bus(const std::string& address) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // The variable has to be set before this, because GLib takes the address from it when it first
    // connects. A failed connection gives null and is passed over, so a test can name a bus that
    // does not exist.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(bus, FALSE);
      g_object_unref(bus);
    }
  }
  bool keyring_started() const { return keyring_started_; }
  // What an independent client (secret-tool) finds under the reference.
  std::optional<std::string> lookup_with_secret_tool(const std::string& ref) const {
    // secret-tool searches by attribute and value, so this finds the item whose "ref" attribute
    // equals the reference.
    std::string command =
        "DBUS_SESSION_BUS_ADDRESS='" + address_ + "' secret-tool lookup ref '" + ref + "' 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[256];
    while (out && std::fgets(buffer, sizeof buffer, out)) text += buffer;
    // A command that could not be started counts as -1. Any status but 0 gives nullopt, which
    // keeps "not found" apart from an empty secret.
    const int status = out ? ::pclose(out) : -1;
    if (status != 0) return std::nullopt;
    return text;
  }

 private:
  static inline int counter_ = 0;
  fs::path dir_;
  std::string address_;
  int pid_ = 0;
  bool keyring_started_ = false;
};

TEST(KeyringOnTheSecretService, KeysAreStoredReadReplacedAndRemoved) {
  PrivateBus bus(true);
  ASSERT_FALSE(bus.address().empty());
  ASSERT_TRUE(bus.keyring_started());
  bus.use_as_session_bus();
  auto app = make_app();
  app->use_secret_store(std::make_shared<host::gtk::SecretServiceStore>("com.ravlo.md.test"));
  // The daemon takes its name on the bus shortly after it forks.
  bool ok = false;
  // Up to 50 tries with 100 ms after each failed one, so about five seconds of waiting. The key
  // does not exist yet, but a running service answers that with null and success, so ok ends the
  // loop and not a value.
  for (int i = 0; i < 50 && !ok; ++i) {
    (void)call(*app, "credential_get", ref("provider:openai"), ok);
    if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(ok) << "the Secret Service did not come up";
  EXPECT_TRUE(expect_ok(*app, "credential_get", ref("provider:openai")).is_null());
  (void)expect_ok(*app, "credential_set", Json{{"credentialRef", "provider:openai"}, {"secret", "sk-live-ключ"}});
  // The letters outside ASCII check that the secret's UTF-8 bytes come back unchanged.
  EXPECT_EQ(expect_ok(*app, "credential_get", ref("provider:openai")), "sk-live-ключ");
  // Read by another program, which shows that the secret reached the service itself under this
  // reference.
  EXPECT_EQ(bus.lookup_with_secret_tool("provider:openai"), "sk-live-ключ");
  (void)expect_ok(*app, "credential_set", Json{{"credentialRef", "provider:openai"}, {"secret", "sk-next"}});
  EXPECT_EQ(expect_ok(*app, "credential_get", ref("provider:openai")), "sk-next");
  EXPECT_TRUE(expect_ok(*app, "credential_get", ref("provider:deepseek")).is_null());
  (void)expect_ok(*app, "credential_remove", ref("provider:openai"));
  EXPECT_TRUE(expect_ok(*app, "credential_get", ref("provider:openai")).is_null());
  // The item is gone for the other client too, not just hidden from the app.
  EXPECT_EQ(bus.lookup_with_secret_tool("provider:openai"), std::nullopt);
}

// Shared by the two tests below. The caller must have named the session bus already, since the
// store connects to whichever one the process has. Saving and reading must each be refused with
// its own message.
void expect_refused_without_service() {
  auto app = make_app();
  app->use_secret_store(std::make_shared<host::gtk::SecretServiceStore>("com.ravlo.md.test"));
  auto message =
      expect_refused(*app, "credential_set", Json{{"credentialRef", "provider:openai"}, {"secret", "sk-secret"}});
  EXPECT_EQ(message.rfind("无法把密钥存入系统钥匙串（Secret Service）：", 0), 0u) << message;
  EXPECT_NE(message.find("密钥未保存"), std::string::npos) << message;
  EXPECT_EQ(message.find("sk-secret"), std::string::npos);
  auto read = expect_refused(*app, "credential_get", ref("provider:openai"));
  EXPECT_EQ(read.rfind("无法从系统钥匙串（Secret Service）读取密钥：", 0), 0u) << read;
}

TEST(KeyringOnTheSecretService, OnASessionBusWithoutASecretServiceSavingIsRefused) {
  // The bus itself works, but no program on it offers the Secret Service, so the failure comes
  // from the missing service.
  PrivateBus bus(false);
  ASSERT_FALSE(bus.address().empty());
  bus.use_as_session_bus();
  expect_refused_without_service();
}

TEST(KeyringOnTheSecretService, WithoutASessionBusSavingIsRefused) {
  // No socket exists at this path, so connecting to the bus fails before any service could be
  // asked.
  PrivateBus::use_session_bus("unix:path=/nonexistent/ravlo-session-bus");
  expect_refused_without_service();
}

}  // namespace
