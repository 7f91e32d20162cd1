#pragma once
// What a move across file systems leaves behind when the process dies in
// the middle of it: its temporary entry (".ravlo-move-<pid>-<nanos>-<n>")
// beside the target, holding part or all of a copy, and the note beside it
// (the same name followed by ".from") that says what it is a copy of and
// which name it was meant to take. The source is only ever removed after the
// copy took its name, so a temporary entry is the copy of a source that is
// still there, unless the user removed the source since. The next move into
// that folder clears them up: whatever also exists at the source goes, and
// what exists only in the temporary entry is kept under a visible name.
#include <string>
#include <string_view>

namespace workspace {

// The note's name for a temporary entry.
std::string move_note_name(std::string_view temp_name);
// Writes the note beside the temporary entry `temp_name` of the folder
// `dir_fd` (flushed to disk). Best effort: without a note, a left-over
// entry is kept whole.
void write_move_note(int dir_fd, const std::string& temp_name, const std::string& source_path,
                     const std::string& target_name);
void remove_move_note(int dir_fd, const std::string& temp_name);

// Clears the left-overs of interrupted moves from the folder `dir_fd`
// (`folder` names it): a temporary entry of a process that is no longer
// running (or of this one, whose moves run one at a time under the
// file-operation lock the caller holds) loses every file and folder that
// also exists at its source; what remains (files that exist only there)
// takes the name the move meant to give it, or that name with
// " (恢复)"/" (恢复 N)" when it is taken, and an empty one is removed.
// Entries of a process still running are left alone.
void recover_interrupted_moves(int dir_fd, const std::string& folder);

}  // namespace workspace
