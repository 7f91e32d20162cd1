/*
 * Turns the icon file linked into the program into square RGBA pixels. decode_ico walks the
 * directory, picks one entry and hands its bytes to read_dib, which yields colour and mask buffers
 * of equal size. Both are scaled alike before icon_pixels_to_rgba merges them, because the mask
 * may have to supply the alpha. If read_dib refuses the picked entry, decoding ends without trying
 * another.
 */
#include "app/window_icon.h"

#include <algorithm>
#include <cstring>

// These two symbols bracket the embedded bytes; their distance is the file's length.
extern "C" const unsigned char ravlo_icon_ico[];
extern "C" const unsigned char ravlo_icon_ico_end[];

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct DibImage {
  uint32_t size = 0;
  std::vector<uint8_t> color;  // BGRA, top row first
  std::vector<uint8_t> mask;   // the AND mask as 32-bit pixels: 0 = opaque, 0xff = transparent
};

// Reads one 32-bit DIB entry of an icon: colour rows then a 1-bit mask,
// both stored bottom row first.
std::optional<DibImage> read_dib(std::span<const uint8_t> data, uint32_t size) {
  // A PNG-compressed entry fails here, since its signature does not read as a header size of 40.
  if (data.size() < 40 || le32(data.data()) != 40) return std::nullopt;
  int32_t width = static_cast<int32_t>(le32(data.data() + 4));
  int32_t height2 = static_cast<int32_t>(le32(data.data() + 8));
  uint16_t bpp = le16(data.data() + 14);
  // The header's height counts colour and mask rows together, so a 32-pixel image states 64.
  if (width <= 0 || static_cast<uint32_t>(width) != size || height2 != 2 * width || bpp != 32) return std::nullopt;
  size_t n = static_cast<size_t>(size) * size;
  size_t color_bytes = n * 4;
  // Mask rows are padded to 4 bytes: size 48 gives (48 + 31) / 32 = 2 words, so 8 bytes a row.
  size_t mask_stride = ((size + 31) / 32) * 4;
  if (data.size() < 40 + color_bytes + mask_stride * size) return std::nullopt;
  DibImage img;
  img.size = size;
  img.color.resize(color_bytes);
  img.mask.resize(color_bytes);
  const uint8_t* color = data.data() + 40;
  const uint8_t* mask = color + color_bytes;
  for (uint32_t row = 0; row < size; ++row) {
    uint32_t src_row = size - 1 - row;
    std::memcpy(&img.color[row * size * 4], color + src_row * size * 4, size * 4);
    for (uint32_t x = 0; x < size; ++x) {
      // The leftmost pixel sits in the high bit: x = 10 reads byte 1 shifted right by 5.
      bool transparent = (mask[src_row * mask_stride + x / 8] >> (7 - x % 8)) & 1;
      std::memset(&img.mask[(row * size + x) * 4], transparent ? 0xff : 0x00, 4);
    }
  }
  return img;
}

std::vector<uint8_t> scale_nearest(const std::vector<uint8_t>& src, uint32_t from, uint32_t to) {
  std::vector<uint8_t> out(static_cast<size_t>(to) * to * 4);
  for (uint32_t y = 0; y < to; ++y)
    for (uint32_t x = 0; x < to; ++x) {
      // Going from 48 to 32, x = 5 takes source column 5 * 48 / 32 = 7.
      uint32_t sx = x * from / to, sy = y * from / to;
      std::memcpy(&out[(y * to + x) * 4], &src[(sy * from + sx) * 4], 4);
    }
  return out;
}

}  // namespace

uint32_t system_icon_size(int reported) { return reported < 1 ? 32u : static_cast<uint32_t>(reported); }

void icon_pixels_to_rgba(std::vector<uint8_t>& bgra, std::span<const uint8_t> mask_bgra) {
  size_t pixels = bgra.size() / 4;
  bool any_alpha = false;
  // A single nonzero alpha byte is enough to keep the image's own alpha and ignore the mask.
  for (size_t i = 0; i < pixels && !any_alpha; ++i) any_alpha = bgra[i * 4 + 3] != 0;
  if (!any_alpha) {
    size_t both = std::min(pixels, mask_bgra.size() / 4);
    for (size_t i = 0; i < both; ++i) bgra[i * 4 + 3] = mask_bgra[i * 4] == 0 ? 255 : 0;
  }
  for (size_t i = 0; i < pixels; ++i) std::swap(bgra[i * 4], bgra[i * 4 + 2]);
}

std::optional<host::Icon> decode_ico(std::span<const uint8_t> ico, uint32_t size) {
  if (ico.size() < 6 || le16(ico.data()) != 0 || le16(ico.data() + 2) != 1) return std::nullopt;
  uint16_t count = le16(ico.data() + 4);
  if (ico.size() < 6 + static_cast<size_t>(count) * 16) return std::nullopt;
  struct Entry {
    uint32_t size, offset, bytes;
  };
  std::vector<Entry> entries;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = ico.data() + 6 + i * 16;
    // The directory stores the width in one byte, so 0 stands for 256.
    uint32_t s = e[0] == 0 ? 256 : e[0];
    uint32_t bytes = le32(e + 8), offset = le32(e + 12);
    // Comparing with the remaining length avoids the 32-bit wrap that offset + bytes could have.
    if (offset > ico.size() || bytes > ico.size() - offset) continue;
    entries.push_back({s, offset, bytes});
  }
  if (entries.empty()) return std::nullopt;
  // Exact size first, then the smallest larger, then the largest.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.size < b.size; });
  // With sizes 16, 32 and 48, a request for 24 picks 32, and one for 64 falls back to 48. The
  // pointer refers into entries, which must not change afterwards.
  const Entry* pick = nullptr;
  for (const auto& e : entries)
    if (e.size >= size) {
      pick = &e;
      break;
    }
  if (!pick) pick = &entries.back();
  auto img = read_dib(ico.subspan(pick->offset, pick->bytes), pick->size);
  if (!img) return std::nullopt;
  if (img->size != size) {
    img->color = scale_nearest(img->color, img->size, size);
    img->mask = scale_nearest(img->mask, img->size, size);
  }
  icon_pixels_to_rgba(img->color, img->mask);
  return host::Icon{size, size, std::move(img->color)};
}

std::optional<host::Icon> load_default_window_icon() {
  std::span<const uint8_t> ico(ravlo_icon_ico, static_cast<size_t>(ravlo_icon_ico_end - ravlo_icon_ico));
  return decode_ico(ico, system_icon_size(32));
}
