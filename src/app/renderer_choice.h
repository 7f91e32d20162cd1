// The web engine's renderer on a machine without a GPU.
#pragma once

#include <string>

// True when `dri_dir` holds a render node (renderD*) this process may open
// for reading and writing: a GPU the web engine can draw with.
bool has_gpu_render_node(const std::string& dri_dir);

// Without a GPU the web engine paints through Skia on the CPU instead of
// emulating GL in software (which stalls the first frames for seconds while
// it builds shaders). Sets WEBKIT_SKIA_ENABLE_CPU_RENDERING=1 for this
// process and the web processes it starts, unless a GPU is present or the
// variable is already set (whatever its value). Answers whether it set it.
bool prefer_cpu_rendering_without_gpu(const std::string& dri_dir = "/dev/dri");
