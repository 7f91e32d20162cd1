/*
 * Finds a page file by binary search in the compiled-in table and unpacks it. The table must stay
 * sorted in byte order, or lookups miss keys that are present. The source holds only pointers to
 * it and frees nothing.
 */
#include "app/embedded_assets.h"

#include <brotli/decode.h>

#include <algorithm>

std::optional<std::vector<uint8_t>> brotli_decompress(const uint8_t* data, size_t size, size_t raw_size) {
  std::vector<uint8_t> out(raw_size);
  size_t decoded = raw_size;
  // decoded goes in as the room available and comes out as the bytes written. A longer stream
  // fails in the decoder, a shorter one at the comparison.
  if (BrotliDecoderDecompress(size, data, &decoded, out.data()) != BROTLI_DECODER_RESULT_SUCCESS || decoded != raw_size)
    return std::nullopt;
  return out;
}

std::optional<std::vector<uint8_t>> EmbeddedAssetSource::get(std::string_view key) const {
  const EmbeddedAsset* begin = table_.entries;
  const EmbeddedAsset* end = table_.entries + table_.count;
  auto it = std::lower_bound(begin, end, key, [](const EmbeddedAsset& e, std::string_view k) { return e.key < k; });
  // lower_bound may land on a neighbour: "/b" looked up among "/a" and "/c" finds "/c".
  if (it == end || it->key != key) return std::nullopt;
  return brotli_decompress(table_.blob + it->offset, it->size, it->raw_size);
}

std::vector<std::string> EmbeddedAssetSource::keys() const {
  std::vector<std::string> out;
  out.reserve(table_.count);
  for (size_t i = 0; i < table_.count; ++i) out.emplace_back(table_.entries[i].key);
  return out;
}

std::vector<std::string> EmbeddedAssetSource::script_hashes(std::string_view) const {
  // The page's inline scripts and styles carry no hashes of their own, so
  // every page gets the scripts' list.
  std::vector<std::string> out;
  for (size_t i = 0; i < table_.script_hash_count; ++i) out.emplace_back(table_.script_hashes[i]);
  return out;
}
