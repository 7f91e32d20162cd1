#pragma once
// Signatures of update packages, in the format of the minisign tool: an
// Ed25519 signature of the package (or of its BLAKE2b-512 hash, the
// "prehashed" form), plus a second signature binding the trusted comment to
// it. A package is installed only after both verify with the public key the
// program was built with.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace updates {

struct PublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

// A public key as the built-in configuration holds it: the base64 text of a
// minisign public-key file. The bare key line (base64 of the 42 key bytes)
// is read as well.
Result<PublicKey> parse_public_key(const std::string& text);

// Checks `signature` (the base64 text of a minisign signature file, or the
// file's text itself) over `data`. Answers the trusted comment, which the
// signature covers as well; an error says why it does not verify.
Result<std::string> verify_signature(const PublicKey& key, const std::string& signature,
                                     const std::vector<uint8_t>& data);

// The fields of a trusted comment: "key:value" pieces separated by tabs or
// blanks ("timestamp:1700000000\tfile:ravlomd-1.0.6\tversion:1.0.6").
// None when the comment has no such field.
std::optional<std::string> trusted_field(const std::string& comment, const std::string& key);

}  // namespace updates
