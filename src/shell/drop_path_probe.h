#pragma once
// The drop-path probe: files dragged from the file manager reach the page as
// File objects without their paths. The page posts "__RAVLOMD_DROP_PATH_REQ__:"
// and a decimal request id on the web view's drop-path channel; the probe
// answers the posting window with "ravlomd://drop-path-probe" {id, paths},
// one path per file of the drop the toolkit reported, "" for a file whose
// path cannot be read.
//
// The toolkit tells the probe about the URI list of every drag over the web
// view and about the drop; a request takes the URI list of the latest drop,
// once, while it is fresh.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

// The page's request: this prefix and the id in decimal.
inline constexpr std::string_view kDropPathRequestPrefix = "__RAVLOMD_DROP_PATH_REQ__:";

// The request id of a page message: the prefix, then one optional "+" and
// at least one decimal digit, nothing else, in the range of an unsigned
// 64-bit number. None for anything else.
std::optional<uint64_t> parse_drop_path_request(std::string_view message);

// The local path of one entry of a drop's URI list: a "file:" URI without a
// host (or "localhost") whose decoded path is absolute, free of control
// characters and UTF-8. "" for every other entry.
std::string dropped_uri_path(std::string_view uri);

// What the toolkit reported about drags over one web view, and which drop a
// request gets. A drop is handed to the first request after it, and only
// within `kDropFreshness` of it: a request long after a drop, or a second
// request for the same drop, is not answered with someone else's files.
class DropRecord {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kDropFreshness{10};

  // The URI list of the drag `drag` (a new drag replaces the one before).
  void on_drag_uris(uint64_t drag, std::vector<std::string> uris);
  // The drag `drag` was dropped at `now`.
  void on_drop(uint64_t drag, Clock::time_point now);
  // The URI list of the latest drop, when it is fresh and not yet taken.
  std::optional<std::vector<std::string>> take(Clock::time_point now);

 private:
  std::optional<uint64_t> drag_;
  std::vector<std::string> drag_uris_;
  std::optional<std::vector<std::string>> dropped_;
  Clock::time_point dropped_at_{};
};

// The probe of one window's web view: it answers that window.
class DropPathProbe : public host::DropObserver {
 public:
  using Now = std::function<DropRecord::Clock::time_point()>;
  DropPathProbe(host::App& app, std::string window_label, Now now = DropRecord::Clock::now);

  void on_drag_uris(uint64_t drag, std::vector<std::string> uris) override;
  void on_drop(uint64_t drag) override;
  void on_page_message(const std::string& message) override;

 private:
  host::App& app_;
  std::string label_;
  Now now_;
  DropRecord record_;
};

// The plugin hook for a new web view: installs a probe in it. A web view
// that reports no drops is logged and left without one.
void attach_drop_path_probe(host::App& app, host::Window& window);
