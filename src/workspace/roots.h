#pragma once
// Path comparison keys, canonical roots, root-list validation and the
// resolution of page paths inside the active workspace. Resolution below a
// root goes through openat2 (base/descriptors.h) so no link or mount inside
// a root can lead out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/descriptors.h"
#include "base/path_flavour.h"
#include "workspace/model.h"

namespace workspace {

// Which rules path texts follow. The Windows rules are kept as text rules
// (and tested as such); the program itself runs on the POSIX flavour.
using PathFlavour = path_flavour::Flavour;
inline constexpr PathFlavour kHostFlavour = path_flavour::runtime_flavour();

// The separator used when a name is appended to a path.
char path_separator(PathFlavour flavour = kHostFlavour);

// The comparison key: Windows — "\" to "/", no trailing "/", no "\\?\"
// prefix, full Unicode lower case; POSIX — the bytes without trailing "/".
std::string path_compare_key(std::string_view path, PathFlavour flavour = kHostFlavour);
// True when key equals folder_key or continues it after a "/".
bool path_starts_with(std::string_view key, std::string_view folder_key);

// Runs the path guard on a path from the page; its refusal is invalidPath.
WsResult<std::string> normalize_path(std::string_view path);

// Lexical clean-up of an absolute path: "." dropped, ".." removes the name
// before it (nothing at the root), no doubled separators.
std::string lexical_normalize(std::string_view path);
// base joined with name, with exactly one separator between them.
std::string path_join(std::string_view base, std::string_view name, PathFlavour flavour = kHostFlavour);
// The parent folder, or none for a root or a bare name.
std::optional<std::string> parent_path(std::string_view path);
// The last component, or empty when there is none.
std::string last_component(std::string_view path);

// The canonical (real) path of an existing path.
WsResult<std::string> real_path(const std::string& path);
// The canonical path of a root folder given in its real spelling.
WsResult<std::string> check_root_folder(const std::string& path);
// Canonical roots of a folder list: at most 8, no duplicates, no nesting.
WsResult<std::vector<std::string>> validate_roots(const std::vector<std::string>& folders);
// "路径经过符号链接，已拒绝：{}" filled with the path.
std::string symlink_refusal(std::string_view path);
// Refuses a path when it or one of its ancestors is a symbolic link.
WsStatus reject_symlink_chain(const std::string& path, bool skip_self);

// A path resolved inside the workspace.
struct ResolvedPath {
  std::string path;  // the real path (a missing tail appended as given)
  std::string root;  // the canonical root that holds it
};
WsResult<ResolvedPath> resolve_workspace_path(const std::string& path, const std::vector<std::string>& roots,
                                              bool root_allowed, bool last_may_be_link);

// The descriptor helpers every workspace module reaches below a root with.
using base::mount_id_of;
using base::open_beneath;
using base::UniqueFd;

// Opens a root folder itself, following no symbolic link anywhere on its
// path: a root whose folder or an ancestor was replaced by a link is not
// the root that was checked.
Result<UniqueFd, int> open_root_dir(const std::string& root);

}  // namespace workspace
