#include "documents/state_broadcast.h"

#include <array>
#include <string>

#include "bridge/decode.h"
#include "bridge/events.h"

bool is_page_state_kind(std::string_view kind) {
  static constexpr std::array<std::string_view, 4> kinds = {kStateKindPreferences, kStateKindTheme,
                                                            kStateKindCustomTheme, kStateKindUpdate};
  for (auto k : kinds) {
    if (k == kind) return true;
  }
  return false;
}

bridge::Answer cmd_notify_state_changed(host::App& app, const host::Invocation& inv) {
  auto kind = bridge::text_arg(inv, "kind");
  if (!kind) return err(kind.error());
  // The workspace kind stays native-only: a page that could announce it
  // would make every window re-read a workspace nobody changed.
  if (!is_page_state_kind(*kind)) return err("[unsupportedKind]不支持的状态变更类型：" + *kind);
  // Delivery is best effort; a window that misses it reads its state again
  // the next time it needs it.
  bridge::events::emit_state_changed(app, *kind);
  return Json(nullptr);
}

void announce_workspace_config_changed(host::App& app) {
  bridge::events::emit_state_changed(app, kStateKindWorkspaceConfig);
}
