/*
 * Reads a short text file whole and wraps it, with its path, in a single JavaScript assignment.
 */
#include "app/start_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/json.h"
#include "base/utf8.h"

std::optional<std::string> start_file_script(const std::string& path, std::size_t max_bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  // One byte more than the limit is requested, so reading a shorter file sets eof and fail but not
  // bad, which is left for real I/O errors.
  text.resize(max_bytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return std::nullopt;
  const auto got = static_cast<std::size_t>(in.gcount());
  // One byte past the limit read: the file is longer than it.
  if (got > max_bytes) return std::nullopt;
  text.resize(got);
  if (!base::is_valid_utf8(text) || !base::is_valid_utf8(path)) return std::nullopt;
  const Json file{{"path", path}, {"text", text}};
  return std::string("window.") + kStartFileGlobal + " = " + file.dump() + ";";
}
