/*
 * Builds a small nine-object PDF around the system's DejaVu Sans and checks that the subsetting
 * pass shrinks the font without changing what is drawn. The fixture looks up glyph numbers with
 * HarfBuzz, the page builder writes those numbers as character codes, and the pass's output is
 * then checked by reading the font program back, by following the cross-reference table and by
 * comparing rendered pixels. A second test feeds in files the pass must decline and expects the
 * file on disk to stay byte for byte the same. Tests skip when the font is not installed.
 */
#include <gtest/gtest.h>
#include <hb.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "documents/pdf_fonts.h"
#include "workspace_test_util.h"

using wstest::read_file;
using wstest::TempDir;

namespace fs = std::filesystem;

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string deflate(const std::string& in) {
  // Starts as the worst-case capacity, so the output cannot run out of room; compress2 then
  // overwrites it with the real length.
  uLongf size = compressBound(in.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()), in.size(), 9);
  out.resize(size);
  return out;
}

std::string inflate_all(const std::string& in) {
  // A zlib stream does not state its unpacked size, so a fixed 64 MiB buffer is used. Larger or
  // damaged data gives an empty string, which the caller must check for.
  std::string out(64 << 20, '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()), in.size()) !=
      Z_OK)
    return {};
  out.resize(size);
  return out;
}

// A PDF written object by object, with its cross-reference table.
struct PdfWriter {
  std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  std::map<int, size_t> offsets;

  void object(int num, const std::string& body) {
    // Taken before the body is appended, so it points at the object number itself. The header is
    // 15 bytes long, so the first object starts at offset 15.
    offsets[num] = out.size();
    out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
  }
  void stream(int num, std::string dict_entries, const std::string& data) {
    object(num,
           "<<" + dict_entries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream");
  }
  // Objects may be added in any order, but their numbers must run from 1 without gaps: a missing
  // one makes offsets.at throw. At least one object must exist.
  std::string finish() {
    const size_t xref = out.size();
    const int size = offsets.rbegin()->first + 1;
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    char line[24];
    for (int n = 1; n < size; ++n) {
      // Each entry is exactly 20 bytes, 10 + 1 + 5 + 1 + 1 and the two closing characters, because
      // readers find entry n by multiplication.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets.at(n));
      out += line;
    }
    out +=
        "trailer\n<</Size " + std::to_string(size) + " /Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
  }
};

struct Fixture {
  std::string font;
  std::map<char, hb_codepoint_t> glyphs;
  // Four hex digits make the two-byte code that Identity-H expects. A character that fixture() did
  // not look up throws.
  std::string hex(char c) const {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", glyphs.at(c));
    return buf;
  }
};

// A page that shows "A" itself and "BC" through a form it draws, in one
// embedded TrueType font; `content_filter` is the page content's filter.
std::string page_pdf(const Fixture& f, const std::string& content_filter = "/FlateDecode") {
  PdfWriter w;
  w.object(1, "<</Type /Catalog /Pages 2 0 R>>");
  w.object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
  w.object(
      3,
      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources <</Font <</F4 4 0 R>> /XObject <</X9 9 0 R>>>>"
      " /Contents 8 0 R>>");
  // Identity-H together with the identity CIDToGIDMap makes each two-byte code in the text the
  // glyph number itself.
  w.object(
      4, "<</Type /Font /Subtype /Type0 /BaseFont /AAAAAA+DejaVuSans /Encoding /Identity-H /DescendantFonts [5 0 R]>>");
  w.object(
      5,
      "<</Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+DejaVuSans /CIDSystemInfo <</Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0>> /FontDescriptor 6 0 R /CIDToGIDMap /Identity /DW 600>>");
  w.object(
      6,
      "<</Type /FontDescriptor /FontName /AAAAAA+DejaVuSans /Flags 4 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0"
      " /Ascent 928 /Descent -236 /CapHeight 700 /StemV 80 /FontFile2 7 0 R>>");
  w.stream(7, "/Length1 " + std::to_string(f.font.size()) + " /Filter /FlateDecode", deflate(f.font));
  const std::string page = "BT /F4 40 Tf 10 50 Td <" + f.hex('A') + "> Tj ET\nq /X9 Do Q\n";
  // Any other filter name is put on uncompressed data, so only the declared filter differs from
  // the normal page.
  w.stream(8, "/Filter " + content_filter, content_filter == "/FlateDecode" ? deflate(page) : page);
  // "B" is written as a literal string with an octal zero as high byte and a raw low byte, "C" as
  // a hex string, so both notations are covered. The raw byte needs a glyph number below 256 that
  // is not a parenthesis or backslash.
  w.stream(9, "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources <</Font <</F4 4 0 R>>>>",
           "BT /F4 40 Tf 80 50 Td [(\\000" + std::string(1, static_cast<char>(f.glyphs.at('B'))) + ") -50 <" +
               f.hex('C') + ">] TJ ET");
  return w.finish();
}

std::optional<Fixture> fixture() {
  Fixture f;
  f.font = read_file(kFontPath);
  if (f.font.empty()) return std::nullopt;
  // The blob refers to f.font without copying it, so all three HarfBuzz objects are released
  // before f is returned.
  hb_blob_t* blob = hb_blob_create(f.font.data(), f.font.size(), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  // "Z" is never shown on the page; it is the glyph that must disappear.
  for (char c : {'A', 'B', 'C', 'Z'}) {
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(font, static_cast<hb_codepoint_t>(c), &g);
    f.glyphs[c] = g;
  }
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return f;
}

// The embedded font program of a file written by the pass (object 7).
std::string embedded_program(const std::string& pdf) {
  // The leading line break keeps a number such as 17 from matching.
  const size_t at = pdf.find("\n7 0 obj\n");
  const size_t start = pdf.find("stream\n", at) + 7;
  const size_t end = pdf.find("\nendstream", start);
  return inflate_all(pdf.substr(start, end - start));
}

// Takes glyph numbers of the full font, so the subset has to keep the numbering. A glyph emptied
// by the pass has zero width.
bool has_outline(const std::string& program, hb_codepoint_t glyph) {
  hb_blob_t* blob = hb_blob_create(program.data(), program.size(), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_glyph_extents_t extents{};
  const bool drawn = hb_font_get_glyph_extents(font, glyph, &extents) && extents.width != 0;
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return drawn;
}

std::string render(const fs::path& pdf) {
  const fs::path base = pdf.string() + "-page";
  // At 36 dpi the 200 by 100 point page becomes 100 by 50 grey pixels.
  const std::string command =
      "pdftoppm -r 36 -gray -singlefile '" + pdf.string() + "' '" + base.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  return read_file(base.string() + ".pgm");
}

}  // namespace

TEST(PdfFonts, KeepsOnlyTheShownGlyphsAndTheFileDrawsTheSame) {
  auto f = fixture();
  if (!f) GTEST_SKIP() << "no " << kFontPath;
  const std::string whole = page_pdf(*f);
  pdf_fonts::Compaction stats;
  auto subset = pdf_fonts::subset_fonts(whole, &stats);
  ASSERT_TRUE(subset.has_value());
  EXPECT_EQ(stats.fonts_subset, 1u);
  EXPECT_LT(subset->size() * 10, whole.size());

  // Glyphs shown on the page and inside the form stay, others are gone.
  const std::string program = embedded_program(*subset);
  ASSERT_FALSE(program.empty());
  for (char c : {'A', 'B', 'C'}) EXPECT_TRUE(has_outline(program, f->glyphs[c])) << c;
  EXPECT_FALSE(has_outline(program, f->glyphs['Z']));

  // Every cross-reference entry points at its object.
  const size_t xref = subset->find("xref\n0 10\n");
  ASSERT_NE(xref, std::string::npos);
  for (int n = 1; n < 10; ++n) {
    // The table's heading is 10 bytes and entry 0 is the free one, so object 1 is read at xref +
    // 30.
    const size_t offset = std::stoul(subset->substr(xref + 10 + 20 * n, 10));
    EXPECT_EQ(subset->compare(offset, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << n;
  }

  // A reader draws the page as before.
  TempDir dir;
  const fs::path before = fs::path(dir / "whole.pdf"), after = fs::path(dir / "subset.pdf");
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // rendered.
  std::ofstream(before, std::ios::binary) << whole;
  std::ofstream(after, std::ios::binary) << *subset;
  const std::string drawn = render(before);
  // Skipping here also leaves out the on-disk check below.
  if (drawn.empty()) GTEST_SKIP() << "no pdftoppm";
  EXPECT_EQ(render(after), drawn);

  // The file on disk is replaced by its subset form.
  auto compacted = pdf_fonts::compact_pdf_file(before.string());
  ASSERT_TRUE(compacted) << compacted.error();
  EXPECT_EQ(read_file(before.string()), *subset);
}

TEST(PdfFonts, LeavesAloneWhatItCannotReadSafely) {
  auto f = fixture();
  if (!f) GTEST_SKIP() << "no " << kFontPath;
  const std::string good = page_pdf(*f);
  struct Case {
    const char* what;
    std::string pdf;
  };
  // The file without a font is well formed: 9 header bytes and a 34-byte object put its table at
  // 43, as it says. It is declined only because there is nothing to subset.
  const std::vector<Case> cases = {
      // Text in a stream it cannot decode might use any glyph.
      {"content under an unknown filter", page_pdf(*f, "/LZWDecode")},
      {"cut off before its table", good.substr(0, good.size() / 2)},
      {"a table offset past the end", good.substr(0, good.rfind("startxref")) + "startxref\n99999999\n%%EOF\n"},
      {"no font at all",
       "%PDF-1.4\n1 0 obj\n<</Type /Catalog>>\nendobj\nxref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n"
       "trailer\n<</Size 2 /Root 1 0 R>>\nstartxref\n43\n%%EOF\n"},
      {"not a PDF", "%PDF-1.7\n% a small but real start\n"},
  };
  for (const auto& c : cases) EXPECT_FALSE(pdf_fonts::subset_fonts(c.pdf).has_value()) << c.what;

  TempDir dir;
  const fs::path file = dir / "kept.pdf";
  std::ofstream(file, std::ios::binary) << cases[0].pdf;
  auto compacted = pdf_fonts::compact_pdf_file(file.string());
  // Declining is not an error for the file function: it succeeds, reports zero fonts and leaves
  // the bytes as they were.
  ASSERT_TRUE(compacted) << compacted.error();
  EXPECT_EQ(compacted->fonts_subset, 0u);
  EXPECT_EQ(read_file(file.string()), cases[0].pdf);
}
