#pragma once
// Quit rounds across editor windows. Empty until the quit rounds land: the
// managed state is registered and the window lifecycle hook already reports
// destroyed windows to it, but no round is ever open, so nothing happens.
#include <string>

// Managed state of the quit rounds; empty for now.
class QuitRounds {
 public:
  // A window was destroyed. Does nothing yet: there is no round to tell.
  void window_gone(const std::string& label);
};
