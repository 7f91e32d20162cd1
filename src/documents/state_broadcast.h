#pragma once
// The cross-window "state-changed" signal. Preferences, themes, custom
// themes and the update record live in each window's page storage; a window
// that changed one of them asks the native side to tell every window, and
// each window reads that piece again. The workspace, which the native side
// owns, is announced by the native side alone.
#include <string_view>

#include "bridge/dispatcher.h"
#include "host/host.h"

// The kinds a page may announce; "workspace-config" is not among them.
inline constexpr std::string_view kStateKindPreferences = "preferences";
inline constexpr std::string_view kStateKindTheme = "theme";
inline constexpr std::string_view kStateKindCustomTheme = "custom-theme";
inline constexpr std::string_view kStateKindUpdate = "update";
// Announced by the native side after a command changed the active workspace.
inline constexpr std::string_view kStateKindWorkspaceConfig = "workspace-config";

// True for exactly the four kinds a page may announce (case-sensitive).
bool is_page_state_kind(std::string_view kind);

// Inline command `notify_state_changed` {kind: text}: sends "state-changed"
// {kind} to every window, the caller's included, and answers null; a kind
// the page may not announce is refused with "[unsupportedKind]...".
bridge::Answer cmd_notify_state_changed(host::App& app, const host::Invocation& inv);

// Tells every window that the active workspace changed. Call on the main
// thread, after the change has been made.
void announce_workspace_config_changed(host::App& app);
