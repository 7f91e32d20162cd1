#pragma once
// The default window icon: the application's icon group (icons/icon.ico,
// compiled into the program) at the system's icon size, as RGBA pixels.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/host.h"

// The system's icon size; a value below 1 counts as 32.
uint32_t system_icon_size(int reported);

// Turns 32-bit icon pixels (blue, green, red, alpha) into RGBA. When no pixel
// carries alpha, the mask's pixels give it: opaque where the mask's first
// byte is 0. Only as many pixels as both buffers hold take mask alpha.
void icon_pixels_to_rgba(std::vector<uint8_t>& bgra, std::span<const uint8_t> mask_bgra);

// Decodes the image of an .ico file that best fits size by size: the exact
// size, else the smallest larger one scaled down, else the largest scaled up.
std::optional<host::Icon> decode_ico(std::span<const uint8_t> ico, uint32_t size);

// The program's own icon at the system's icon size; none when it cannot be
// decoded (windows then show the system's default icon).
std::optional<host::Icon> load_default_window_icon();
