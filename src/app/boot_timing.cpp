/*
 * Measures how long the start took and answers the page's commands about it. The commands read
 * BootClock and DiagMode from the application's managed state and treat a missing one as zero
 * times or diagnostics off. Spans are counted on the steady clock from the process start; the wall
 * clock serves only to name report files. Timings are answered in either mode, with the start's
 * steps added in diagnostic mode, while writing a report or page marks is refused outside it.
 */
#include "app/boot_timing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/atomic_write.h"
#include "base/utf8.h"
#include "bridge/decode.h"

namespace fs = std::filesystem;

// The compare-exchange succeeds only while the cell still holds kUnset, so the first caller wins
// even when two race; a later call returns false and leaves the stored instant alone.
bool BootClock::mark_setup(std::chrono::steady_clock::time_point at) {
  int64_t expected = kUnset;
  int64_t value = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  return setup_ns_.compare_exchange_strong(expected, value);
}

std::optional<std::chrono::steady_clock::time_point> BootClock::setup_instant() const {
  // Loaded once, so the test and the conversion below work on the same value.
  int64_t ns = setup_ns_.load();
  if (ns == kUnset) return std::nullopt;
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(ns)));
}

// getenv gives null for an unset variable, which counts as off, as do "true" and "01".
bool DiagMode::parse(const char* value) { return value != nullptr && std::strcmp(value, "1") == 0; }

DiagMode DiagMode::from_environment() { return DiagMode{parse(std::getenv("RAVLO_DEV_PERF"))}; }

uint64_t whole_millis(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  // Tested before the cast, because a negative count would turn into a huge unsigned number. The
  // cast drops fractions: 1.9 ms counts as 1.
  if (to <= from) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

Json boot_timing_json(const BootClock& clock, std::chrono::steady_clock::time_point now) {
  Json out = Json::object();
  out["processElapsedMs"] = whole_millis(clock.process_start(), now);
  if (auto setup = clock.setup_instant())
    out["setupElapsedMs"] = whole_millis(clock.process_start(), *setup);
  else
    out["setupElapsedMs"] = nullptr;
  return out;
}

Json start_steps_json(const BootClock& clock, const host::StartTrace& trace) {
  Json out = Json::array();
  for (const auto& [name, at] : trace.marks()) {
    // Kept as a fraction, since steps can lie less than a millisecond apart. Scaling by ten around
    // the rounding keeps one decimal: 12.34 becomes 123.4, then 123, then 12.3.
    const double ms = std::chrono::duration<double, std::milli>(at - clock.process_start()).count();
    out.push_back(Json::array({name, std::round(ms * 10) / 10}));
  }
  return out;
}

namespace {

constexpr const char* kDiagOff = "诊断模式未启用（请以 RAVLO_DEV_PERF=1 启动）";

bool plain_mark_name(const std::string& name) {
  if (name.empty() || name.size() > 100) return false;
  return std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0 || c == '.' || c == '_' || c == '-'; });
}

// Temporary file beside the target, fsynced, renamed over it: a report is
// never seen half-written.
Status<> write_replacing(const fs::path& target, const std::string& contents) {
  return base::write_file_atomic(target.string(),
                                 [&](int fd) { return base::write_all(fd, contents.data(), contents.size()); });
}

}  // namespace

// Checks the mode and the directory before touching the disk, then creates the logs folder if
// needed. The name has a resolution of one second, so a second report within the same second
// replaces the first.
Result<std::string> write_perf_report(const DiagMode& mode, const std::string& app_data_dir,
                                      const std::string& contents) {
  if (!mode.enabled) return err(kDiagOff);
  if (app_data_dir.empty()) return err("无法解析应用数据目录：未知的应用数据目录");
  fs::path logs = fs::path(app_data_dir) / "logs";
  std::error_code ec;
  fs::create_directories(logs, ec);
  if (ec) return err("无法创建日志目录 " + logs.string() + "：" + ec.message());
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  long long secs = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // A wall clock set before 1970 gives a negative count; 0 keeps a minus sign out of the file
  // name.
  if (secs < 0) secs = 0;
  fs::path file = logs / ("perf-" + std::to_string(secs) + ".txt");
  if (auto written = write_replacing(file, contents); !written)
    return err("写入 " + file.string() + " 失败：" + written.error());
  // A Linux path may hold bytes that are not UTF-8, which a JSON string cannot carry when written
  // out, so the answer can differ from the real path in such bytes.
  return base::lossy_utf8(file.string());
}

bridge::Answer cmd_get_boot_timing(host::App& app, const host::Invocation&) {
  // Taken first, so the lookups below do not add to the reported time.
  auto now = std::chrono::steady_clock::now();
  auto* clock = app.state<BootClock>();
  if (!clock) return Json{{"processElapsedMs", 0}, {"setupElapsedMs", nullptr}};
  Json out = boot_timing_json(*clock, now);
  // The start's own steps, for the diagnostics and the start-up benchmark.
  if (auto* mode = app.state<DiagMode>(); mode && mode->enabled)
    out["steps"] = start_steps_json(*clock, host::start_trace());
  return out;
}

bridge::Answer cmd_is_perf_diagnostic_enabled(host::App& app, const host::Invocation&) {
  auto* mode = app.state<DiagMode>();
  return Json(mode != nullptr && mode->enabled);
}

bridge::Answer cmd_write_perf_report(host::App& app, const host::Invocation& inv) {
  auto contents = bridge::text_arg(inv, "contents");
  if (!contents) return err(contents.error());
  auto* mode = app.state<DiagMode>();
  // Without a registered DiagMode the default one is used, which is disabled, so the report is
  // refused.
  auto written = write_perf_report(mode ? *mode : DiagMode{}, app.app_data_dir(), *contents);
  if (!written) return err(written.error());
  return Json(*written);
}

// Lines are collected and returned only once the whole list has passed, so a bad entry at the end
// leaves nothing half printed. The pair ["first.paint", 12.34] becomes "PAGE first.paint 12.3".
Result<std::string> page_mark_lines(const Json& marks) {
  if (!marks.is_array()) return err("marks: expected a list of [name, milliseconds] pairs");
  std::string out;
  for (const Json& m : marks) {
    if (!m.is_array() || m.size() != 2 || !m[0].is_string() || !m[1].is_number())
      return err("marks: expected a list of [name, milliseconds] pairs");
    const auto name = m[0].get<std::string>();
    const double ms = m[1].get<double>();
    if (!plain_mark_name(name)) return err("marks: a name of letters, digits, '.', '_' or '-' is expected");
    if (!std::isfinite(ms)) return err("marks: a finite time is expected");
    // snprintf cuts a very large number to 63 characters instead of running past the buffer.
    char value[64];
    std::snprintf(value, sizeof value, "%.1f", ms);
    out += "PAGE " + name + " " + value + "\n";
  }
  return out;
}

bridge::Answer cmd_note_page_marks(host::App& app, const host::Invocation& inv) {
  auto* mode = app.state<DiagMode>();
  if (mode == nullptr || !mode->enabled) return err(kDiagOff);
  auto marks = bridge::arg_value(inv, "marks", false);
  if (!marks) return err(marks.error());
  auto lines = page_mark_lines(**marks);
  if (!lines) return err(lines.error());
  // One write for the whole list: the start's steps, written from other
  // threads, fall between lists, never inside a line.
  std::fwrite(lines->data(), 1, lines->size(), stderr);
  std::fflush(stderr);
  return Json(nullptr);
}
