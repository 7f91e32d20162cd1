// The self-update: signatures in the minisign format with keys made here,
// manifests and packages from a fake update server on loopback, and the
// installation over a program file in a temporary folder.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "access/permissions.h"
#include "app/app_config.h"
#include "canned_http_server.h"
#include "host/fake/fake_app.h"
#include "plugins/updater_plugin.h"
#include "shell/update_telemetry.h"
#include "shell/updater.h"
#include "shell/updater_signature.h"

namespace {

namespace fs = std::filesystem;
using host::fake::FakeApp;

std::string base64(const std::vector<uint8_t>& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts the closing zero byte sodium writes: three input bytes need five
  // places for four characters. Left in, that zero would end up inside the key and signature
  // files.
  out.resize(out.size() - 1);
  return out;
}
std::string base64(const std::string& text) { return base64(std::vector<uint8_t>(text.begin(), text.end())); }
std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// A signing key made for the test, never stored anywhere.
struct TestKey {
  std::array<uint8_t, 32> pk{};
  std::array<uint8_t, 64> sk{};
  std::array<uint8_t, 8> id{};

  TestKey() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk.data(), sk.data());
    randombytes_buf(id.data(), id.size());
  }

  // The configuration's form: base64 of the public-key file.
  std::string pubkey() const {
    // The raw key is the tag Ed, the 8-byte id and the 32-byte public key in this order, 42 bytes
    // that encode to 56 characters.
    std::vector<uint8_t> raw = {'E', 'd'};
    raw.insert(raw.end(), id.begin(), id.end());
    raw.insert(raw.end(), pk.begin(), pk.end());
    return base64("untrusted comment: minisign public key\n" + base64(raw) + "\n");
  }

  // The manifest's form: base64 of the signature file.
  std::string sign(const std::vector<uint8_t>& data, bool prehashed = true,
                   const std::string& comment = "timestamp:1700000000\tfile:ravlomd-1.0.6\tversion:1.0.6") const {
    std::vector<uint8_t> message = data;
    // A prehashed signature covers the 64-byte BLAKE2b hash and not the data. The hash reads from
    // data while it is written into message, so the two must be separate buffers.
    if (prehashed) {
      message.resize(crypto_generichash_BYTES_MAX);
      crypto_generichash(message.data(), message.size(), data.data(), data.size(), nullptr, 0);
    }
    std::array<uint8_t, 64> sig{};
    crypto_sign_detached(sig.data(), nullptr, message.data(), message.size(), sk.data());
    // The tag tells the verifier which form was signed: ED for the hash, Ed for the bytes
    // themselves. Tag, id and signature make 74 bytes.
    std::vector<uint8_t> line = {'E', static_cast<uint8_t>(prehashed ? 'D' : 'd')};
    line.insert(line.end(), id.begin(), id.end());
    line.insert(line.end(), sig.begin(), sig.end());
    // The second signature covers the first one followed by the comment text, so neither can be
    // exchanged without breaking it.
    std::vector<uint8_t> bound(sig.begin(), sig.end());
    bound.insert(bound.end(), comment.begin(), comment.end());
    std::array<uint8_t, 64> global{};
    crypto_sign_detached(global.data(), nullptr, bound.data(), bound.size(), sk.data());
    return base64("untrusted comment: signature from minisign secret key\n" + base64(line) + "\ntrusted comment: " +
                  comment + "\n" + base64(std::vector<uint8_t>(global.begin(), global.end())) + "\n");
  }
};

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A folder that is removed with its content when the object goes. mkdtemp creates it with mode
// 0700, so another ordinary user cannot enter it until a test widens that.
struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/ravlo-updater-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    // A destructor must not throw, so errors go into ec. Permissions are reset on the top folder
    // only; a test that locks a folder further down has to unlock it before it ends.
    std::error_code ec;
    fs::permissions(path, fs::perms::all, ec);
    fs::remove_all(path, ec);
  }
};

TEST(UpdateSignature, OnlyTheBuiltInKeyOverTheVeryBytesVerifies) {
  TestKey key, other;
  auto pub = updates::parse_public_key(key.pubkey());
  ASSERT_TRUE(pub.ok()) << pub.error();
  const auto package = bytes_of(std::string(100000, 'p') + "the program");
  auto tampered = package;
  tampered[5] ^= 1;
  // Signs with the other secret key but carries the expected key's id, so comparing ids alone
  // would let it through. This works because the id is random and not derived from the key.
  TestKey same_id = other;
  same_id.id = key.id;

  struct Case {
    const char* name;
    std::string signature;
    std::vector<uint8_t> data;
    bool verifies;
  };
  const std::vector<Case> cases = {
      {"prehashed signature", key.sign(package), package, true},
      {"signature of the bytes themselves", key.sign(package, false), package, true},
      {"tampered package", key.sign(package), tampered, false},
      {"another key", other.sign(package), package, false},
      {"another key under this key's id", same_id.sign(package), package, false},
      {"not a signature", base64("hello"), package, false},
      {"empty", "", package, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto comment = updates::verify_signature(*pub, c.signature, c.data);
    EXPECT_EQ(comment.ok(), c.verifies);
    if (comment) {
      EXPECT_EQ(*comment, "timestamp:1700000000\tfile:ravlomd-1.0.6\tversion:1.0.6");
    }
  }

  // The trusted comment is bound to the signature.
  auto decoded = [](const std::string& b64) {
    std::vector<uint8_t> out(b64.size());
    size_t n = 0;
    sodium_base642bin(out.data(), out.size(), b64.data(), b64.size(), nullptr, &n, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    return std::string(out.begin(), out.begin() + static_cast<long>(n));
  };
  std::string text = decoded(key.sign(package));
  // Both texts have 12 characters, so only the comment changes and the file keeps its layout. The
  // first signature still fits the package; the second one is what makes this fail.
  text.replace(text.find("file:ravlomd"), 12, "file:other00");
  EXPECT_FALSE(updates::verify_signature(*pub, base64(text), package).ok());
  // The signature file is also accepted as plain text, without the outer Base64 layer.
  EXPECT_TRUE(updates::verify_signature(*pub, decoded(key.sign(package)), package).ok());

  EXPECT_FALSE(updates::parse_public_key("not a key").ok());
}

TEST(UpdateSignature, TheBuiltInKeyIsAMinisignKey) {
  updates::UpdaterOptions options;
  ASSERT_TRUE(updates::read_updater_config(Json{{"updater", updater_config()}}, options).ok());
  EXPECT_TRUE(updates::parse_public_key(options.pubkey).ok());
}

TEST(UpdateVersions, NewerMeansALaterRelease) {
  EXPECT_TRUE(updates::is_newer_version("1.0.6", "1.0.5"));
  // Parts compare as numbers: as text, 1.10.0 would sort before 1.9.9.
  EXPECT_TRUE(updates::is_newer_version("1.10.0", "1.9.9"));
  EXPECT_TRUE(updates::is_newer_version("v2.0.0", "1.0.5"));
  EXPECT_TRUE(updates::is_newer_version("1.0.6", "1.0.6-beta.2"));
  EXPECT_TRUE(updates::is_newer_version("1.0.6-beta.10", "1.0.6-beta.2"));
  EXPECT_FALSE(updates::is_newer_version("1.0.5", "1.0.5"));
  EXPECT_FALSE(updates::is_newer_version("1.0.4", "1.0.5"));
  EXPECT_FALSE(updates::is_newer_version("1.0.6-rc.1", "1.0.6"));
  EXPECT_FALSE(updates::is_newer_version("1.0", "1.0.5"));
  // With 01 read as 1 this would be later than 1.0.5. The leading zero makes it no valid version,
  // and such a text must not count as newer.
  EXPECT_FALSE(updates::is_newer_version("01.0.6", "1.0.5"));
}

// The update server, a program file and the plugin over them.
struct UpdaterWorld : testing::Test {
  // Members are built in this order and destroyed in reverse. The paths need dir, and app goes
  // first at the end, while the server and the folder still exist.
  TestKey key;
  FakeHttpServer server;
  TempDir dir;
  fs::path program = dir.path / "bin" / "ravlomd";
  fs::path offers = dir.path / "offers";
  const std::string package = std::string(300000, 'n') + "new program";
  std::unique_ptr<FakeApp> app;

  void SetUp() override {
    fs::create_directories(program.parent_path());
    fs::create_directories(offers);
    write_text(program, "old program");
    fs::permissions(program, fs::perms(0755));
    server.route("/ravlomd-1.0.6", {200, package, {}, {}});
    serve_manifest("1.0.6", key.sign(bytes_of(package)));

    host::Builder b;
    for (auto& p : plugins::make_updater_plugins({program.string(), offers.string()})) b.plugin(std::move(p));
    (void)b.manage(std::make_shared<UpdateSource>(UpdateSource{{"windows", "x86_64"}, std::chrono::seconds(10)}));
    host::Context ctx;
    // The endpoint is a template. With windows and x86_64 from UpdateSource it becomes the path
    // that serve_manifest answers, so the two have to be changed together.
    ctx.plugin_config = Json{{"updater",
                              {{"endpoints", {server.base() + "/updates/ravlo-md/{{target}}-{{arch}}/latest.json"}},
                               {"pubkey", key.pubkey()}}}};
    ctx.package.version = {1, 0, 5, "", ""};
    ctx.permissions = permissions::make_permission_check();
    host::WindowOptions main;
    main.label = "main";
    ctx.windows.push_back(main);
    app = std::make_unique<FakeApp>(std::move(b), ctx);
    ASSERT_TRUE(app->start().ok());
  }

  // Sets the manifest for the next check, replacing the earlier one. Version and file name are not
  // taken from the signature, so a test can let them contradict it. The package needs a route of
  // its own.
  void serve_manifest(const std::string& version, const std::string& signature,
                      const std::string& file = "ravlomd-1.0.6") {
    Json manifest = {{"version", version},
                     {"date", "2025-03-01T00:00:00Z"},
                     {"notes", "修复了若干问题"},
                     {"url", server.base() + "/" + file},
                     {"signature", signature}};
    server.route("/updates/ravlo-md/windows-x86_64/latest.json", {200, manifest.dump(), {}, {}});
  }

  host::fake::CallAnswer call(const std::string& command, Json args = Json::object()) {
    auto answer = app->call("main", command, std::move(args));
    EXPECT_TRUE(answer.has_value()) << command;
    return answer.value_or(host::fake::CallAnswer{});
  }
};

TEST_F(UpdaterWorld, AVerifiedUpdateReplacesTheProgramAndRestartsIt) {
  auto found = call("plugin:updater|check");
  ASSERT_TRUE(found.ok) << found.value.dump();
  EXPECT_EQ(found.value["version"], "1.0.6");
  EXPECT_EQ(found.value["currentVersion"], "1.0.5");
  EXPECT_EQ(found.value["body"], "修复了若干问题");
  const Json rid = found.value["rid"];

  // Nothing can be installed before it was downloaded and verified.
  EXPECT_FALSE(call("plugin:updater|install", {{"rid", rid}}).ok);
  EXPECT_EQ(read_text(program), "old program");

  ASSERT_TRUE(call("plugin:updater|download", {{"rid", rid}}).ok);
  uint64_t received = 0;
  std::vector<std::string> kinds;
  for (const auto& e : app->emitted()) {
    if (e.event != plugins::kUpdateDownloadProgressEvent) continue;
    EXPECT_EQ(e.label, "main");
    EXPECT_EQ(e.payload["rid"], rid);
    std::string kind = e.payload["event"];
    // Repeated kinds are folded, so many Progress events in a row leave one entry. A Progress
    // before Started or after Finished would add another and fail the comparison below.
    if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
    if (kind == "Started") {
      EXPECT_EQ(e.payload["contentLength"], package.size());
    }
    if (kind == "Progress") received += e.payload["chunkLength"].get<uint64_t>();
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"Started", "Progress", "Finished"}));
  EXPECT_EQ(received, package.size());

  ASSERT_TRUE(call("plugin:updater|install", {{"rid", rid}}).ok);
  EXPECT_EQ(read_text(program), package);
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms(0755));
  // Nothing but the program is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(program.parent_path()), fs::directory_iterator()), 1);
  // The restart is waited for and not read straight after the answer, since it may be requested
  // later. It names the program's path and no arguments.
  app->pump_until([&] { return app->restart_argv().has_value(); });
  EXPECT_EQ(app->restart_argv(), std::vector<std::string>{program.string()});
}

TEST_F(UpdaterWorld, WhatTheServerSaysDecidesTheCheck) {
  struct Case {
    const char* name;
    FakeReply manifest;
    std::string expected;  // "null", or the start of the error
  };
  // Nothing to offer is a successful null, while an unusable manifest is an error. The redirect
  // points at a route that does answer: followed, it would deliver the package and end in the
  // error for text that is not JSON.
  const std::vector<Case> cases = {
      {"nothing to offer", {204, "", {}, {}}, "null"},
      {"the same version",
       {200, Json{{"version", "1.0.5"}, {"url", "https://x/p"}, {"signature", "s"}}.dump(), {}, {}},
       "null"},
      {"withdrawn", {404, "", {}, {}}, "检查更新失败：HTTP 404"},
      {"not JSON", {200, "<html>", {}, {}}, "更新清单不是 JSON 对象"},
      {"no signature",
       {200, Json{{"version", "1.0.6"}, {"url", "https://x/p"}}.dump(), {}, {}},
       "更新清单缺少字段 signature"},
      {"a package over plain http elsewhere",
       {200, Json{{"version", "1.0.6"}, {"url", "http://example.org/p"}, {"signature", "s"}}.dump(), {}, {}},
       "安装包地址必须使用 https"},
      {"a redirect is not followed",
       {302, "", {"Location: " + server.base() + "/ravlomd-1.0.6"}, {}},
       "检查更新失败：HTTP 302"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("/updates/ravlo-md/windows-x86_64/latest.json", c.manifest);
    auto found = call("plugin:updater|check");
    if (c.expected == "null") {
      EXPECT_TRUE(found.ok);
      EXPECT_EQ(found.value, nullptr);
    } else {
      ASSERT_FALSE(found.ok);
      // rfind with position 0 looks only at the beginning, so the message must start with the
      // expected text and may go on freely.
      EXPECT_EQ(found.value.get<std::string>().rfind(c.expected, 0), 0u) << found.value;
    }
  }
}

TEST_F(UpdaterWorld, APackageWhoseSignatureFailsIsNeverKeptNorInstalled) {
  TestKey stranger;
  // The first signature has the right key over other bytes, the second a foreign key over the
  // right bytes. The check succeeds for both, because a signature can be tested only against a
  // downloaded package.
  for (const std::string& signature : {key.sign(bytes_of("something else")), stranger.sign(bytes_of(package))}) {
    serve_manifest("1.0.6", signature);
    auto found = call("plugin:updater|check");
    ASSERT_TRUE(found.ok);
    auto downloaded = call("plugin:updater|download", {{"rid", found.value["rid"]}});
    EXPECT_FALSE(downloaded.ok);
    EXPECT_FALSE(call("plugin:updater|install", {{"rid", found.value["rid"]}}).ok);
    EXPECT_FALSE(call("plugin:updater|download_and_install", {{"rid", found.value["rid"]}}).ok);
  }
  EXPECT_EQ(read_text(program), "old program");
  EXPECT_TRUE(fs::is_empty(offers));
  EXPECT_FALSE(app->restart_argv().has_value());
}

// Every package below is correctly signed with the real key; what the
// unsigned manifest says about it must match what the signature says.
TEST_F(UpdaterWorld, OnlyTheSignedVersionAndFileNameOfANewerReleaseAreInstalled) {
  const auto bytes = bytes_of(package);
  auto signed_as = [&](const std::string& comment) { return key.sign(bytes, true, comment); };
  struct Case {
    const char* name;
    std::string listed_version;
    std::string listed_file;
    std::string signature;
    std::string error;  // the start of the download's refusal
  };
  // In the first case 9.9.9 is above 1.0.5, so the check offers it, and the download refuses
  // because the signed comment says 1.0.3. The third case lists the true number and already ends
  // at the check.
  const std::vector<Case> cases = {
      {"an old release listed as a new one", "9.9.9", "ravlomd-1.0.3",
       signed_as("timestamp:1690000000\tfile:ravlomd-1.0.3\tversion:1.0.3"), "安装包签名所注的版本 1.0.3"},
      {"the running release listed as a new one", "9.9.9", "ravlomd-1.0.5",
       signed_as("timestamp:1690000000\tfile:ravlomd-1.0.5\tversion:1.0.5"), "安装包签名所注的版本 1.0.5"},
      {"a signed downgrade listed as what it is", "1.0.3", "ravlomd-1.0.3",
       signed_as("timestamp:1690000000\tfile:ravlomd-1.0.3\tversion:1.0.3"), "null"},
      {"a signature that names no version", "1.0.6", "ravlomd-1.0.6",
       signed_as("timestamp:1700000000\tfile:ravlomd-1.0.6"), "安装包的签名没有注明版本号"},
      {"another file's signature", "1.0.6", "ravlomd-1.0.6",
       signed_as("timestamp:1700000000\tfile:ravlomd-setup-1.0.6\tversion:1.0.6"), "安装包签名所注的文件名"},
      {"the right release under another name", "1.0.6", "other-1.0.6",
       signed_as("timestamp:1700000000\tfile:ravlomd-1.0.6\tversion:1.0.6"), "安装包签名所注的文件名"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same package is served under each name, so the signature fits the bytes in every case
    // and a refusal can come only from the comment.
    server.route("/" + c.listed_file, {200, package, {}, {}});
    serve_manifest(c.listed_version, c.signature, c.listed_file);
    auto found = call("plugin:updater|check");
    ASSERT_TRUE(found.ok) << found.value.dump();
    if (c.error == "null") {
      // Not above the running version: nothing is offered at all.
      EXPECT_EQ(found.value, nullptr);
      continue;
    }
    auto downloaded = call("plugin:updater|download_and_install", {{"rid", found.value["rid"]}});
    ASSERT_FALSE(downloaded.ok);
    EXPECT_EQ(downloaded.value.get<std::string>().rfind(c.error, 0), 0u) << downloaded.value;
    EXPECT_FALSE(call("plugin:updater|install", {{"rid", found.value["rid"]}}).ok);
  }
  EXPECT_EQ(read_text(program), "old program");
  EXPECT_TRUE(fs::is_empty(offers));
  EXPECT_FALSE(app->restart_argv().has_value());

  // The release the signature names, listed as itself, goes in.
  serve_manifest("1.0.6", signed_as("timestamp:1700000000 file:ravlomd-1.0.6 version:1.0.6"));
  // The comment signed for this manifest separates its fields with spaces where the others use
  // tabs; both forms have to be read.
  auto found = call("plugin:updater|check");
  ASSERT_TRUE(found.ok);
  ASSERT_TRUE(call("plugin:updater|download_and_install", {{"rid", found.value["rid"]}}).ok);
  EXPECT_EQ(read_text(program), package);
}

TEST_F(UpdaterWorld, AReleasedHandleIsGone) {
  auto found = call("plugin:updater|check");
  ASSERT_TRUE(call("plugin:resources|close", {{"rid", found.value["rid"]}}).ok);
  EXPECT_FALSE(call("plugin:updater|download", {{"rid", found.value["rid"]}}).ok);
}

// Installs into a folder this process cannot write. The superuser writes
// anywhere, so as root the installation runs in a child that gave that up.
int install_without_write_access(const updates::UpdaterOptions& options, const std::vector<uint8_t>& package) {
  // The result is a number because a child process hands back only its exit status. 0 means the
  // expected refusal, 1 that the installation went through, 2 to 4 which field differs. Below, 9
  // is a child that kept its rights and 10 one that did not exit normally.
  auto attempt = [&] {
    auto installed = updates::install_update(options, package, "1.0.6");
    if (installed) return 1;
    const auto& refusal = installed.error();
    if (refusal.kind != updates::InstallRefusal::Kind::NotWritable) return 2;
    if (refusal.folder != fs::path(options.executable).parent_path().string()) return 3;
    if (refusal.offered_path != options.offer_folder + "/ravlomd-1.0.6") return 4;
    return 0;
  };
  if (::geteuid() != 0) return attempt();
  pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, since it could no longer be changed once the superuser's rights are
    // gone. _exit ends the child at once; returning would run the rest of the test twice and
    // delete the folder the parent still uses.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(9);
    ::_exit(attempt());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 10;
}

TEST_F(UpdaterWorld, AReadOnlyProgramFolderGetsTheVerifiedFileOfferedInstead) {
  updates::UpdaterOptions options;
  options.executable = program.string();
  options.offer_folder = offers.string();
  fs::permissions(offers, fs::perms::all);
  // mkdtemp left this folder closed to others, and a child running as another user has to pass
  // through it to reach the program and the offers.
  fs::permissions(dir.path, fs::perms(0755));
  // Without write permission on the folder, no new file can be created in it or renamed over the
  // program.
  fs::permissions(program.parent_path(), fs::perms(0555));
  const auto bytes = bytes_of(package);
  EXPECT_EQ(install_without_write_access(options, bytes), 0);
  // TempDir unlocks only the top folder, so this one needs its write permission back before its
  // content can be removed.
  fs::permissions(program.parent_path(), fs::perms(0755));
  EXPECT_EQ(read_text(program), "old program");
  EXPECT_EQ(read_text(offers / "ravlomd-1.0.6"), package);
  EXPECT_EQ(fs::status(offers / "ravlomd-1.0.6").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

}  // namespace
