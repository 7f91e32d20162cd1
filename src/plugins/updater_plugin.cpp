/*
 * Lets a page check for an update, download it and install it, step by step. A successful check
 * stores the manifest under a numeric handle, the download adds the package to that handle, and
 * the install reads both back. The page carries only the number, and frees the entry through the
 * separate "resources" plugin, which shares the same table. The mutex is held for table access
 * only, never during network or install work, so a handle can vanish while a command is using it.
 */
#include "plugins/updater_plugin.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "base/lock.h"
#include "bridge/decode.h"
#include "plugins/plugin_table.h"
#include "shell/update_telemetry.h"
#include "shell/updater.h"

namespace plugins {

namespace {

using bridge::Answer;

// What one rid stands for. package is null until a download has succeeded, and install depends on
// that.
struct Handle {
  updates::UpdateManifest manifest;
  // Only bytes whose signature verified.
  std::shared_ptr<const std::vector<uint8_t>> package;
};

struct Handles {
  std::mutex mu;
  std::map<uint64_t, Handle> table;
  // Only ever counts up, so the rid of a closed handle is not given to another update.
  uint64_t next = 1;
};

// Owned jointly by the handlers of both plugins.
struct Shared {
  UpdaterPluginOptions options;
  Handles handles;
};

// Builds the options afresh for each command: the configuration is read first, then the fields set
// here overwrite whatever it put there.
Result<updates::UpdaterOptions> options_of(host::App& app, const UpdaterPluginOptions& plugin) {
  updates::UpdaterOptions options;
  if (auto read = updates::read_updater_config(app.context().plugin_config, options); !read) return err(read.error());
  // A registered UpdateSource overrides the platform; without one, the value from the
  // configuration step stands.
  if (auto* source = app.state<UpdateSource>()) options.platform = source->platform;
  options.current_version = app.context().package.version.text();
  options.executable = plugin.executable;
  options.offer_folder = plugin.offer_folder;
  return options;
}

void answer(host::Invocation& call, Answer result) { bridge::respond(call, std::move(result)); }

// Returns a copy, so the caller can work without the lock. The package is a shared pointer:
// copying it is cheap and keeps the bytes alive even if the page closes the handle meanwhile.
Result<Handle> handle_of(Shared& shared, uint64_t rid) {
  auto lock = base::lock_or_none(shared.handles.mu);
  if (!lock) return err("更新句柄表不可用");
  auto it = shared.handles.table.find(rid);
  if (it == shared.handles.table.end()) return err("没有这个更新句柄：" + std::to_string(rid));
  return it->second;
}

Answer check(host::App& app, Shared& shared) {
  auto options = options_of(app, shared.options);
  if (!options) return err(options.error());
  auto found = updates::check_for_update(*options);
  if (!found) return err(found.error());
  // No update is a normal result, answered with null and without creating a handle.
  if (!found->has_value()) return Json(nullptr);
  const updates::UpdateManifest& m = **found;
  uint64_t rid = 0;
  {
    auto lock = base::lock_or_none(shared.handles.mu);
    if (!lock) return err("更新句柄表不可用");
    // Each check that finds an update adds a new entry, even for the same version; entries stay
    // until the page closes them.
    rid = shared.handles.next++;
    shared.handles.table[rid] = Handle{m, nullptr};
  }
  Json out = Json::object();
  out["rid"] = rid;
  out["currentVersion"] = options->current_version;
  out["version"] = m.version;
  // Empty text in the manifest becomes null, so the page can tell "not given" by one test.
  out["date"] = m.date.empty() ? Json(nullptr) : Json(m.date);
  out["body"] = m.notes.empty() ? Json(nullptr) : Json(m.notes);
  return out;
}

Answer download(host::App& app, Shared& shared, const host::Invocation& call, uint64_t rid) {
  auto options = options_of(app, shared.options);
  if (!options) return err(options.error());
  auto handle = handle_of(shared, rid);
  if (!handle) return err(handle.error());
  const std::string label = call.window_label;
  // Makes "Started" go out once, together with the first chunk, because the total length is first
  // known here in the progress callback.
  bool started = false;
  auto progress = [&](size_t chunk, std::optional<uint64_t> total) {
    if (!started) {
      started = true;
      app.emit_to(label, kUpdateDownloadProgressEvent,
                  Json{{"rid", rid}, {"event", "Started"}, {"contentLength", total ? Json(*total) : Json(nullptr)}});
    }
    app.emit_to(label, kUpdateDownloadProgressEvent, Json{{"rid", rid}, {"event", "Progress"}, {"chunkLength", chunk}});
  };
  // Runs without the lock on a copied manifest, so other commands can use the table during a long
  // download.
  auto package = updates::download_update(*options, handle->manifest, progress);
  if (!package) return err(package.error());
  // Sent before the package is stored. Only the command's own reply tells the page that install
  // can follow.
  app.emit_to(label, kUpdateDownloadProgressEvent, Json{{"rid", rid}, {"event", "Finished"}});
  auto lock = base::lock_or_none(shared.handles.mu);
  if (!lock) return err("更新句柄表不可用");
  // Looked up again, since the page may have closed the handle during the download; the bytes are
  // then dropped and an error is returned.
  auto it = shared.handles.table.find(rid);
  if (it == shared.handles.table.end()) return err("更新句柄已释放：" + std::to_string(rid));
  it->second.package = std::make_shared<const std::vector<uint8_t>>(std::move(*package));
  return Json(nullptr);
}

Answer install(host::App& app, Shared& shared, uint64_t rid) {
  auto options = options_of(app, shared.options);
  if (!options) return err(options.error());
  auto handle = handle_of(shared, rid);
  if (!handle) return err(handle.error());
  // Refuses a rid that was checked but not downloaded.
  if (!handle->package) return err("更新尚未下载并通过签名校验");
  auto installed = updates::install_update(*options, *handle->package, handle->manifest.version);
  if (!installed) {
    const auto& refusal = installed.error();
    // Only the not-writable case gets a structured error, so the page can show the folder and the
    // offered path; other refusals are plain text.
    if (refusal.kind != updates::InstallRefusal::Kind::NotWritable) return err(refusal.message);
    return err(Json{{"kind", "notWritable"},
                    {"message", refusal.message},
                    {"folder", refusal.folder},
                    {"offeredPath", refusal.offered_path.empty() ? Json(nullptr) : Json(refusal.offered_path)}});
  }
  // The page has settled its documents before it asked; the new program
  // starts in this one's place.
  const std::string executable = options->executable;
  // The lambda holds its own copy of the path because options ends with this call.
  app.run_on_main([&app, executable] { app.restart({executable}); });
  return Json(nullptr);
}

Result<uint64_t> rid_of(const host::Invocation& call) { return bridge::u64_arg(call, "rid"); }

}  // namespace

std::vector<host::Plugin> make_updater_plugins(UpdaterPluginOptions options) {
  auto shared = std::make_shared<Shared>();
  shared->options = std::move(options);
  // Wraps a body that needs a rid: it decodes the rid, answers with an error if that fails, and
  // otherwise answers with the body's result, so each path replies exactly once.
  auto with_rid = [shared](auto body) {
    return [shared, body](host::App& app, host::Invocation& call) {
      auto rid = rid_of(call);
      if (!rid) return answer(call, err(Json(rid.error())));
      answer(call, body(app, *shared, call, *rid));
    };
  };
  host::Plugin updater = make_table_plugin(
      "updater",
      {
          bridge::task_command("check",
                               [shared](host::App& app, host::Invocation& call) { answer(call, check(app, *shared)); }),
          bridge::task_command("download", with_rid([](host::App& app, Shared& s, const host::Invocation& call,
                                                       uint64_t rid) { return download(app, s, call, rid); })),
          bridge::task_command("install", with_rid([](host::App& app, Shared& s, const host::Invocation&,
                                                      uint64_t rid) { return install(app, s, rid); })),
          bridge::task_command("download_and_install",
                               with_rid([](host::App& app, Shared& s, const host::Invocation& call, uint64_t rid) {
                                 auto downloaded = download(app, s, call, rid);
                                 // A failed download ends the command with its own error, and
                                 // install is not tried.
                                 if (!downloaded) return downloaded;
                                 return install(app, s, rid);
                               })),
      });
  host::Plugin resources = make_table_plugin(
      "resources", {bridge::inline_command("close", [shared](host::App&, const host::Invocation& call) -> Answer {
        auto rid = rid_of(call);
        if (!rid) return err(Json(rid.error()));
        // Closing an unknown or already closed rid does nothing and still answers null. An install
        // under way keeps its own reference to the package.
        if (auto lock = base::lock_or_none(shared->handles.mu)) shared->handles.table.erase(*rid);
        return Json(nullptr);
      })});
  return {std::move(updater), std::move(resources)};
}

}  // namespace plugins
