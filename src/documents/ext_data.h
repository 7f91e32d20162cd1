#pragma once
// The extension-data store: the page's small data collections, one file
// each, in the folder "ext-data" of the application data folder (or a
// workspace scope below it). The store keeps the text the page hands over;
// it looks inside only to keep a collection that is not a JSON object aside
// before replacing it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bridge/dispatcher.h"
#include "host/host.h"

inline constexpr const char* kExtDataFolder = "ext-data";
inline constexpr const char* kExtDataScopesFolder = "workspaces";
inline constexpr const char* kEmptyCollectionName = "集合名不能为空";

// The file-name rule: ASCII letters, digits, "-", "." and "_" kept, every
// other character "_", a leading dot and device names prefixed with "c",
// trailing dots and spaces dropped, then ".json". Different names may give
// one file name ("a b" and "a_b").
Result<std::string> ext_data_file_name(std::string_view name);
// The file a collection is kept in: the rule's file name when the rule kept
// the name as it is ("workspace-recents.json"); for any other name the
// rule's stem marked with "~" and a 16-digit hash of the exact name
// ("a_b~<hash>.json"), so that two names never share a file.
Result<std::string> ext_data_collection_file(std::string_view name);

// "<app data>/ext-data".
std::string ext_data_base_dir(const std::string& app_data_dir);
// The base folder for no scope (absent, empty or only white space), else
// "<base>/workspaces/<stem>": the key itself when the rule keeps it as it is
// and it does not end in ".json", else the rule's file name without its
// trailing ".json"s, marked like a collection file.
Result<std::string> ext_data_scope_dir(const std::string& app_data_dir, const std::optional<std::string>& scope_key);

// The collection's text; none only when the file does not exist. Any other
// failure (permissions, not a regular file, bytes that are not UTF-8) is an
// error, so a caller never writes over a file it could not read.
Result<std::optional<std::string>> read_ext_data(const std::string& app_data_dir, std::string_view name,
                                                 const std::optional<std::string>& scope_key);
// Replaces the collection with `content`. Writes are serialised
// process-wide; the current file is read again first and kept aside as
// "<file>.corrupt-<unix seconds>" when it is not a JSON object; the new text
// replaces it atomically (base::write_file_atomic).
Status<> write_ext_data(const std::string& app_data_dir, std::string_view name, const std::string& content,
                        const std::optional<std::string>& scope_key);
// Deletes the collection; one that does not exist counts as deleted.
Status<> remove_ext_data(const std::string& app_data_dir, std::string_view name,
                         const std::optional<std::string>& scope_key);
// The stems of the global collections (files ending exactly in ".json"),
// in byte order; empty when the base folder does not exist.
Result<std::vector<std::string>> ext_data_keys(const std::string& app_data_dir);

// Commands, inline: `ext_data_read` {name, scopeKey?}, `ext_data_write`
// {name, content, scopeKey?}, `ext_data_remove` {name, scopeKey?},
// `ext_data_keys`, `ext_data_dir`.
bridge::Answer cmd_ext_data_read(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_ext_data_write(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_ext_data_remove(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_ext_data_keys(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_ext_data_dir(host::App& app, const host::Invocation& inv);
