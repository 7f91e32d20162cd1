#pragma once
// Font subsetting of a printed PDF. The web engine's PDF writer embeds every
// TrueType font it draws with as the whole font file (hundreds of kilobytes
// for each face, even for one heading), because it has no font subsetter of
// its own. This pass keeps, in each embedded TrueType program of a
// composite (Type0, Identity-encoded) font, only the glyphs that the pages
// show, and leaves every other object of the file as it was.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pdf_fonts {

struct Compaction {
  size_t fonts_subset = 0;
  size_t bytes_before = 0;
  size_t bytes_after = 0;
};

// The file with its embedded fonts subset; none when there was nothing to
// subset or the file holds something the pass does not read safely (then
// the caller keeps the file as it is).
std::optional<std::string> subset_fonts(std::string_view pdf, Compaction* stats = nullptr);

// subset_fonts on the file at `path`, which is replaced (through a temporary
// file beside it) only when its fonts were subset.
Result<Compaction> compact_pdf_file(const std::string& path);

}  // namespace pdf_fonts
