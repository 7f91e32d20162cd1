#pragma once
// The freedesktop trash, worked through descriptors. An entry, given by the
// open folder that holds it and its name, is renamed into a trash on its own
// file system after its ".trashinfo" record was written: the home trash when
// that lies on the same file system, else the ".Trash/<uid>" folder (only
// when ".Trash" is a sticky folder and no link) or the ".Trash-<uid>" folder
// at the top of the entry's mount. Nothing is copied and nothing deleted; an
// entry that no trash can take stays where it is.
#include <string>
#include <string_view>

#include "base/result.h"

namespace host {

// Moves `name` of the folder `dir_fd` into the trash. `path` is the entry's
// absolute path as recorded for restoring it; `home_trash` is the user's
// "$XDG_DATA_HOME/Trash". Fails with the errno of the step that failed.
Status<int> move_to_trash(int dir_fd, const std::string& name, const std::string& path, const std::string& home_trash);

// A path as a trash record writes it: bytes other than ASCII letters,
// digits, "-", ".", "_", "~" and "/" percent-escaped.
std::string trash_info_escape(std::string_view path);

}  // namespace host
