/*
 * Lets pages hand addresses to the desktop's default handler. The page script turns clicks on
 * matching links into the "open" command, and that command checks the address again natively,
 * because a page can also invoke it directly. The check combines a scan for control characters
 * with a pattern that is compiled once and shared by all calls.
 */
#include "plugins/shell_plugin.h"

// Must come before the include: it makes the unsuffixed pcre2 names mean the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "bridge/decode.h"
#include "plugins/plugin_table.h"

namespace plugins {

namespace {

// The final ".+" needs a character beyond the one \w+ must keep, so "tel:1" fails while "tel:12"
// matches. Schemes match in lower case only.
constexpr const char* kOpenPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

struct CodeDeleter {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};

// Compiled on first use and kept for the life of the program. Returns null if compiling failed,
// which callers must check.
const pcre2_code* open_pattern() {
  static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kOpenPattern), PCRE2_ZERO_TERMINATED,
                                  PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
    return std::unique_ptr<pcre2_code, CodeDeleter>(c);
  }();
  return code.get();
}

// Page script: runs at document start. A click on a "_blank" link with an
// address the system should open goes to the shell plugin; the web view
// itself never navigates to it.
constexpr const char* kPageScript = R"JS((() => {
  const OPENABLE = new Set(["http:", "https:", "mailto:", "tel:"]);
  document.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const start = event.target instanceof Element ? event.target : null;
    const link = start && start.closest("a[href]");
    if (!link || link.target !== "_blank") return;
    let url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch (_) {
      return;
    }
    if (!OPENABLE.has(url.protocol)) return;
    const host = window.__RAVLO_HOST__;
    if (!host) return;
    event.preventDefault();
    host.invoke("plugin:shell|open", { path: url.href, with: null }).catch((e) => {
      console.error("[shell] 打开链接失败:", e);
    });
  }, true);
})();
)JS";

bridge::Answer open(host::App& app, const host::Invocation& call) {
  auto path = bridge::text_arg(call, "path");
  if (!path) return err(path.error());
  auto with = bridge::opt_text_arg(call, "with");
  if (!with) return err(with.error());
  // Checked before the address, so naming a program fails even for an address that could be
  // opened.
  if (with.value()) return err("opening with a named program is not allowed");
  if (!shell_open_allowed(*path))
    return err("not allowed to open " + *path + ": only http, https, mailto and tel addresses are opened");
  if (auto r = app.desktop().open_url(*path); !r) return err(r.error());
  return Json(nullptr);
}

}  // namespace

bool shell_open_allowed(const std::string& target) {
  // Bytes from 0x80 up pass here, since they belong to UTF-8 text that the pattern judges.
  for (unsigned char c : target)
    if (c < 0x20 || c == 0x7f) return false;
  const pcre2_code* code = open_pattern();
  // Each failure to set up the match counts as a refusal.
  if (code == nullptr) return false;
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  if (md == nullptr) return false;
  pcre2_match_context* mc = pcre2_match_context_create(nullptr);
  // Bounds backtracking on hostile or very long input; reaching the limit makes pcre2_match return
  // a negative code. Without a context the library's default limit applies.
  if (mc != nullptr) pcre2_set_match_limit(mc, 100000);
  int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(target.data()), target.size(), 0, 0, md, mc);
  pcre2_match_context_free(mc);
  pcre2_match_data_free(md);
  // Negative covers errors such as invalid UTF-8 as well as a plain mismatch.
  return rc >= 0;
}

host::Plugin make_shell_plugin() {
  return make_table_plugin("shell", {bridge::inline_command("open", open)}, kPageScript);
}

}  // namespace plugins
