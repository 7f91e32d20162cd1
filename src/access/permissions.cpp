/*
 * Turns the hand-written permission tables into a lookup from full command name to grants, and
 * answers from it whether a window and an origin may make a call. The granted ids are expanded
 * through the definitions, sets recursively, into one table; apart from the channel fetch, a
 * plugin command missing from that table is refused. Definitions, granted list, table and
 * catalogue are function-local statics, built on first use and read-only afterwards, so the first
 * lookup builds what it depends on. GrantCheck passes the framework's question to check_call,
 * while the catalogue also lists ungranted commands and plays no part in the decision.
 */
#include "access/permissions.h"

#include <functional>
#include <set>
#include <stdexcept>

namespace permissions {
namespace {

// The permission tables below are laid out by hand.
// clang-format off
// The window default set: what a page may ask about its own window, and the
// maximise toggle of the title bar.
const std::vector<std::string_view> kWindowDefault = {
    "activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
    "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
    "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
    "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
    "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme", "title",
};

// Each entry gives an id, its own bare command names and its member ids. Listing a command here
// allows nothing until its id is reached from granted_permissions(), but adding one to a set
// already reached, such as "core:window:default", grants it at once. The views must point at text
// that lives as long as the program, as string literals do.
std::vector<PermissionDef> build_definitions() {
  std::vector<PermissionDef> defs = {
      {"core:default",
       {},
       {"core:app:default", "core:event:default", "core:image:default", "core:menu:default", "core:path:default",
        "core:resources:default", "core:tray:default", "core:webview:default", "core:window:default"}},
      {"core:app:default",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
        "version", "framework_version"},
       {}},
      {"core:event:default", {"emit", "emit_to", "listen", "unlisten"}, {}},
      {"core:image:default", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
      {"core:menu:default",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
        "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
        "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
        "text"},
       {}},
      {"core:path:default",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
       {}},
      {"core:resources:default", {"close"}, {}},
      {"core:tray:default",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
       {}},
      {"core:webview:default", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}, {}},
      {"core:window:default", kWindowDefault, {}},
      // The operations the page performs on its own window beyond the
      // default set: title and theme, full screen, hiding or destroying it
      // when its closing is requested, and bringing it forward.
      {"core:window:allow-destroy", {"destroy"}, {}},
      {"core:window:allow-hide", {"hide"}, {}},
      {"core:window:allow-set-focus", {"set_focus"}, {}},
      {"core:window:allow-set-fullscreen", {"set_fullscreen"}, {}},
      {"core:window:allow-set-theme", {"set_theme"}, {}},
      {"core:window:allow-set-title", {"set_title"}, {}},
      {"core:window:allow-show", {"show"}, {}},
      {"core:window:allow-unminimize", {"unminimize"}, {}},
      {"dialog:default", {}, {"dialog:allow-message", "dialog:allow-save", "dialog:allow-open"}},
      {"dialog:allow-message", {"message"}, {}},
      {"dialog:allow-save", {"save"}, {}},
      {"dialog:allow-open", {"open"}, {}},
      {"fs:allow-copy-file", {"copy_file"}, {}},
      {"fs:allow-exists", {"exists"}, {}},
      {"fs:allow-mkdir", {"mkdir"}, {}},
      {"fs:allow-read-dir", {"read_dir"}, {}},
      {"fs:allow-read-file", {"read_file"}, {}},
      {"fs:allow-read-text-file", {"read_text_file"}, {}},
      {"fs:allow-remove", {"remove"}, {}},
      {"fs:allow-rename", {"rename"}, {}},
      {"fs:allow-stat", {"stat"}, {}},
      {"fs:allow-write-file", {"write_file", "open", "write"}, {}},
      {"fs:allow-write-text-file", {"write_text_file", "patch_text_file", "rewrite_text_files"}, {}},
      {"notification:default",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
        "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
        "register_listener", "remove_active", "remove_listener", "request_permission", "show"},
       {}},
      {"shell:default", {}, {"shell:allow-open"}},
      {"shell:allow-open", {"open"}, {}},
      {"updater:default", {"check", "download", "download_and_install", "install"}, {}},
  };
  return defs;
}

// Commands the catalogues define that no granted permission allows.
const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> kUngranted = {
    {"app",
     {"app_hide", "app_show", "default_window_icon", "exit", "fetch_data_store_identifiers", "remove_data_store",
      "set_app_theme", "set_dock_visibility"}},
    {"fs",
     {"create", "fstat", "ftruncate", "lstat", "read", "read_text_file_lines", "read_text_file_lines_next", "seek",
      "size", "start_accessing_security_scoped_resource", "stop_accessing_security_scoped_resource", "truncate",
      "unwatch", "watch"}},
    {"global-shortcut", {"is_registered", "register", "register_all", "unregister", "unregister_all"}},
    {"shell", {"execute", "kill", "spawn", "stdin_write"}},
    {"webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
      "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus", "set_webview_position",
      "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_show"}},
    {"window",
     {"center", "close", "create", "maximize", "minimize", "request_user_attention", "set_always_on_bottom",
      "set_always_on_top", "set_background_color", "set_badge_count", "set_badge_label", "set_closable",
      "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
      "set_decorations", "set_effects", "set_enabled", "set_focusable", "set_fullscreen_on_monitor", "set_icon",
      "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size", "set_minimizable",
      "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen",
      "set_size", "set_size_constraints", "set_skip_taskbar", "set_title_bar_style", "set_visible_on_all_workspaces",
      "start_dragging", "start_resize_dragging", "toggle_maximize", "unmaximize"}},
};
// clang-format on

// The plugin a permission's commands belong to: its catalogue key without
// the "core:" prefix of the built-in modules.
std::string plugin_of(std::string_view permission_id) {
  std::string_view rest = permission_id;
  if (rest.substr(0, 5) == "core:") rest.remove_prefix(5);
  // "core:window:allow-set-title" gives "window" and "fs:allow-stat" gives "fs". Without a further
  // colon, find returns npos and the whole rest is taken.
  return std::string(rest.substr(0, rest.find(':')));
}

// The one place that spells a full name, such as "plugin:fs|stat". The table's keys, the channel
// test and GrantCheck all use it, so they agree byte for byte; command_catalogue() takes the same
// form apart again and must change with it.
std::string full_name(std::string_view plugin, std::string_view command) {
  std::string out = "plugin:";
  out += plugin;
  out += '|';
  out += command;
  return out;
}

GrantTable build_grant_table() {
  // Maps each id to its definition by pointer, which holds because the definitions sit in a static
  // vector that does not change after it is built.
  std::map<std::string_view, const PermissionDef*> by_id;
  for (const auto& def : permission_definitions()) by_id.emplace(def.id, &def);
  GrantTable table;
  // Copied into the table for each command a permission allows. The patterns admit the label
  // "main" exactly and labels that begin with "w-", so "w-2" matches and "main2" does not.
  const CommandGrant editor_windows{CommandGrant::Context::Local, {"main", "w-*"}, {}, std::nullopt};
  // A std::function, because the lambda has to call itself by name. Nothing records the ids
  // already visited, so a set must never lead back to itself through its members, or the expansion
  // would not end.
  std::function<void(std::string_view)> expand = [&](std::string_view id) {
    auto it = by_id.find(id);
    // The data above is fixed at build time; a dangling reference is a bug.
    if (it == by_id.end()) throw std::logic_error("unknown permission " + std::string(id));
    // The plugin name comes from the id that lists the command, not from the set that led to it.
    // "core:default" therefore has its commands filed under "window", "path" and so on through its
    // members.
    for (std::string_view cmd : it->second->commands) table[full_name(plugin_of(id), cmd)].push_back(editor_windows);
    for (std::string_view member : it->second->members) expand(member);
  };
  for (std::string_view id : granted_permissions()) expand(id);
  return table;
}

}  // namespace

const std::vector<PermissionDef>& permission_definitions() {
  static const std::vector<PermissionDef> defs = build_definitions();
  return defs;
}

// Every id here and every member below it must have an entry in build_definitions(); otherwise the
// first use of grant_table() throws.
const std::vector<std::string_view>& granted_permissions() {
  static const std::vector<std::string_view> granted = {
      "core:default",
      "core:window:allow-destroy",
      "core:window:allow-hide",
      "core:window:allow-set-focus",
      "core:window:allow-set-fullscreen",
      "core:window:allow-set-theme",
      "core:window:allow-set-title",
      "core:window:allow-show",
      "core:window:allow-unminimize",
      "dialog:default",
      "fs:allow-copy-file",
      "fs:allow-exists",
      "fs:allow-mkdir",
      "fs:allow-read-dir",
      "fs:allow-read-file",
      "fs:allow-read-text-file",
      "fs:allow-remove",
      "fs:allow-rename",
      "fs:allow-stat",
      "fs:allow-write-file",
      "fs:allow-write-text-file",
      "notification:default",
      // The shell's default set holds only "allow-open"; granting both is
      // what the configuration asks, and leaves two equal grants.
      "shell:default",
      "shell:allow-open",
      "updater:default",
  };
  return granted;
}

const GrantTable& grant_table() {
  static const GrantTable table = build_grant_table();
  return table;
}

// Joins the names in the grant table with kUngranted, grouped by plugin. Each list comes out
// sorted and without repeats, since the names pass through a set first.
const std::map<std::string, std::vector<std::string>>& command_catalogue() {
  static const std::map<std::string, std::vector<std::string>> catalogue = [] {
    std::map<std::string, std::set<std::string>> sets;
    for (const auto& [name, grants] : grant_table()) {
      size_t bar = name.find('|');
      // The 7 is the length of "plugin:". For "plugin:fs|stat" the bar is at 9, so the plugin is
      // the 2 characters from 7, "fs", and the command starts at 10, "stat".
      sets[name.substr(7, bar - 7)].insert(name.substr(bar + 1));
    }
    for (const auto& [plugin, commands] : kUngranted)
      for (std::string_view cmd : commands) sets[std::string(plugin)].insert(std::string(cmd));
    std::map<std::string, std::vector<std::string>> out;
    for (auto& [plugin, commands] : sets) out[plugin].assign(commands.begin(), commands.end());
    return out;
  }();
  return catalogue;
}

// Walks both texts once and returns to the last star on a mismatch. An empty pattern matches only
// an empty label, and a star in the label is an ordinary character.
bool match_pattern(std::string_view pattern, std::string_view label) {
  // Iterative glob with one backtrack point: the last "*" seen.
  size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
  while (l < label.size()) {
    // Tested before the literal comparison, so a star in the pattern stays a wildcard even when
    // the label has a star at that place.
    if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for an empty run. Forgetting an earlier star loses no match, because
      // the later one can take up any extra text.
      star = p++;
      resume = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // Lets the star swallow one more character and retries what follows it. With "a*bc" and
      // "abbc", the first "b" matches, "c" fails against the second "b", and the retry from index
      // 2 matches "bc".
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern text left over means the label was too short: "w-*" refuses "w" but accepts "w-".
  return p == pattern.size();
}

Status<> check_call(std::string_view command, std::string_view window_label, std::string_view origin) {
  constexpr std::string_view kPrefix = "plugin:";
  // Returns before the origin is compared, so for these names neither label nor origin has any
  // effect.
  if (command.substr(0, kPrefix.size()) != kPrefix) return ok();
  const bool own_content = origin == kOwnOrigin;
  // Channel data belongs to the page that opened the channel; a page of
  // another origin gets no plugin command at all, this one included.
  if (command == full_name(kChannelFetchPlugin, kChannelFetchCommand)) {
    // Decided before the lookup because no permission lists this command, so the table would
    // refuse it. The window label is not consulted here.
    if (own_content) return ok();
    return err(command_not_allowed(command));
  }
  // The map's default ordering compares std::string keys only, hence the copy. Commands in
  // kUngranted, such as "plugin:fs|watch", are absent here and get the same refusal as an unknown
  // name.
  auto it = grant_table().find(std::string(command));
  if (it == grant_table().end()) return err(command_not_allowed(command));
  for (const CommandGrant& grant : it->second) {
    // Every grant is local: it matches only the program's own content.
    if (!own_content) continue;
    for (const auto& pattern : grant.window_patterns)
      if (match_pattern(pattern, window_label)) return ok();
  }
  return err(command_not_allowed(command));
}

// Rebuilds the full name, so the prefix is always present and the early pass for unprefixed names
// cannot apply on this route. The refusal text is dropped. Mind the order of arguments: check_call
// takes the command first, then label and origin, and all are strings, so the compiler would not
// notice a swap.
bool GrantCheck::allowed(const std::string& window_label, const std::string& origin, const std::string& plugin,
                         const std::string& command) const {
  return check_call(full_name(plugin, command), window_label, origin).ok();
}

// GrantCheck has no fields of its own; every instance answers from the same static table.
std::shared_ptr<const host::PermissionCheck> make_permission_check() { return std::make_shared<GrantCheck>(); }

}  // namespace permissions
