#pragma once
// The draft mirror: one JSON file, "draft-buffer.json" in the application
// data folder, that holds every window's unsaved drafts so they survive a
// crash. Reads and read-modify-write merges are serialised process-wide.
// Only regular files are read (a FIFO, a device or a link under either
// name is an error at once), up to kDraftMirrorMaxBytes.
#include <optional>
#include <string>
#include <vector>

#include "bridge/dispatcher.h"
#include "host/host.h"

struct MirrorEntry {
  std::string id;
  std::string content;
  std::optional<std::string> baseline_hash;
  bool operator==(const MirrorEntry&) const = default;
};

inline constexpr const char* kDraftMirrorFile = "draft-buffer.json";
inline constexpr const char* kDraftMirrorTempFile = "draft-buffer.json.tmp";
// Neither file is read past this size, and no merge writes a larger one.
inline constexpr size_t kDraftMirrorMaxBytes = 256u << 20;

// {id, content, baselineHash}, keys in this order.
Json mirror_entry_json(const MirrorEntry& entry);
// The strict decoder of an upsert: an object with string `id` and
// `content`, and `baselineHash` a string, null or absent.
Result<MirrorEntry> read_mirror_entry(const Json& value);
// The lenient reading of a loaded text: not an array reads as empty, and
// elements without a string id or content are skipped.
std::vector<MirrorEntry> parse_mirror_entries(const std::string& text);

// None when neither file exists; else the entries in file order.
Result<std::optional<std::vector<MirrorEntry>>> read_draft_mirror(const std::string& app_data_dir);
// Applies deletes, then upserts, sorts by id and replaces the file.
Status<> merge_draft_mirror(const std::string& app_data_dir, const std::vector<MirrorEntry>& upserts,
                            const std::vector<std::string>& deletes);

// Commands: each decodes its arguments within the call and answers from a
// worker, where the file work runs one command at a time in arrival order.
void cmd_read_draft_mirror(host::App& app, host::Invocation& inv);
void cmd_merge_draft_mirror(host::App& app, host::Invocation& inv);
