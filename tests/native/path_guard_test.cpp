/*
 * Feeds tables of path texts to the path guard under the Windows or Posix flavour and checks that
 * an accepted path comes back unchanged and a refused one carries the exact message for its
 * reason. The table runner builds the expected message with the guard's own message functions, so
 * a separate test pins those texts as literals. Other tests call the form check, the
 * sensitive-location matcher and the parent and root helpers directly. The secret-store test
 * changes HOME and the XDG variables, which belong to the whole process, and puts them back at its
 * end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "access/path_guard.h"
#include "base/path_flavour.h"

namespace {

using path_flavour::Flavour;
using namespace std::string_literals;

// What the guard should answer: the path back, or which refusal.
enum class Want { Accept, NotAbsolute, Root, Sensitive, VerbatimUnc, DotOrDoubled, Stream, Alias, ParentDir, Control };

// One table row. The empty default for row lets cases other than Sensitive be written with two
// values, as in {"C:/", Want::Root}.
struct GuardCase {
  std::string path;
  Want want;
  std::string row = {};  // for Sensitive
};

// Turns the wanted refusal into its full text, with the row's own path inside it, so a table row
// need not repeat the message. Accept gives an empty string, which run_table does not compare with
// anything.
std::string expected_message(const GuardCase& c) {
  using namespace path_guard;
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when Want gains a value. The return after the switch covers a value outside the enumerators.
  switch (c.want) {
    case Want::Accept: return {};
    case Want::NotAbsolute: return not_absolute_message(c.path);
    case Want::Root: return root_message(c.path);
    case Want::Sensitive: return sensitive_location_message(c.path, c.row);
    case Want::VerbatimUnc: return verbatim_or_unc_message(c.path);
    case Want::DotOrDoubled: return dot_or_doubled_separator_message(c.path);
    case Want::Stream: return alternate_data_stream_message(c.path);
    case Want::Alias: return alias_message(c.path);
    case Want::ParentDir: return parent_component_message(c.path);
    case Want::Control: return control_character_message(c.path);
  }
  return {};
}

// Runs each row through guard_grant_path and compares the outcome. A failed ASSERT leaves this
// function, so later rows of that table go unchecked, but the calling test carries on with its
// next statement.
void run_table(Flavour flavour, const std::vector<GuardCase>& cases) {
  for (const auto& c : cases) {
    // Names the row in a failure report. The text is escaped because some rows hold NUL, newline
    // or other control characters that would garble or cut the output.
    SCOPED_TRACE(path_flavour::escape_control_characters(c.path));
    auto got = path_guard::guard_grant_path(c.path, flavour);
    if (c.want == Want::Accept) {
      // This has to stop the function on failure, because the next line reads the value, which a
      // refusal does not have.
      ASSERT_TRUE(got.ok()) << got.error();
      // The guard must hand back the caller's spelling and not a normalised one:
      // "C:\Users\me\a.md" keeps its backslashes and "C:/a/" keeps its last slash.
      EXPECT_EQ(*got, c.path);
    } else {
      // Checked before error() is read, since an accepted path has no error to compare.
      ASSERT_FALSE(got.ok()) << "accepted";
      EXPECT_EQ(got.error(), expected_message(c));
    }
  }
}

// The tables compute their expected texts with these same functions, so a changed wording would go
// unnoticed there; these literals are what catches it. The last case needs the s suffix to carry
// its NUL into the string.
TEST(PathGuard, MessagesAreTheExactTexts) {
  using namespace path_guard;
  EXPECT_EQ(not_absolute_message("docs/a.md"), "拒绝授权非绝对路径: docs/a.md");
  EXPECT_EQ(root_message("C:/"), "拒绝授权文件系统根目录: C:/");
  EXPECT_EQ(sensitive_location_message("D:/windows", "/windows"), "拒绝授权系统敏感位置: D:/windows（命中 /windows）");
  // From here on the texts use the full-width colon with no space after it, while the three above
  // use an ASCII colon and a space. The difference is part of the expected text.
  EXPECT_EQ(verbatim_or_unc_message("//srv/s/a"), "拒绝 verbatim / UNC 形式的路径：//srv/s/a");
  EXPECT_EQ(dot_or_doubled_separator_message("C:/a//b"), "拒绝路径点组件或重复分隔符：C:/a//b");
  EXPECT_EQ(alternate_data_stream_message("C:/a:s"), "拒绝 Windows 备用数据流写法：C:/a:s");
  EXPECT_EQ(alias_message("C:/a."), "拒绝 Windows 路径别名写法：C:/a.");
  EXPECT_EQ(parent_component_message("C:/a/../b"), "拒绝含 .. 的路径：C:/a/../b");
  // The control characters are named, not echoed.
  EXPECT_EQ(control_character_message("/a\0b"s), "拒绝含控制字符的路径：/a\\u0000b");
}

// An absolute Windows path needs a drive with a separator, or a server with a share: "C:x",
// "/x/a.md" and "//server" all fall short. Roots are judged before the UNC form, so "//srv/share"
// is refused as a root while "//srv/share/a.md" is refused as UNC. Sensitive rows ignore the drive
// letter and upper or lower case, and they match at the top of the drive, which is why
// "C:/Users/me/bin/x" passes.
TEST(PathGuard, WindowsFlavour) {
  // The tilde rows mark out what counts as a short-name alias. "PROGRA~1" and "ab~12" end in a
  // tilde and digits and are refused. An extension after the digits ("v~2.md"), a letter after
  // them ("a~1b"), no digits at all ("a~") or a second tilde ("a~b~1") lets the name pass. A
  // component that ends in a dot or a space is refused as well, and so is "..." in the middle of a
  // path.
  run_table(Flavour::Windows, {
                                  {"docs/a.md", Want::NotAbsolute},
                                  {"C:x", Want::NotAbsolute},
                                  {"/x/a.md", Want::NotAbsolute},
                                  {"//server", Want::NotAbsolute},
                                  {"C:/", Want::Root},
                                  {"C:\\", Want::Root},
                                  {"//srv/share", Want::Root},
                                  {"\\\\?\\C:\\", Want::Root},
                                  {"C:/Windows/notes.md", Want::Sensitive, "/windows"},
                                  {"D:/windows", Want::Sensitive, "/windows"},
                                  {"C:/windows/", Want::Sensitive, "/windows"},
                                  {"C:/Program Files (x86)/x.md", Want::Sensitive, "/program files (x86)"},
                                  {"C:/Program Files/x.md", Want::Sensitive, "/program files"},
                                  {"E:/LIBRARY/x", Want::Sensitive, "/library"},
                                  {"D:/bin/x", Want::Sensitive, "/bin"},
                                  {"C:\\Windows\\System32\\x.dll", Want::Sensitive, "/windows"},
                                  {"C:/Windowsfoo/a.md", Want::Accept},
                                  {"C:/Users/me/system/a.md", Want::Accept},
                                  {"C:/Users/me/bin/x", Want::Accept},
                                  {"//srv/share/a.md", Want::VerbatimUnc},
                                  {"//?/C:/a.md", Want::VerbatimUnc},
                                  {"\\\\?\\C:\\a.md", Want::VerbatimUnc},
                                  {"\\\\srv\\share\\a.md", Want::VerbatimUnc},
                                  {"\\/srv/share/a.md", Want::VerbatimUnc},
                                  {"\\\\.\\COM1\\x", Want::VerbatimUnc},
                                  {"C:/a//b.md", Want::DotOrDoubled},
                                  {"C:/a/./b.md", Want::DotOrDoubled},
                                  {"C:\\a\\\\b.md", Want::DotOrDoubled},
                                  {"C:/a/../b.md", Want::ParentDir},
                                  {"C:\\a\\..\\b.md", Want::ParentDir},
                                  {"C:/a/b.md:s", Want::Stream},
                                  {"C:/a/b.md.", Want::Alias},
                                  {"C:/a/b.md ", Want::Alias},
                                  {"C:/a/b. .", Want::Alias},
                                  {"C:/a/.../b", Want::Alias},
                                  {"C:/DOCUME~1/a.md", Want::Alias},
                                  {"C:/a/PROGRA~1", Want::Alias},
                                  {"C:/a/ab~12", Want::Alias},
                                  {"C:/a/v~2.md", Want::Accept},
                                  {"C:/a/a~1b", Want::Accept},
                                  {"C:/a/a~", Want::Accept},
                                  {"C:/a/a~b~1", Want::Accept},
                                  {"C:/a/report~1.md", Want::Accept},
                                  {"C:/a/", Want::Accept},
                                  {"C:\\Users\\me\\a.md", Want::Accept},
                                  {"C:/Users/我/文档.md", Want::Accept},
                              });
}

// Here a leading "/" makes a path absolute, so both "C:/a/b.md" and "\home\a.md" count as
// relative. A double slash in front is still refused as UNC, although "//" alone is a root.
// Sensitive rows ignore case in this flavour too: "/ETC/passwd" matches "/etc".
TEST(PathGuard, PosixFlavour) {
  // "/home/me/../../etc/passwd" is refused for its ".." and not for "/etc": the guard judges the
  // text as written and does not resolve it first. "/usrlocal" and "/home/me/etc" pass because a
  // row must match whole components from the start of the path.
  run_table(Flavour::Posix, {
                                {"docs/a.md", Want::NotAbsolute},
                                {"C:/a/b.md", Want::NotAbsolute},
                                {"\\home\\a.md", Want::NotAbsolute},
                                {"/", Want::Root},
                                {"//", Want::Root},
                                {"//srv/share/a.md", Want::VerbatimUnc},
                                {"/home/me/a//b.md", Want::DotOrDoubled},
                                {"/home/./me/a.md", Want::DotOrDoubled},
                                {"/home/me/../../etc/passwd", Want::ParentDir},
                                {"/etc/passwd", Want::Sensitive, "/etc"},
                                {"/ETC/passwd", Want::Sensitive, "/etc"},
                                {"/usr", Want::Sensitive, "/usr"},
                                {"/proc/self/root/home/a.md", Want::Sensitive, "/proc"},
                                {"/Library/x", Want::Sensitive, "/library"},
                                {"/private/tmp/a.md", Want::Sensitive, "/private"},
                                {"/usrlocal/a.md", Want::Accept},
                                {"/home/me/etc/a.md", Want::Accept},
                                // Streams and aliases are Windows spellings; here these are plain names.
                                {"/home/me/b.md:s", Want::Accept},
                                {"/home/me/b.md.", Want::Accept},
                                {"/home/me/PROGRA~1", Want::Accept},
                                // "\" is an ordinary character, so no ".." component hides in it.
                                {"/home/me/a\\..\\b.md", Want::Accept},
                                {"/home/me/a/", Want::Accept},
                                // DEL is not a C0 control character.
                                {"/home/me/a\x7f.md", Want::Accept},
                            });
}

// If the control step came later, some of these rows would get another answer: "a\0b" is also
// relative, and the row with "/../../" after its NUL also holds parent components.
TEST(PathGuard, ControlCharactersAreRefusedBeforeAnyOtherStep) {
  // The same rows serve both flavours, including ones that are not absolute in one of them, such
  // as "C:/a/b.md\0.png" under Posix. The answer must be Control in both.
  for (Flavour flavour : {Flavour::Windows, Flavour::Posix}) {
    // Rows with a NUL need the s suffix. Without it the string would be built from a C string and
    // end at the NUL, so "C:/a/b.md\0.png" would shrink to "C:/a/b.md", which the Windows flavour
    // accepts, and the row would test nothing.
    run_table(flavour, {
                           // Relative and root texts too: the control step comes first.
                           {"a\0b"s, Want::Control},
                           {"/\0"s, Want::Control},
                           {"C:/a/b.md\0.png"s, Want::Control},
                           {"/home/me/a.md\0/../../etc/passwd"s, Want::Control},
                           {"/home/me/a\nb.md", Want::Control},
                           {"/home/me/a\x1f.md", Want::Control},
                       });
  }
}

// check_path_form judges the spelling alone, so the relative "out/report.pdf" is accepted here
// although guard_grant_path refuses relative paths.
TEST(PathGuard, CheckPathFormSkipsTheAbsoluteAndRootSteps) {
  using Outcome = path_guard::PathForm::Outcome;
  // The meaning of text depends on the outcome: empty when accepted, the bare table row such as
  // "/etc" for a sensitive location, and a finished message when refused. A caller must therefore
  // word the sensitive case itself.
  struct FormCase {
    std::string path;
    Outcome outcome;
    std::string text;
  };
  const std::vector<FormCase> cases = {
      {"out/report.pdf", Outcome::Accepted, ""},
      {"/home/me/report.pdf", Outcome::Accepted, ""},
      {"/etc/report.pdf", Outcome::SensitiveLocation, "/etc"},
      {"/home/me/../x.pdf", Outcome::Refused, path_guard::parent_component_message("/home/me/../x.pdf")},
      {"/home/me/x.pdf\0"s, Outcome::Refused, path_guard::control_character_message("/home/me/x.pdf\0"s)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(path_flavour::escape_control_characters(c.path));
    // Unlike the grant call, this returns a plain outcome and not a value or an error, so both
    // fields can be compared without a check in between.
    auto got = path_guard::check_path_form(c.path, Flavour::Posix);
    EXPECT_EQ(got.outcome, c.outcome);
    EXPECT_EQ(got.text, c.text);
  }
}

// The matcher is given lower-case text without a drive here. A row matches when the path equals it
// or goes on with a separator, so "/system32/x" yields "/system32" and is not caught by the
// shorter "/system".
TEST(PathGuard, SensitiveRowsMatchOnWholeComponentsInTableOrder) {
  EXPECT_EQ(path_guard::match_sensitive_location("/system32/x"), "/system32");
  EXPECT_EQ(path_guard::match_sensitive_location("/system/x"), "/system");
  EXPECT_EQ(path_guard::match_sensitive_location("/program files (x86)"), "/program files (x86)");
  // "/systemd" begins with the row "/system", but the next character is "d" and not a separator,
  // so nothing matches.
  EXPECT_EQ(path_guard::match_sensitive_location("/systemd/x"), std::nullopt);
  // A sensitive name deeper in the path does not count; matching starts at the first component.
  EXPECT_EQ(path_guard::match_sensitive_location("/home/usr"), std::nullopt);
  EXPECT_EQ(path_guard::match_sensitive_location(""), std::nullopt);
}

// The user's secret stores are refused below whichever home folder the
// program runs with; the home folder itself and look-alike names pass.
TEST(PathGuard, TheUsersSecretStoresAreSensitive) {
  const char* old_home = std::getenv("HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned. Afterwards
  // old_home serves only to tell an unset variable from an empty one.
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", "/home/Me", 1);
  // HOME is "/home/Me", yet "/home/me/.SSH/id_rsa" is refused, so case is ignored for home rows
  // too. The reported row keeps its "~/" form and does not show the real folder. A store name
  // counts only directly below the home folder: "/home/Me/notes/.ssh/a.md" passes.
  run_table(Flavour::Posix,
            {
                {"/home/Me/.ssh", Want::Sensitive, "~/.ssh"},
                {"/home/Me/.ssh/id_rsa", Want::Sensitive, "~/.ssh"},
                {"/home/me/.SSH/id_rsa", Want::Sensitive, "~/.ssh"},
                {"/home/Me/.gnupg/private-keys-v1.d/k.key", Want::Sensitive, "~/.gnupg"},
                {"/home/Me/.pki/nssdb", Want::Sensitive, "~/.pki"},
                {"/home/Me/.local/share/keyrings/login.keyring", Want::Sensitive, "~/.local/share/keyrings"},
                {"/home/Me/.config/autostart/x.desktop", Want::Sensitive, "~/.config/autostart"},
                {"/home/Me/.config/systemd/user/x.service", Want::Sensitive, "~/.config/systemd"},
                {"/home/Me/.local/share/applications/x.desktop", Want::Sensitive, "~/.local/share/applications"},
                {"/home/Me/.bashrc", Want::Sensitive, "~/.bashrc"},
                {"/home/Me/.profile", Want::Sensitive, "~/.profile"},
                {"/home/Me/.zshrc", Want::Sensitive, "~/.zshrc"},
                {"/home/Me/.aws/credentials", Want::Sensitive, "~/.aws"},
                {"/home/Me/.netrc", Want::Sensitive, "~/.netrc"},
                {"/home/Me/.docker/config.json", Want::Sensitive, "~/.docker"},
                {"/home/Me/.kube/config", Want::Sensitive, "~/.kube"},
                {"/home/Me/.config/gh/hosts.yml", Want::Sensitive, "~/.config/gh"},
                {"/home/Me/.git-credentials", Want::Sensitive, "~/.git-credentials"},
                {"/home/Me/.bashrc.md", Want::Accept},
                {"/home/Me/.config/app/notes.md", Want::Accept},
                {"/home/Me/.local/share/notes.md", Want::Accept},
                {"/home/Me", Want::Accept},
                {"/home/Me/notes/a.md", Want::Accept},
                {"/home/Me/.sshx/a.md", Want::Accept},
                {"/home/Me/notes/.ssh/a.md", Want::Accept},
                {"/home/Me/.local/share/a.md", Want::Accept},
                {"/lib/x.so", Want::Sensitive, "/lib"},
                {"/opt/app/notes.md", Want::Sensitive, "/opt"},
                {"/var/lib/x", Want::Sensitive, "/var/lib"},
                {"/var/notes/a.md", Want::Accept},
            });
  // Configuration and data folders set elsewhere hold their rows too.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_xdg;
  // Both variables are saved before either is changed. An empty optional records that a variable
  // was unset, which is not the same as set to an empty string.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    const char* value = std::getenv(name);
    saved_xdg.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  ::setenv("XDG_CONFIG_HOME", "/srv/cfg", 1);
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  // A hit below the XDG folders is still reported under the usual name, so "/srv/cfg/autostart"
  // gives "~/.config/autostart". The usual place under HOME stays refused while the variable
  // points elsewhere.
  run_table(Flavour::Posix, {
                                {"/srv/cfg/autostart/x.desktop", Want::Sensitive, "~/.config/autostart"},
                                {"/srv/data/applications/x.desktop", Want::Sensitive, "~/.local/share/applications"},
                                {"/home/Me/.config/autostart/x.desktop", Want::Sensitive, "~/.config/autostart"},
                                {"/srv/cfg/app/notes.md", Want::Accept},
                            });
  // Puts back what was saved, and unsets a variable that did not exist before, so later tests in
  // this process see the environment they would have seen otherwise.
  for (const auto& [name, value] : saved_xdg) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // Windows-form text never lies in this machine's home folder.
  ::setenv("HOME", "C:/Users/me", 1);
  // HOME is a literal prefix of this path, so the ".ssh" row would match if the Windows flavour
  // looked at home rows.
  run_table(Flavour::Windows, {{"C:/Users/me/.ssh/id_rsa", Want::Accept}});
  // The pointer is tested for null but not read; the text comes from the copy taken at the start.
  if (old_home)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");
}

// parent must keep the separator that belongs to a root and drop the one that does not: "C:/a.md"
// gives "C:/", while "C:/a/b.md" gives "C:/a".
TEST(PathFlavour, ParentsAndRoots) {
  // An empty parent means the path is a root and has nothing above it.
  struct ParentCase {
    Flavour flavour;
    std::string path;
    std::optional<std::string> parent;
  };
  // A trailing separator does not count as a level of its own, so "/home/me/" gives "/home" and
  // not "/home/me". In the Posix flavour "/a\b" is one name directly below the root.
  const std::vector<ParentCase> cases = {
      {Flavour::Windows, "C:/a/b.md", "C:/a"},
      {Flavour::Windows, "C:\\a\\b.md", "C:\\a"},
      {Flavour::Windows, "C:/a.md", "C:/"},
      {Flavour::Windows, "C:/a/", "C:/"},
      {Flavour::Windows, "C:/", std::nullopt},
      {Flavour::Windows, "//srv/share/a", "//srv/share/"},
      {Flavour::Posix, "/home/me/a.md", "/home/me"},
      {Flavour::Posix, "/a.md", "/"},
      {Flavour::Posix, "/home/me/", "/home"},
      {Flavour::Posix, "/", std::nullopt},
      {Flavour::Posix, "/a\\b", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_flavour::parent(c.flavour, c.path), c.parent);
  }
  EXPECT_TRUE(path_flavour::is_root(Flavour::Windows, "D:\\"));
  EXPECT_TRUE(path_flavour::is_root(Flavour::Posix, "/"));
  EXPECT_FALSE(path_flavour::is_root(Flavour::Posix, "/a"));
  // A drive without a separator is not a root: on Windows "C:" means the current folder of that
  // drive.
  EXPECT_FALSE(path_flavour::is_root(Flavour::Windows, "C:"));
}

}  // namespace
