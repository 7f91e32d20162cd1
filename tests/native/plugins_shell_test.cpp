/*
 * Checks which addresses the shell plugin hands to the system, first through the plain predicate
 * with a table of strings, then through the plugin's open command on a fake app. The permission
 * check admits all calls there, so a refusal comes from the plugin itself or from a command it
 * does not serve. The fake desktop records what was opened and spawned, and those records are read
 * last.
 */
#include <gtest/gtest.h>

#include "host/fake/fake_app.h"
#include "plugins/shell_plugin.h"

namespace {

class AdmitAll : public host::PermissionCheck {
 public:
  bool allowed(const std::string&, const std::string&, const std::string&, const std::string&) const override {
    return true;
  }
};

TEST(ShellOpenPattern, OnlyWebMailAndTelephoneAddressesOpen) {
  struct Case {
    std::string target;
    bool allowed;
  };
  // Schemes match in lower case and from the first character, so HTTPS and a leading space both
  // fail. After `tel:` a digit passes where a plus sign does not.
  const std::vector<Case> cases = {
      {"https://example.com/a?b=c", true},
      {"http://localhost:8080", true},
      {"mailto:someone@example.com", true},
      {"tel:0123456", true},
      // \w is a Unicode word character.
      {"https://bücher.example", true},
      {"https://x", false},  // nothing after the first word character
      {"https://", false},
      {"https://-x.example", false},
      {"HTTPS://example.com", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"/home/me/notes.md", false},
      {"javascript:alert(1)", false},
      {"tel:+49123", false},
      {"mailto:", false},
      {" https://example.com", false},
      // Control characters never reach the system's handler.
      {"https://example.com/\n--flag", false},
      {std::string("https://example.com/") + '\0' + "x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(plugins::shell_open_allowed(c.target), c.allowed);
  }
}

TEST(ShellPlugin, OpensAllowedAddressesWithTheSystemAndNothingElse) {
  host::Builder b;
  b.plugin(plugins::make_shell_plugin());
  host::Context ctx;
  ctx.permissions = std::make_shared<AdmitAll>();
  host::fake::FakeApp app(std::move(b), ctx);
  ASSERT_TRUE(app.start().ok());
  EXPECT_FALSE(plugins::make_shell_plugin().page_script.empty());

  // A null `with` counts as no program named; the third call names one and is refused for the same
  // address.
  auto opened = app.call("main", "plugin:shell|open", {{"path", "https://example.com"}, {"with", nullptr}});
  ASSERT_TRUE(opened && opened->ok);
  EXPECT_EQ(opened->value, nullptr);

  auto local = app.call("main", "plugin:shell|open", {{"path", "/etc/passwd"}});
  ASSERT_TRUE(local);
  EXPECT_FALSE(local->ok);
  EXPECT_EQ(local->value, "not allowed to open /etc/passwd: only http, https, mailto and tel addresses are opened");

  auto with = app.call("main", "plugin:shell|open", {{"path", "https://example.com"}, {"with", "firefox"}});
  ASSERT_TRUE(with);
  EXPECT_FALSE(with->ok);

  auto spawn = app.call("main", "plugin:shell|execute", {{"program", "sh"}});
  ASSERT_TRUE(spawn);
  EXPECT_EQ(spawn->value, "Command plugin:shell|execute not found");

  // The single entry comes from the first call, so the refused ones left no trace.
  EXPECT_EQ(app.fake_desktop().opened_urls, std::vector<std::string>{"https://example.com"});
  EXPECT_TRUE(app.fake_desktop().spawned.empty());
}

}  // namespace
