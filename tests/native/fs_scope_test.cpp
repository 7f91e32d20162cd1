/*
 * Checks which paths an FsScope admits after a grant, against a real folder tree with links that
 * is built anew for each test. Grants are made in two ways: straight on the scope with
 * allow_directory() and allow_file(), or through add_fs_dir_scope() and add_fs_file_scope(), which
 * can also refuse a path with one of path_guard's messages. Tests then ask is_allowed() about
 * paths that p() makes absolute below the temporary root. Most links in the tree lead out of the
 * granted folder, so a path's spelling and its real place differ.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "access/fs_scope.h"
#include "access/path_guard.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// root/
//   granted/      a.md  c.png  sub/d.png
//                 link-out  -> root/outside       (a folder link leading out)
//                 file-link -> root/outside/secret.txt
//                 dangling  -> root/outside/new.txt (no such file yet)
//   grantedbc/    x.md        (shares a text prefix with granted)
//   outside/      secret.txt
//                 link-in   -> root/granted       (a link leading in)
class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ravlo-scope-XXXXXX";
    // mkdtemp() writes the chosen name over the X's, so the template has to be a writable array.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    // The root is kept in resolved form because some tests compare messages that name a link's
    // resolved target with paths built by p().
    root = fs::canonical(tmpl).string();
    fs::create_directories(p("granted/sub"));
    fs::create_directories(p("grantedbc"));
    fs::create_directories(p("outside"));
    for (const char* f : {"granted/a.md", "granted/c.png", "granted/sub/d.png", "grantedbc/x.md", "outside/secret.txt"})
      std::ofstream(p(f)) << "x";
    fs::create_directory_symlink(p("outside"), p("granted/link-out"));
    fs::create_symlink(p("outside/secret.txt"), p("granted/file-link"));
    // A symlink may be made before its target exists, and no test creates outside/new.txt, so this
    // one stays dangling.
    fs::create_symlink(p("outside/new.txt"), p("granted/dangling"));
    fs::create_directory_symlink(p("granted"), p("outside/link-in"));
  }
  void TearDown() override {
    std::error_code ec;
    // remove_all() deletes links without following them, and the error_code overload keeps a
    // failed clean-up from throwing.
    fs::remove_all(root, ec);
  }
  // An empty rel gives the root itself, without a trailing slash.
  std::string p(const std::string& rel) const { return rel.empty() ? root : root + "/" + rel; }

  struct Probe {
    std::string rel;
    bool allowed;
  };
  // Asks the scope about each probe; the trace names the relative path, since a failed comparison
  // of two booleans would not tell which probe it was.
  void expect(const FsScope& scope, const std::vector<Probe>& probes) {
    for (const auto& probe : probes) {
      SCOPED_TRACE(probe.rel);
      EXPECT_EQ(scope.is_allowed(p(probe.rel)), probe.allowed);
    }
  }

  std::string root;
};

// A plain grant reaches one level down. The folder granted/sub is a direct entry and passes, while
// granted/sub/d.png lies two levels down and does not; the same depth rule applies to
// granted/missing/x.md, whose parent does not exist.
TEST_F(FsScopeTest, PlainFolderGrantAdmitsTheFolderAndItsDirectEntriesOnly) {
  FsScope scope;
  ASSERT_TRUE(scope.allow_directory(p("granted"), false).ok());
  expect(scope, {
                    {"granted", true},
                    {"granted/", true},
                    {"granted/a.md", true},
                    {"granted/new.md", true},  // a file about to be written
                    {"granted/sub", true},
                    {"granted/sub/d.png", false},
                    {"granted/missing/x.md", false},
                    {"grantedbc", false},
                    {"grantedbc/x.md", false},
                    {"", false},
                    {"outside/link-in/a.md", true},  // reaches granted/a.md
                });
}

// The path grantedbc/x.md begins with the same text as granted, so a bare string prefix test would
// admit it; the match has to end at a component boundary. Folders that do not exist yet are still
// placed below the grant.
TEST_F(FsScopeTest, RecursiveFolderGrantAdmitsEverythingBelowOnWholeComponents) {
  FsScope scope;
  ASSERT_TRUE(scope.allow_directory(p("granted"), true).ok());
  expect(scope, {
                    {"granted/sub/d.png", true},
                    {"granted/missing/deeper/x.md", true},
                    {"grantedbc/x.md", false},
                    {"outside/secret.txt", false},
                });
}

// Each probe is spelled as if it lay below granted, which the recursive grant covers, so only
// resolving links and dot-dot gives the right answer. For example,
// granted/sub/../../outside/secret.txt climbs two levels to the root and ends in outside.
TEST_F(FsScopeTest, LinksAndDotDotCannotLeadOutOfAGrant) {
  FsScope scope;
  ASSERT_TRUE(scope.allow_directory(p("granted"), true).ok());
  expect(scope, {
                    {"granted/link-out/secret.txt", false},
                    {"granted/link-out", false},
                    {"granted/file-link", false},
                    // Writing through a dangling link would create its target outside.
                    {"granted/dangling", false},
                    {"granted/../outside/secret.txt", false},
                    {"granted/sub/../../outside/secret.txt", false},
                    {"granted/missing/../../outside/secret.txt", false},
                });
}

TEST_F(FsScopeTest, PathsThatCannotBeCanonicalAreNotAllowed) {
  FsScope scope;
  ASSERT_TRUE(scope.allow_directory(p("granted"), true).ok());
  // The s suffix keeps the null byte and the text after it in the string. A C call would stop at
  // the null and see only granted/a.md, which is granted.
  EXPECT_FALSE(scope.is_allowed(p("granted/a.md") + "\0/../../outside/secret.txt"s));
  EXPECT_FALSE(scope.is_allowed(p("granted/a.md\n")));
  // A relative path is refused even though it matches the granted file's path below the root.
  EXPECT_FALSE(scope.is_allowed("granted/a.md"));
  EXPECT_FALSE(scope.is_allowed(p("granted/a.md/x")));  // through a file
  EXPECT_FALSE(scope.allow_file("relative.md").ok());
}

TEST_F(FsScopeTest, ARecursiveGrantIsNotNarrowedByALaterPlainOne) {
  FsScope scope;
  ASSERT_TRUE(scope.allow_directory(p("granted"), false).ok());
  EXPECT_FALSE(scope.is_allowed(p("granted/sub/d.png")));
  ASSERT_TRUE(scope.allow_directory(p("granted"), true).ok());
  ASSERT_TRUE(scope.allow_directory(p("granted"), false).ok());
  EXPECT_TRUE(scope.is_allowed(p("granted/sub/d.png")));
}

// Granting a.md through the command acts like a plain grant of its folder: a.md.tmp passes though
// it does not exist, and sub/d.png is one level too deep.
TEST_F(FsScopeTest, FileGrantAlsoAdmitsItsSiblingsButNotSubfolders) {
  FsScope scope;
  ASSERT_TRUE(add_fs_file_scope(scope, p("granted/a.md")).ok());
  expect(scope, {
                    {"granted/a.md", true},
                    {"granted/c.png", true},
                    {"granted/a.md.tmp", true},
                    {"granted/sub/d.png", false},
                    {"grantedbc/x.md", false},
                    {"granted/link-out/secret.txt", false},
                });
}

// The file's parent is the root folder, so the sibling rule shown in the test above would admit
// /tmp as well. Here the grant must stay with the one file.
TEST_F(FsScopeTest, AFileAtTheRootDoesNotOpenTheRoot) {
  FsScope scope;
  ASSERT_TRUE(add_fs_file_scope(scope, "/ravlo-no-such-file.md").ok());
  EXPECT_TRUE(scope.is_allowed("/ravlo-no-such-file.md"));
  EXPECT_FALSE(scope.is_allowed("/tmp"));
  EXPECT_FALSE(scope.is_allowed("/"));
}

TEST_F(FsScopeTest, GrantCommandsAnswerTheGuardsRefusalAndGrantNothing) {
  struct Refusal {
    std::string path;
    std::string message;
  };
  // Each path meets a different refusal. The one with dot-dot is refused for its spelling, and the
  // last one carries a real null byte after an otherwise valid path.
  const std::vector<Refusal> refusals = {
      {"/etc/hosts", path_guard::sensitive_location_message("/etc/hosts", "/etc")},
      {"granted/a.md", path_guard::not_absolute_message("granted/a.md")},
      {"/", path_guard::root_message("/")},
      {p("granted/../outside/secret.txt"), path_guard::parent_component_message(p("granted/../outside/secret.txt"))},
      {p("granted/a.md") + "\0"s, path_guard::control_character_message(p("granted/a.md") + "\0"s)},
  };
  FsScope scope;
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.message);
    // Both commands have to answer with the same message for the same path.
    auto file = add_fs_file_scope(scope, r.path);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error(), r.message);
    auto dir = add_fs_dir_scope(scope, r.path, true);
    ASSERT_FALSE(dir.ok());
    EXPECT_EQ(dir.error(), r.message);
  }
  EXPECT_FALSE(scope.is_allowed("/etc/hosts"));
  EXPECT_FALSE(scope.is_allowed(p("outside/secret.txt")));
  // Paths close to this one were refused for being relative or for the null byte. It must stay
  // closed, which shows that no tidied form of a refused path was granted.
  EXPECT_FALSE(scope.is_allowed(p("granted/a.md")));
}

TEST_F(FsScopeTest, ALinkToARefusedLocationCarriesNoGrant) {
  // The link's own path lies in the temporary folder, where nothing is refused, so the refusal can
  // only come from its target. The expected message accordingly names /etc and not the link.
  ASSERT_EQ(::symlink("/etc", p("etc-link").c_str()), 0);
  ASSERT_EQ(::symlink("/", p("root-link").c_str()), 0);
  FsScope scope;
  auto dir = add_fs_dir_scope(scope, p("etc-link"), true);
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error(), path_guard::sensitive_location_message("/etc", "/etc"));
  EXPECT_FALSE(add_fs_file_scope(scope, p("etc-link") + "/hosts").ok());
  EXPECT_FALSE(add_fs_dir_scope(scope, p("root-link"), false).ok());
  EXPECT_FALSE(scope.is_allowed("/etc/hosts"));
  EXPECT_FALSE(scope.is_allowed(p("etc-link") + "/hosts"));
}

TEST_F(FsScopeTest, DirGrantCommandFollowsTheRecursionFlag) {
  // Two scopes are used because a recursive grant in a shared one would hide what the plain grant
  // admits.
  FsScope plain, deep;
  ASSERT_TRUE(add_fs_dir_scope(plain, p("granted"), false).ok());
  ASSERT_TRUE(add_fs_dir_scope(deep, p("granted"), true).ok());
  EXPECT_TRUE(plain.is_allowed(p("granted/a.md")));
  EXPECT_FALSE(plain.is_allowed(p("granted/sub/d.png")));
  EXPECT_TRUE(deep.is_allowed(p("granted/sub/d.png")));
}

TEST_F(FsScopeTest, SecretStoresBelowTheHomeFolderAreNeverGranted) {
  // HOME is pointed at the test root below, so this folder becomes ~/.ssh and the real home folder
  // is not involved.
  fs::create_directories(p(".ssh"));
  std::ofstream(p(".ssh/id_rsa")) << "key";
  fs::create_directory_symlink(p(".ssh"), p("keys"));
  const char* old_home = std::getenv("HOME");
  // The value is copied because setenv() may invalidate the pointer from getenv(). Later old_home
  // serves only to tell an unset HOME from an empty one.
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", root.c_str(), 1);
  FsScope scope;
  EXPECT_EQ(add_fs_dir_scope(scope, p(".ssh"), false).error(),
            path_guard::sensitive_location_message(p(".ssh"), "~/.ssh"));
  EXPECT_EQ(add_fs_file_scope(scope, p(".ssh/id_rsa")).error(),
            path_guard::sensitive_location_message(p(".ssh/id_rsa"), "~/.ssh"));
  // A link to it carries no grant either.
  EXPECT_EQ(add_fs_dir_scope(scope, p("keys"), true).error(),
            path_guard::sensitive_location_message(p(".ssh"), "~/.ssh"));
  EXPECT_FALSE(scope.is_allowed(p(".ssh/id_rsa")));
  // The home folder itself may be granted, and its grant reaches everything
  // below it but the secret stores (nor does a grant of /var reach
  // /var/lib).
  ASSERT_TRUE(add_fs_dir_scope(scope, root, true).ok());
  EXPECT_TRUE(scope.is_allowed(p("granted/a.md")));
  EXPECT_FALSE(scope.is_allowed(p(".ssh")));
  EXPECT_FALSE(scope.is_allowed(p(".ssh/id_rsa")));
  // resolve() must refuse as well, both by the direct path and through the keys link, which lies
  // inside the granted home folder but leads into .ssh.
  EXPECT_FALSE(scope.resolve(p(".ssh/id_rsa"), LastComponent::Follow).ok());
  EXPECT_FALSE(scope.resolve(p("keys/id_rsa"), LastComponent::Follow).ok());
  // What the user picks there in a dialog is theirs to open.
  ASSERT_TRUE(scope.allow_file(p(".ssh/id_rsa")).ok());
  EXPECT_TRUE(scope.is_allowed(p(".ssh/id_rsa")));
  // The direct grant opens the picked file alone: its neighbour in .ssh stays closed, despite the
  // recursive grant of the home folder.
  EXPECT_FALSE(scope.is_allowed(p(".ssh/known_hosts")));
  FsScope var;
  ASSERT_TRUE(var.allow_directory("/var", true).ok());
  EXPECT_TRUE(var.is_allowed("/var/tmp"));
  EXPECT_FALSE(var.is_allowed("/var/lib"));
  // The exclusion covers the whole subtree of /var/lib, not just the folder entry.
  EXPECT_FALSE(var.is_allowed("/var/lib/dpkg/status"));
  if (old_home)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
