#pragma once
// Quit rounds across editor windows. Only what the window lifecycle hook
// needs is here for now: a destroyed window is reported as gone.
#include <string>

// Managed state: the open quit round and the kept targets.
class QuitRounds {
 public:
  // A window was destroyed: an open round stops waiting for it and records
  // a gone reply; a round left with nobody to wait for completes.
  void window_gone(const std::string& label);
};
