#pragma once
// What every walk of a workspace leaves out whatever its folders hold: the
// tree scan, the text search and the watcher skip the places the path guard
// keeps from the page (the user's secret stores and the files the system
// runs, such as ~/.ssh or ~/.config/autostart), so a workspace at the home
// folder shows, searches and watches none of them, as no grant reaches them.
#include <string_view>

namespace workspace {

// True when the entry at `path` (its full path) is left out, together with
// everything below it.
bool left_out_of_walks(std::string_view path);

}  // namespace workspace
