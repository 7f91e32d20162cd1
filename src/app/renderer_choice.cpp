/*
 * Scans a device folder for a render node this process can use and, finding none, sets an
 * environment variable unless it already exists.
 */
#include "app/renderer_choice.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool has_gpu_render_node(const std::string& dri_dir) {
  std::error_code ec;
  // A missing or unreadable folder sets ec, which ends the loop and answers false.
  for (fs::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("renderD", 0) == 0 && ::access(it->path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

bool prefer_cpu_rendering_without_gpu(const std::string& dri_dir) {
  constexpr const char* kVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
  if (std::getenv(kVariable) != nullptr || has_gpu_render_node(dri_dir)) return false;
  return ::setenv(kVariable, "1", 0) == 0;
}
