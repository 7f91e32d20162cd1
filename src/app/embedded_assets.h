#pragma once
// The asset source over the table compiled into the program. Every get
// decompresses the whole brotli stream into a fresh buffer; nothing is cached.
#include "app/asset_table.h"
#include "host/host.h"

class EmbeddedAssetSource : public host::AssetSource {
 public:
  explicit EmbeddedAssetSource(EmbeddedAssets table) : table_(table) {}
  std::optional<std::vector<uint8_t>> get(std::string_view key) const override;
  std::vector<std::string> keys() const override;
  std::vector<std::string> script_hashes(std::string_view page_key) const override;

 private:
  EmbeddedAssets table_;
};

// Decompresses one complete brotli stream of a known size.
std::optional<std::vector<uint8_t>> brotli_decompress(const uint8_t* data, size_t size, size_t raw_size);
