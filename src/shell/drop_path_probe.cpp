#include "shell/drop_path_probe.h"

#include <glib.h>

#include <limits>

#include "base/log.h"
#include "base/utf8.h"
#include "bridge/events.h"

namespace {

constexpr std::string_view kTag = "drop-path-probe";

bool has_control_character(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace

std::optional<uint64_t> parse_drop_path_request(std::string_view message) {
  if (message.size() <= kDropPathRequestPrefix.size() || !message.starts_with(kDropPathRequestPrefix)) return {};
  std::string_view digits = message.substr(kDropPathRequestPrefix.size());
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return {};
  uint64_t value = 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (char c : digits) {
    if (c < '0' || c > '9') return {};
    const auto digit = static_cast<uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return {};
    value = value * 10 + digit;
  }
  return value;
}

std::string dropped_uri_path(std::string_view uri) {
  // Percent escapes decoding to a control character (a NUL above all) make
  // the entry unreadable rather than a different path.
  if (has_control_character(uri)) return {};
  const std::string text(uri);
  gchar* host = nullptr;
  GError* error = nullptr;
  gchar* decoded = g_filename_from_uri(text.c_str(), &host, &error);
  std::string path;
  const bool local_host = host == nullptr || std::string_view(host).empty() || std::string_view(host) == "localhost";
  if (decoded && local_host) path = decoded;
  g_free(decoded);
  g_free(host);
  if (error) g_error_free(error);
  if (path.empty() || path.front() != '/' || has_control_character(path) || !base::is_valid_utf8(path)) return {};
  return path;
}

void DropRecord::on_drag_uris(uint64_t drag, std::vector<std::string> uris) {
  drag_ = drag;
  drag_uris_ = std::move(uris);
}

void DropRecord::on_drop(uint64_t drag, Clock::time_point now) {
  // A drop of a drag that brought no URI list (text, a page's own drag)
  // carries no files: it leaves nothing for a request either.
  if (drag_ == drag) {
    dropped_ = std::move(drag_uris_);
  } else {
    dropped_.reset();
  }
  drag_.reset();
  drag_uris_.clear();
  dropped_at_ = now;
}

std::optional<std::vector<std::string>> DropRecord::take(Clock::time_point now) {
  if (!dropped_) return {};
  std::optional<std::vector<std::string>> out;
  out.swap(dropped_);
  if (now - dropped_at_ > kDropFreshness || now < dropped_at_) return {};
  return out;
}

DropPathProbe::DropPathProbe(host::App& app, std::string window_label, Now now)
    : app_(app), label_(std::move(window_label)), now_(std::move(now)) {}

void DropPathProbe::on_drag_uris(uint64_t drag, std::vector<std::string> uris) {
  record_.on_drag_uris(drag, std::move(uris));
}

void DropPathProbe::on_drop(uint64_t drag) { record_.on_drop(drag, now_()); }

void DropPathProbe::on_page_message(const std::string& message) {
  auto id = parse_drop_path_request(message);
  if (!id) return;
  // Without a drop to match, the request stays unanswered and the page's
  // own time-out ends it, as when the files cannot be read at all.
  auto uris = record_.take(now_());
  if (!uris) return;
  std::vector<std::string> paths;
  for (const auto& uri : *uris) paths.push_back(dropped_uri_path(uri));
  base::log_line(kTag, "request " + std::to_string(*id) + " -> " + std::to_string(paths.size()) + " path(s)");
  bridge::events::emit_drop_path_probe(app_, label_, *id, paths);
}

void attach_drop_path_probe(host::App& app, host::Window& window) {
  auto installed = window.observe_drops(std::make_shared<DropPathProbe>(app, window.label()));
  if (!installed) base::log_line(kTag, "web view unavailable: " + installed.error());
}
