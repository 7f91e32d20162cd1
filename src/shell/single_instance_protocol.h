#pragma once
// The message a later start of the program sends to the running instance:
// its whole argument list and its working folder. A frame is a 4-byte
// big-endian length followed by that many bytes of JSON
// {"v":1,"args":[...],"cwd":"..."}; anything else is refused.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace single_instance {

struct HandOver {
  std::vector<std::string> args;
  std::string cwd;
  bool operator==(const HandOver&) const = default;
};

// The application identifier the instance is keyed by when none is configured.
inline constexpr const char* kDefaultIdentifier = "com.ravlo.md";

inline constexpr size_t kHeaderBytes = 4;
// Far above any real command line, and small enough that a stray writer
// cannot make the running instance hold a large buffer.
inline constexpr uint32_t kMaxPayloadBytes = 1u << 20;
// The byte the running instance answers once it has taken a message.
inline constexpr unsigned char kAccepted = 0x06;

// The whole frame; an error when the message would exceed the cap.
Result<std::string> encode_frame(const HandOver& message);
// The payload length announced by a header; refuses empty and oversized ones.
Result<uint32_t> decode_header(std::string_view header);
// The message of a payload, strictly: exactly the three keys, the known
// version, text arguments without NUL, valid UTF-8, nothing trailing.
Result<HandOver> decode_payload(std::string_view payload);
// Header and payload together, with nothing before or after.
Result<HandOver> decode_frame(std::string_view frame);
// Only a process of the same user may hand over (or be handed to).
bool peer_allowed(uid_t peer_uid, uid_t own_uid);

}  // namespace single_instance
