/*
 * Reads minisign keys and signature files and checks a package against them with libsodium.
 * parse_public_key yields the PublicKey that verify_signature needs, and the comment which that
 * answers is then searched with trusted_field. Keys and signatures share one reading path:
 * file_text accepts plain or base64 file text, lines_of splits it, and from_base64 decodes the
 * line wanted. The comment is answered only after both signatures have verified, so callers should
 * pass trusted_field no text from elsewhere.
 */
#include "shell/updater_signature.h"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <sstream>

namespace updates {

namespace {

// Both layouts start with two algorithm letters and an 8-byte key id, followed by the 32-byte key
// (42 bytes in all) or the 64-byte signature (74 bytes).
constexpr size_t kKeyBytes = 2 + 8 + 32;
constexpr size_t kSignatureBytes = 2 + 8 + 64;
constexpr const char* kTrustedPrefix = "trusted comment: ";

// sodium_init answers 1 when the library was already initialised, so any value from 0 up counts as
// ready.
bool sodium_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = sodium_init() >= 0; });
  return ready;
}

Result<std::vector<uint8_t>> from_base64(const std::string& text) {
  // Decoded base64 is shorter than its text, so this size suffices; the vector is cut to the real
  // length afterwards.
  std::vector<uint8_t> out(text.size());
  size_t length = 0;
  // Blanks and line ends are skipped. With no end pointer given, any other leftover character
  // makes the whole decoding fail.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return err("不是合法的 base64 文本");
  out.resize(length);
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Files with CRLF line ends must lose the CR, or it would become part of the trusted comment
    // and its signature would not match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The file text itself, or the file text in base64.
Result<std::string> file_text(const std::string& given, const char* first_line) {
  if (given.rfind(first_line, 0) == 0) return given;
  auto decoded = from_base64(given);
  if (!decoded) return err(decoded.error());
  std::string text(decoded->begin(), decoded->end());
  if (text.rfind(first_line, 0) != 0) return err("不是 minisign 文件");
  return text;
}

}  // namespace

Result<PublicKey> parse_public_key(const std::string& text) {
  if (!sodium_ready()) return err("签名库初始化失败");
  std::string key_line;
  // A bare key line fails in file_text, since it decodes but does not start with the comment line.
  // That failure is no error here: the text is then tried as the key line itself.
  if (auto file = file_text(text, "untrusted comment:")) {
    auto lines = lines_of(*file);
    if (lines.size() < 2) return err("公钥文件缺少密钥行");
    key_line = lines[1];
  } else {
    key_line = text;
  }
  auto bytes = from_base64(key_line);
  if (!bytes || bytes->size() != kKeyBytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return err("不是 minisign 的 Ed25519 公钥");
  PublicKey key;
  // Bytes 2 to 9 are the key id and 10 to 41 the key; the size check above makes both copies stay
  // in range.
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

Result<std::string> verify_signature(const PublicKey& key, const std::string& signature,
                                     const std::vector<uint8_t>& data) {
  if (!sodium_ready()) return err("签名库初始化失败");
  auto file = file_text(signature, "untrusted comment:");
  if (!file) return err("签名" + file.error());
  auto lines = lines_of(*file);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature, in that order.
  if (lines.size() < 4 || lines[2].rfind(kTrustedPrefix, 0) != 0) return err("签名文件不完整");
  auto sig = from_base64(lines[1]);
  if (!sig || sig->size() != kSignatureBytes || (*sig)[0] != 'E' || ((*sig)[1] != 'd' && (*sig)[1] != 'D'))
    return err("签名不是 minisign 的 Ed25519 签名");
  // The id is merely a label, and comparing it gives a clearer error for a wrong key; the proof is
  // the signature check below.
  if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0) return err("签名不是用内置公钥的密钥签的");
  const uint8_t* raw = sig->data() + 10;

  // "ED" means that the 64-byte hash was signed and "Ed" the data itself, so `message` points at
  // one or the other.
  const bool prehashed = (*sig)[1] == 'D';
  std::vector<uint8_t> hash;
  const uint8_t* message = data.data();
  size_t message_size = data.size();
  if (prehashed) {
    hash.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    message = hash.data();
    message_size = hash.size();
  }
  if (crypto_sign_verify_detached(raw, message, message_size, key.key.data()) != 0) return err("安装包签名校验失败");

  // The trusted comment is signed together with the signature.
  const std::string comment = lines[2].substr(std::strlen(kTrustedPrefix));
  auto global = from_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return err("签名文件的全局签名不合法");
  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // prefix, so a 30-byte comment makes 94 bytes. This ties the comment to this very signature: one
  // taken from another release's file fails here.
  std::vector<uint8_t> bound(raw, raw + crypto_sign_BYTES);
  bound.insert(bound.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), bound.data(), bound.size(), key.key.data()) != 0)
    return err("签名的可信注释校验失败");
  return comment;
}

// The first matching piece wins, and a key matches only at the start of a piece, so "profile:x" is
// not found as "file". A value ends at the first blank or tab.
std::optional<std::string> trusted_field(const std::string& comment, const std::string& key) {
  const std::string lead = key + ":";
  for (size_t start = 0; start < comment.size();) {
    size_t end = comment.find_first_of(" \t", start);
    if (end == std::string::npos) end = comment.size();
    // Strictly longer than the lead, so a bare "file:" with no value counts as absent.
    if (end - start > lead.size() && comment.compare(start, lead.size(), lead) == 0)
      return comment.substr(start + lead.size(), end - start - lead.size());
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace updates
