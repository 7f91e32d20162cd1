#pragma once
// The page's files as compiled into the program: a key-sorted table of
// brotli streams inside one embedded blob, and the page's script hashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

struct EmbeddedAsset {
  std::string_view key;  // "/index.html", "/assets/index-1a2b3c4d.js"
  uint32_t offset;       // into the blob
  uint32_t size;         // compressed bytes
  uint32_t raw_size;     // bytes once decompressed
};

struct EmbeddedAssets {
  const unsigned char* blob;
  const EmbeddedAsset* entries;  // sorted by key, byte order
  size_t count;
  const std::string_view* script_hashes;  // sorted, one per script
  size_t script_hash_count;
};

// Defined by the generated table linked into the program.
EmbeddedAssets embedded_assets();
