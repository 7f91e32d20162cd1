/*
 * A mutex-guarded queue of recent paths, searched linearly for an exact string match.
 */
#include "documents/save_choices.h"

#include <algorithm>

void SaveChoices::note(const std::string& path) {
  std::lock_guard lock(mu_);
  paths_.push_back(path);
  // Duplicates take slots too: noting one path 64 times evicts every other.
  if (paths_.size() > kKept) paths_.pop_front();
}

bool SaveChoices::chosen(const std::string& path) const {
  std::lock_guard lock(mu_);
  return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
}
