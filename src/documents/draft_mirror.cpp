#include "documents/draft_mirror.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/atomic_write.h"
#include "base/bounded_json.h"
#include "base/lock.h"
#include "base/log.h"
#include "base/os_error.h"
#include "bridge/decode.h"
#include "host/runtime.h"

namespace fs = std::filesystem;

namespace {

// One lock for the file across every window of the process: each merge is
// an atomic read-modify-write with respect to every other read and merge.
std::mutex& mirror_lock() {
  static std::mutex mu;
  return mu;
}

constexpr const char* kLockFailed = "poisoned lock: another task failed inside";

// Both files are ours alone: they are read only when they are regular files
// (never a FIFO, a device or a link, which could block or never end) and
// only up to the size a merge may write.
Result<std::optional<std::string>> read_if_exists(const fs::path& path) {
  return base::read_file_if_exists(path.string(), kDraftMirrorMaxBytes, false);
}

// The text as a JSON array; none for anything else.
std::optional<Json> as_json_array(const std::string& text) {
  auto parsed = base::parse_json_bounded(text, base::JsonLimits{kDraftMirrorMaxBytes});
  if (!parsed || !parsed->is_array()) return std::nullopt;
  return std::move(parsed.value());
}

struct Loaded {
  bool exists = false;  // false: no file
  // The list the file holds; empty for a file that is not a JSON array.
  Json list = Json::array();
  // The main file exists and is not a JSON array; it is kept aside before
  // it is replaced.
  bool main_unreadable_as_list = false;
};

Result<Loaded> load(const fs::path& dir) {
  Loaded loaded;
  auto tmp = read_if_exists(dir / kDraftMirrorTempFile);
  if (!tmp) return err(tmp.error());
  if (tmp->has_value()) {
    if (auto list = as_json_array(**tmp)) {
      // A write stopped between the temporary file and the rename left the
      // newer list here.
      tmp->reset();
      loaded.exists = true;
      loaded.list = std::move(*list);
      auto main = read_if_exists(dir / kDraftMirrorFile);
      if (main && main->has_value()) loaded.main_unreadable_as_list = !as_json_array(**main);
      return loaded;
    }
  }
  auto main = read_if_exists(dir / kDraftMirrorFile);
  if (!main) return err(main.error());
  if (!main->has_value()) return loaded;
  loaded.exists = true;
  auto list = as_json_array(**main);
  loaded.main_unreadable_as_list = !list;
  if (list) loaded.list = std::move(*list);
  return loaded;
}

std::vector<MirrorEntry> entries_of(const Json& list) {
  std::vector<MirrorEntry> out;
  for (const auto& element : list) {
    if (!element.is_object()) continue;
    auto id = element.find("id");
    auto content = element.find("content");
    if (id == element.end() || !id->is_string() || content == element.end() || !content->is_string()) continue;
    MirrorEntry entry{id->get<std::string>(), content->get<std::string>(), std::nullopt};
    auto hash = element.find("baselineHash");
    if (hash != element.end() && hash->is_string()) entry.baseline_hash = hash->get<std::string>();
    out.push_back(std::move(entry));
  }
  return out;
}

Status<> copy_exclusive(const fs::path& from, const fs::path& to) {
  auto text = read_if_exists(from);
  if (!text) return err(text.error());
  if (!text->has_value()) return err(base::os_error_text(ENOENT));
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return err(base::os_error_text(errno));
  auto written = base::write_all(fd, (*text)->data(), (*text)->size());
  if (written && ::fsync(fd) != 0) written = err(base::os_error_text(errno));
  ::close(fd);
  if (!written) ::unlink(to.c_str());
  return written;
}

// Keeps the unreadable main file under draft-buffer.json.corrupt-<unix
// seconds> (never replacing an earlier one) while the main name still
// points at it, so nothing is ever missing.
Result<fs::path> keep_aside(const fs::path& dir) {
  fs::path main = dir / kDraftMirrorFile;
  long long secs =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string base = std::string(kDraftMirrorFile) + ".corrupt-" + std::to_string(std::max(0LL, secs));
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::path aside = dir / (attempt == 0 ? base : base + "-" + std::to_string(attempt));
    if (::link(main.c_str(), aside.c_str()) == 0) return aside;
    if (errno == EEXIST) continue;
    // No hard links on this file system: an exclusive copy does as well.
    auto copied = copy_exclusive(main, aside);
    if (!copied) return err(copied.error());
    return aside;
  }
  return err(base::os_error_text(EEXIST));
}

Status<> sync_dir(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return err(base::os_error_text(errno));
  int rc = ::fsync(fd);
  int e = errno;
  ::close(fd);
  if (rc != 0) return err(base::os_error_text(e));
  return ok();
}

Status<> replace_file(const fs::path& dir, const std::string& text, bool keep_main_aside) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return err(ec.message());
  fs::path tmp = dir / kDraftMirrorTempFile;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return err(base::os_error_text(errno));
  auto written = base::write_all(fd, text.data(), text.size());
  // The data must be on disk before the rename makes it the mirror.
  if (written && ::fsync(fd) != 0) written = err(base::os_error_text(errno));
  if (::close(fd) != 0 && written) written = err(base::os_error_text(errno));
  if (!written) return written;
  if (keep_main_aside) {
    auto aside = keep_aside(dir);
    if (!aside) return err(aside.error());
    base::log_line("draft-mirror", "草稿镜像文件不是 JSON 数组，已另存为 " + aside->string());
  }
  if (::rename(tmp.c_str(), (dir / kDraftMirrorFile).c_str()) != 0) return err(base::os_error_text(errno));
  return sync_dir(dir);
}

}  // namespace

Json mirror_entry_json(const MirrorEntry& entry) {
  Json out = Json::object();
  out["id"] = entry.id;
  out["content"] = entry.content;
  if (entry.baseline_hash)
    out["baselineHash"] = *entry.baseline_hash;
  else
    out["baselineHash"] = nullptr;
  return out;
}

Result<MirrorEntry> read_mirror_entry(const Json& value) {
  if (!value.is_object()) return err(bridge::invalid_type(value, bridge::struct_expectation("MirrorEntry")));
  MirrorEntry entry;
  bool have_id = false, have_content = false;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() == "id") {
      auto id = bridge::read_text(it.value());
      if (!id) return err(id.error());
      entry.id = std::move(*id);
      have_id = true;
    } else if (it.key() == "content") {
      auto content = bridge::read_text(it.value());
      if (!content) return err(content.error());
      entry.content = std::move(*content);
      have_content = true;
    } else if (it.key() == "baselineHash") {
      if (it.value().is_null()) continue;
      auto hash = bridge::read_text(it.value());
      if (!hash) return err(hash.error());
      entry.baseline_hash = std::move(*hash);
    }
  }
  if (!have_id) return err(bridge::missing_field("id"));
  if (!have_content) return err(bridge::missing_field("content"));
  return entry;
}

std::vector<MirrorEntry> parse_mirror_entries(const std::string& text) {
  auto list = as_json_array(text);
  return list ? entries_of(*list) : std::vector<MirrorEntry>();
}

Result<std::optional<std::vector<MirrorEntry>>> read_draft_mirror(const std::string& app_data_dir) {
  if (app_data_dir.empty()) return err("无法解析应用数据目录");
  auto lock = base::lock_or_none(mirror_lock());
  if (!lock) return err(kLockFailed);
  auto loaded = load(app_data_dir);
  if (!loaded) return err(loaded.error());
  if (!loaded->exists) return std::optional<std::vector<MirrorEntry>>();
  return std::optional<std::vector<MirrorEntry>>(entries_of(loaded->list));
}

Status<> merge_draft_mirror(const std::string& app_data_dir, const std::vector<MirrorEntry>& upserts,
                            const std::vector<std::string>& deletes) {
  if (upserts.empty() && deletes.empty()) return ok();
  if (app_data_dir.empty()) return err("无法解析应用数据目录");
  auto lock = base::lock_or_none(mirror_lock());
  if (!lock) return err(kLockFailed);
  const fs::path dir(app_data_dir);
  auto loaded = load(dir);
  if (!loaded) return err(loaded.error());
  std::vector<MirrorEntry> list = entries_of(loaded->list);
  loaded->list = Json();

  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const MirrorEntry& e) {
                              return std::find(deletes.begin(), deletes.end(), e.id) != deletes.end();
                            }),
             list.end());
  for (const auto& upsert : upserts) {
    auto same = std::find_if(list.begin(), list.end(), [&](const MirrorEntry& e) { return e.id == upsert.id; });
    if (same != list.end())
      *same = upsert;
    else
      list.push_back(upsert);
  }
  // std::string compares bytes as unsigned char: byte order, shorter first.
  std::stable_sort(list.begin(), list.end(), [](const MirrorEntry& a, const MirrorEntry& b) { return a.id < b.id; });

  Json array = Json::array();
  for (const auto& e : list) array.push_back(mirror_entry_json(e));
  std::string text = array.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Never more than the reader takes: a file it would refuse at the next
  // start would hide every draft in it.
  if (text.size() > kDraftMirrorMaxBytes)
    return err("草稿镜像将超过 " + std::to_string(kDraftMirrorMaxBytes) + " 字节上限，未写入");
  return replace_file(dir, text, loaded->main_unreadable_as_list);
}

namespace {

// Reads and merges leave the main thread, since a large mirror takes long
// to read and rewrite, and keep the order in which the windows asked.
host::SerialQueue& mirror_queue() {
  static host::SerialQueue queue;
  return queue;
}

void answer_later(host::App& app, host::Invocation& inv, std::function<bridge::Answer()> work) {
  mirror_queue().post(app.runtime(), [responder = inv.responder, work = std::move(work)] {
    bridge::Answer answer = work();
    if (answer)
      responder->resolve(std::move(answer.value()));
    else
      responder->reject(std::move(answer.error()));
  });
}

}  // namespace

void cmd_read_draft_mirror(host::App& app, host::Invocation& inv) {
  answer_later(app, inv, [dir = app.app_data_dir()]() -> bridge::Answer {
    auto read = read_draft_mirror(dir);
    if (!read) return err(read.error());
    if (!read->has_value()) return Json(nullptr);
    Json out = Json::array();
    for (const auto& e : **read) out.push_back(mirror_entry_json(e));
    return out;
  });
}

void cmd_merge_draft_mirror(host::App& app, host::Invocation& inv) {
  bridge::Reader<std::vector<MirrorEntry>> entries = [](const Json& v) {
    return bridge::read_list<MirrorEntry>(v, bridge::Reader<MirrorEntry>(read_mirror_entry));
  };
  auto upserts = bridge::arg(inv, "upserts", entries);
  if (!upserts) return inv.responder->reject(upserts.error());
  auto deletes = bridge::text_list_arg(inv, "deletes");
  if (!deletes) return inv.responder->reject(deletes.error());
  answer_later(
      app, inv,
      [dir = app.app_data_dir(), upserts = std::move(*upserts), deletes = std::move(*deletes)]() -> bridge::Answer {
        auto merged = merge_draft_mirror(dir, upserts, deletes);
        if (!merged) return err(merged.error());
        return Json(nullptr);
      });
}
