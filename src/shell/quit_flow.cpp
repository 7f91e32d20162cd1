#include "shell/quit_flow.h"

void QuitRounds::window_gone(const std::string& /*label*/) {}
