#include "documents/pdf_export.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "access/path_guard.h"
#include "base/descriptors.h"
#include "base/log.h"
#include "base/os_error.h"
#include "base/path_flavour.h"
#include "base/utf8.h"
#include "bridge/decode.h"
#include "bridge/dispatcher.h"
#include "documents/pdf_fonts.h"
#include "documents/save_choices.h"
#include "host/runtime.h"

namespace {

constexpr path_flavour::Flavour kFlavour = path_flavour::runtime_flavour();
constexpr const char* kPaperTitle = "ravloMD 正在导出 PDF";
// A4 at 96 pixels per inch.
constexpr double kPaperWidthPx = 794;
constexpr double kPaperHeightPx = 1123;

class SteadyPaperClock : public PaperClock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, time_point deadline) const override {
    cv.wait_until(lock, deadline);
  }
};

// One value handed from the main thread to the waiting export. The sending
// end may be copied; when the last copy is gone without a send, the channel
// counts as closed, which is how the export learns that a window went away
// or an engine ended without answering.
template <class T>
class Handoff {
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<T> value;
    bool closed = false;
  };
  // Owned by the senders; closes the channel when the last one goes.
  struct Link {
    std::shared_ptr<State> state;
    ~Link() {
      if (!state) return;
      std::lock_guard lock(state->mu);
      state->closed = true;
      state->cv.notify_all();
    }
  };

 public:
  class Sender {
   public:
    // Only the first value counts; later ones, and sends nobody waits for
    // any more, are ignored.
    void send(T value) const {
      std::lock_guard lock(link_->state->mu);
      if (link_->state->value) return;
      link_->state->value.emplace(std::move(value));
      link_->state->cv.notify_all();
    }

   private:
    friend class Handoff;
    explicit Sender(std::shared_ptr<Link> link) : link_(std::move(link)) {}
    std::shared_ptr<Link> link_;
  };

  enum class Outcome { Received, Closed, TimedOut };

  Handoff() : state_(std::make_shared<State>()) {}

  // The one sending end (copy it to share it).
  Sender sender() {
    auto link = std::make_shared<Link>();
    link->state = state_;
    return Sender(std::move(link));
  }

  // Waits for the value until `deadline` on `clock`; a value that came
  // before the channel closed is still received.
  Outcome wait(const PaperClock& clock, PaperClock::time_point deadline, T* out = nullptr) {
    std::unique_lock lock(state_->mu);
    for (;;) {
      if (state_->value) {
        if (out) *out = *state_->value;
        return Outcome::Received;
      }
      if (state_->closed) return Outcome::Closed;
      if (clock.now() >= deadline) return Outcome::TimedOut;
      clock.wait_until(lock, state_->cv, deadline);
    }
  }

 private:
  std::shared_ptr<State> state_;
};

struct Loaded {};

// What the print wait ends with.
struct PrintOutcome {
  bool ok = false;
  std::string message;
  // The destination may have been written.
  bool touched = false;
};

PrintOutcome print_failure(std::string message, bool touched) {
  return PrintOutcome{false, std::move(message), touched};
}

std::string with_path(const char* lead, std::string_view path) {
  std::string out(lead);
  out += path;
  return out;
}

// The extension of the final component (the text after its last "."); a
// name that is only a leading dot has none.
bool has_pdf_extension(std::string_view dest) {
  const path_flavour::ParsedPath parsed = path_flavour::parse(kFlavour, dest);
  if (parsed.components.empty()) return false;
  const auto& last = parsed.components.back();
  if (last.kind != path_flavour::ComponentKind::Normal) return false;
  const size_t dot = last.text.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view ext = last.text.substr(dot + 1);
  if (ext.size() != 3) return false;
  const char want[] = "pdf";
  for (size_t i = 0; i < 3; ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != want[i]) return false;
  }
  return true;
}

// The checks of the destination, in order; none when it may be written.
std::optional<std::string> destination_refusal(const std::string& dest) {
  if (!path_flavour::is_absolute(kFlavour, dest)) return with_path("导出目标必须是绝对路径：", dest);
  if (!path_flavour::has_parent(kFlavour, dest)) return with_path("导出目标不能是文件系统根目录：", dest);
  if (!has_pdf_extension(dest)) return with_path("导出目标必须以 .pdf 结尾：", dest);
  path_guard::PathForm form = path_guard::check_path_form(dest, kFlavour);
  switch (form.outcome) {
    case path_guard::PathForm::Outcome::Refused: return form.text;
    case path_guard::PathForm::Outcome::SensitiveLocation:
      return with_path("拒绝导出到系统敏感位置：", dest) + "（命中 " + form.text + "）";
    case path_guard::PathForm::Outcome::Accepted: break;
  }
  return std::nullopt;
}

// The destination, resolved once: its folder open as a descriptor (links on
// the way followed this one time), so everything after reaches that very
// folder, whatever is swapped in under its path meanwhile.
struct Destination {
  base::UniqueFd folder;  // O_PATH
  std::string name;
  // The user chose exactly this path in a save dialog.
  bool chosen = false;
};

// Whatever stands at the final name may be replaced by a regular file only:
// a link only when the user chose that name in the dialog (the link is then
// replaced, never followed).
std::optional<std::string> final_name_refusal(const Destination& d, const std::string& dest) {
  struct stat st {};
  if (::fstatat(d.folder.get(), d.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return with_path("导出目标读不到：", dest) + "（" + base::os_error_text(errno) + "）";
  }
  if (S_ISREG(st.st_mode)) return std::nullopt;
  if (S_ISLNK(st.st_mode)) {
    if (d.chosen) return std::nullopt;
    return with_path("导出目标是一个符号链接，不会顺着它写，也不会替换它：", dest);
  }
  if (S_ISDIR(st.st_mode)) return with_path("导出目标是一个文件夹：", dest);
  return with_path("导出目标不是普通文件：", dest);
}

Result<Destination> open_destination(const std::string& dest, const SaveChoices* choices) {
  const path_flavour::ParsedPath parsed = path_flavour::parse(kFlavour, dest);
  auto parent = path_flavour::parent(kFlavour, dest);
  if (!parent || parsed.components.empty()) return err(with_path("导出目标不能是文件系统根目录：", dest));
  Destination d;
  d.name = std::string(parsed.components.back().text);
  d.chosen = choices != nullptr && choices->chosen(dest);
  int fd = ::open(parent->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return err(with_path("导出目标所在的文件夹打不开：", dest) + "（" + base::os_error_text(errno) + "）");
  d.folder = base::UniqueFd(fd);
  // The folder is judged by where it really is, a folder reached through a
  // link included.
  char buf[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(self.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return err(with_path("导出目标所在的文件夹打不开：", dest) + "（" + base::os_error_text(errno) + "）");
  std::string real(buf, static_cast<size_t>(n));
  if (real != "/") real += "/";
  real += d.name;
  if (auto hit = path_guard::sensitive_location_of(real))
    return err(with_path("拒绝导出到系统敏感位置：", dest) + "（命中 " + hit->row + "）");
  if (auto refusal = final_name_refusal(d, dest)) return err(std::move(*refusal));
  return d;
}

// The file the engine prints into: created new (O_EXCL) in the destination's
// folder under a name of its own, and named to the engine by its descriptor,
// so the print lands in this very file whatever appears under any name.
struct PrintTarget {
  // Held by the engine's answer as well: the path below names this
  // descriptor's number, which must not go to another file while an engine
  // that gave up late may still open it.
  std::shared_ptr<base::UniqueFd> file;
  std::string name;
  // The path the engine opens: the descriptor's entry under /proc.
  std::string path;
};

std::string random_suffix() {
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    static std::atomic<unsigned> counter{0};
    unsigned v = counter.fetch_add(1) * 2654435761u ^ static_cast<unsigned>(::getpid());
    for (auto& b : bytes) b = static_cast<unsigned char>(v >>= 3);
  }
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  for (unsigned char b : bytes) out += digits[b % 36];
  return out;
}

Result<PrintTarget> create_print_target(const Destination& d, uint64_t job) {
  // A file that is replaced keeps its permission bits.
  struct stat st {};
  mode_t mode = 0666;
  if (::fstatat(d.folder.get(), d.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    mode = st.st_mode & 07777;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = ".ravlo-pdf-" + std::to_string(job) + "-" + random_suffix() + ".tmp";
    int fd = ::openat(d.folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (mode != 0666) (void)::fchmod(fd, mode);
      std::string path = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
      return PrintTarget{std::make_shared<base::UniqueFd>(fd), std::move(name), std::move(path)};
    }
    if (errno != EEXIST) return err(std::string("导出目标所在的文件夹里建不了临时文件：") + base::os_error_text(errno));
  }
  return err(std::string("导出目标所在的文件夹里建不了临时文件：") + base::os_error_text(EEXIST));
}

// Whether the entry `name` of the folder is still the open file.
bool still_ours(const Destination& d, const PrintTarget& t) {
  struct stat at {
  }, open{};
  return ::fstatat(d.folder.get(), t.name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(t.file->get(), &open) == 0 && at.st_dev == open.st_dev && at.st_ino == open.st_ino;
}

void remove_print_target(const Destination& d, const PrintTarget& t) {
  if (still_ours(d, t)) (void)::unlinkat(d.folder.get(), t.name.c_str(), 0);
}

// The printed file takes the destination's name in the folder resolved at
// the start; a link there is replaced, not followed.
std::optional<std::string> put_in_place(const Destination& d, const PrintTarget& t, const std::string& dest) {
  if (::fsync(t.file->get()) != 0) return "写出的 PDF 存不进磁盘：" + base::os_error_text(errno);
  if (auto refusal = final_name_refusal(d, dest)) return refusal;
  if (!still_ours(d, t)) return std::string("写出的 PDF 在放到位之前被换掉了，已中止");
  if (::renameat(d.folder.get(), t.name.c_str(), d.folder.get(), d.name.c_str()) != 0)
    return "写出的 PDF 放不到位：" + base::os_error_text(errno);
  int dir = ::openat(d.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

// Runs fn on the main thread and waits for its answer.
template <class T>
T on_main(host::App& app, std::function<T()> fn) {
  host::Oneshot<T> slot;
  app.run_on_main([slot, fn = std::move(fn)] { slot.send(fn()); });
  return slot.recv();
}

// Clears the busy flag when the export ends, whatever way it ends.
struct BusyRelease {
  std::atomic<bool>& busy;
  ~BusyRelease() { busy.store(false); }
};

// The print, from the request on the main thread to its outcome.
PrintOutcome print_paper(host::App& app, PaperHub& hub, const std::string& label, const std::string& dest,
                         std::shared_ptr<const void> hold) {
  Handoff<PrintOutcome> outcome;
  // The wait starts now: the engine's whole time counts.
  const auto deadline = hub.clock->now() + kPaperPrintLimit;
  app.run_on_main([&app, label, dest, hold, sender = outcome.sender()] {
    host::Window* window = app.window(label);
    if (window == nullptr) {
      sender.send(print_failure("拿不到排版引擎：排版窗口已经不在了", false));
      return;
    }
    host::PdfPrintRequest request;
    request.dest_path = dest;
    auto started = window->print_to_pdf(request, [sender, hold](host::PrintReport report) {
      if (report.printed) {
        sender.send(PrintOutcome{true, {}, false});
      } else if (!report.error.empty()) {
        sender.send(print_failure("排版失败：" + report.error, true));
      } else {
        sender.send(print_failure("排版引擎说这一篇排不出来（没有给原因，通常是文档过大或磁盘已写满）", true));
      }
    });
    // Refused before anything started: nothing was written.
    if (!started) sender.send(print_failure("排版请求发不出去：" + started.error(), false));
  });
  PrintOutcome got;
  switch (outcome.wait(*hub.clock, deadline, &got)) {
    case Handoff<PrintOutcome>::Outcome::Received: return got;
    case Handoff<PrintOutcome>::Outcome::Closed:
      return print_failure("排版引擎的回音通道断了（回调没送达），已中止。", true);
    case Handoff<PrintOutcome>::Outcome::TimedOut: break;
  }
  return print_failure({}, true);
}

std::string print_timeout_message(bool load_timed_out) {
  const std::string print_limit = std::to_string(kPaperPrintLimit.count());
  if (load_timed_out)
    return "排版超过 " + print_limit + " 秒没有回音，已中止。这篇的纸面在 " + std::to_string(kPaperLoadLimit.count()) +
           " 秒内也没加载完，大概率是文档里有不响应的网络图片；把那几张图换成本地图片再导一次。";
  return "排版超过 " + print_limit + " 秒没有回音，已中止。文档很长或图片很大时可以再试一次。";
}

// The engine embeds each font it prints with as the whole font file; the
// printed file is cut down to the glyphs it shows. A file that cannot be
// cut stays as printed: it is complete, only larger.
// Reads or writes the whole of `data` at offset 0 of `fd`; false on an error.
bool pread_all(int fd, std::string& data) {
  for (size_t got = 0; got < data.size();) {
    ssize_t n = ::pread(fd, data.data() + got, data.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool pwrite_all(int fd, std::string_view data) {
  for (size_t put = 0; put < data.size();) {
    ssize_t n = ::pwrite(fd, data.data() + put, data.size() - put, static_cast<off_t>(put));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    put += static_cast<size_t>(n);
  }
  return ::ftruncate(fd, static_cast<off_t>(data.size())) == 0;
}

// Subsets the fonts of the printed file in place, through its descriptor,
// so the file put in place is still the one the engine wrote. A file the
// pass leaves alone stays as printed; false only when rewriting it failed
// and the printed bytes could not be put back either.
bool compact_fonts(const PrintTarget& t) {
  const int fd = t.file->get();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return true;
  std::string printed(static_cast<size_t>(st.st_size), '\0');
  if (!pread_all(fd, printed)) return true;
  pdf_fonts::Compaction stats;
  auto smaller = pdf_fonts::subset_fonts(printed, &stats);
  if (!smaller) return true;
  if (pwrite_all(fd, *smaller)) return true;
  base::log_line("pdf-export", "字体精简后的文件写不进去，改回排版引擎写的原样：" + base::os_error_text(errno));
  return pwrite_all(fd, printed);
}

}  // namespace

std::shared_ptr<const PaperClock> steady_paper_clock() {
  static const auto clock = std::make_shared<const SteadyPaperClock>();
  return clock;
}

std::string paper_window_label(uint64_t job) { return "pdf-export-" + std::to_string(job); }

std::string paper_address(uint64_t job) { return "ravlomd-paper://localhost/doc/" + std::to_string(job); }

host::SchemeResponse paper_text_response(std::string_view text) {
  host::SchemeResponse res;
  res.status = 404;
  res.mime = "text/plain; charset=utf-8";
  res.headers = {{"cache-control", "no-store"}};
  res.body.assign(text.begin(), text.end());
  return res;
}

namespace {

// Digits with an optional leading "+", within 64 bits.
std::optional<uint64_t> parse_job_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

}  // namespace

host::SchemeResponse serve_paper_request(PaperHub* hub, const host::SchemeRequest& request) {
  std::string_view path = request.path.empty() ? std::string_view("/") : std::string_view(request.path);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const size_t slash = path.find('/');
  if (slash == std::string_view::npos) return paper_text_response("not found");
  auto job = parse_job_number(path.substr(slash + 1));
  if (!job) return paper_text_response("not found");
  if (path.substr(0, slash) != "doc" || hub == nullptr) return paper_text_response("stale paper");
  std::string html;
  {
    std::lock_guard lock(hub->mu);
    auto it = hub->staged.find(*job);
    if (it == hub->staged.end()) return paper_text_response("stale paper");
    html = it->second;
  }
  host::SchemeResponse res;
  res.status = 200;
  res.mime = "text/html; charset=utf-8";
  res.headers = {{"cache-control", "no-store"}};
  res.body.assign(html.begin(), html.end());
  return res;
}

void drop_paper(PaperHub& hub, uint64_t job) {
  std::lock_guard lock(hub.mu);
  hub.staged.erase(job);
}

Result<ExportPdfResult> export_pdf(host::App& app, PaperHub& hub, const std::string& html, const std::string& dest) {
  if (base::trim_unicode_space(html).empty()) return err("纸面文档是空的，没有可排版的东西");
  if (auto refusal = destination_refusal(dest)) return err(std::move(*refusal));
  auto place = open_destination(dest, app.state<SaveChoices>());
  if (!place) return err(place.error());

  if (hub.busy.exchange(true)) return err("已经有一篇文档在排版了，请等它结束");
  BusyRelease release{hub.busy};

  const uint64_t job = hub.jobs.fetch_add(1) + 1;
  const std::string label = paper_window_label(job);
  {
    std::lock_guard lock(hub.mu);
    hub.staged[job] = html;
  }

  Handoff<Loaded> loaded;
  host::WindowOptions options;
  options.label = label;
  options.url = paper_address(job);
  options.title = kPaperTitle;
  options.width = kPaperWidthPx;
  options.height = kPaperHeightPx;
  options.visible = false;
  options.decorations = false;
  options.focus = false;
  options.skip_taskbar = true;
  options.drag_drop_enabled = false;
  options.bridge = false;
  options.javascript = false;
  options.navigation = false;
  options.on_page_load = [sender = loaded.sender()](const host::WindowEvent& event) {
    if (event.kind == host::WindowEvent::Kind::PageLoadFinished) sender.send(Loaded{});
  };
  // The paper's time to load counts from here, window creation included.
  const auto load_deadline = hub.clock->now() + kPaperLoadLimit;
  auto built = on_main<Status<>>(app, [&app, options = std::move(options)]() -> Status<> {
    auto window = app.build_window(options);
    if (!window) return err(window.error());
    return ok();
  });
  if (!built) {
    drop_paper(hub, job);
    return err("排版用的窗口开不出来：" + built.error());
  }

  bool load_timed_out = false;
  PrintOutcome outcome;
  std::optional<PrintTarget> target;
  switch (loaded.wait(*hub.clock, load_deadline)) {
    case Handoff<Loaded>::Outcome::Closed:
      outcome = print_failure("排版用的窗口在加载完成前就收了，已中止，没有写出文件。", false);
      break;
    case Handoff<Loaded>::Outcome::TimedOut: load_timed_out = true; [[fallthrough]];
    case Handoff<Loaded>::Outcome::Received: {
      auto made = create_print_target(*place, job);
      if (!made) {
        outcome = print_failure(made.error(), false);
        break;
      }
      target.emplace(std::move(made.value()));
      outcome = print_paper(app, hub, label, target->path, target->file);
      if (!outcome.ok && outcome.message.empty()) outcome.message = print_timeout_message(load_timed_out);
      break;
    }
  }
  if (outcome.ok) {
    struct stat st {};
    if (::fstat(target->file->get(), &st) != 0) {
      outcome = print_failure("说排好了，但读不到那个文件：" + base::os_error_text(errno), true);
    } else if (st.st_size == 0) {
      outcome = print_failure("排版引擎交回了一个 0 字节的文件", true);
    } else if (!compact_fonts(*target)) {
      outcome = print_failure("精简 PDF 字体时写坏了文件，已中止，目标位置没有动", true);
    } else if (auto refused = put_in_place(*place, *target, dest)) {
      outcome = print_failure(std::move(*refused), true);
    }
  }

  app.run_on_main([&app, label] {
    if (host::Window* window = app.window(label)) (void)window->destroy();
  });
  drop_paper(hub, job);
  if (outcome.ok) return ExportPdfResult{dest, load_timed_out};

  // The engine wrote only into its own file; the destination is as it was.
  std::string message = std::move(outcome.message);
  if (target) remove_print_target(*place, *target);
  base::log_line("pdf-export", "第 " + std::to_string(job) + " 号导出失败：" + message);
  return err(std::move(message));
}

void cmd_export_pdf(host::App& app, host::Invocation& call) {
  auto html = bridge::text_arg(call, "html");
  if (!html) return bridge::respond(call, err(html.error()));
  auto dest = bridge::text_arg(call, "destPath");
  if (!dest) return bridge::respond(call, err(dest.error()));
  PaperHub* hub = app.state<PaperHub>();
  if (hub == nullptr) return bridge::respond(call, err("PDF 导出没有注册"));
  auto result = export_pdf(app, *hub, *html, *dest);
  if (!result) return bridge::respond(call, err(result.error()));
  bridge::respond(call, Json{{"path", result->path}, {"loadTimedOut", result->load_timed_out}});
}
