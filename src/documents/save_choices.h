#pragma once
// The paths the user chose in a save dialog, as the dialog answered them.
// Whatever stands under such a name may be replaced by the file written for
// it, a symbolic link included (the link itself is replaced, never
// followed): the user asked for that very name. Managed state, shared by
// every window.
#include <deque>
#include <mutex>
#include <string>

class SaveChoices {
 public:
  // Notes a path the save dialog answered.
  void note(const std::string& path);
  // Whether the user chose exactly this path in a save dialog lately.
  bool chosen(const std::string& path) const;

  // The latest choices kept; older ones are forgotten.
  static constexpr size_t kKept = 64;

 private:
  mutable std::mutex mu_;
  std::deque<std::string> paths_;
};
