/*
 * Turns a hand-over message into a length-prefixed frame and back, refusing malformed input with
 * an error result. A reader that gets bytes piecemeal can call decode_header first to learn how
 * much to read, then decode_payload; decode_frame chains both for a complete buffer. Nothing is
 * kept between calls.
 */
#include "shell/single_instance_protocol.h"

#include "base/json.h"

namespace single_instance {

Result<std::string> encode_frame(const HandOver& message) {
  Json body = Json::object();
  body["v"] = 1;
  body["args"] = message.args;
  body["cwd"] = message.cwd;
  // Ill-formed UTF-8 in an argument or folder becomes U+FFFD here; the default handler would throw
  // instead.
  std::string payload = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (payload.size() > kMaxPayloadBytes) return err("交接消息过大：" + std::to_string(payload.size()) + " 字节");
  std::string frame;
  frame.reserve(kHeaderBytes + payload.size());
  // The cap check above must come first: it ensures the size fits 32 bits. A 300-byte payload gets
  // the header 00 00 01 2C.
  auto n = static_cast<uint32_t>(payload.size());
  frame.push_back(static_cast<char>((n >> 24) & 0xFF));
  frame.push_back(static_cast<char>((n >> 16) & 0xFF));
  frame.push_back(static_cast<char>((n >> 8) & 0xFF));
  frame.push_back(static_cast<char>(n & 0xFF));
  frame += payload;
  return frame;
}

Result<uint32_t> decode_header(std::string_view header) {
  if (header.size() != kHeaderBytes) return err("消息头不完整");
  uint32_t n = 0;
  // Without the unsigned cast, a byte of 0x80 or more could sign-extend and overwrite the higher
  // bits.
  for (char c : header) n = (n << 8) | static_cast<unsigned char>(c);
  if (n == 0) return err("消息为空");
  if (n > kMaxPayloadBytes) return err("消息过大：" + std::to_string(n) + " 字节");
  return n;
}

Result<HandOver> decode_payload(std::string_view payload) {
  // The parser refuses ill-formed UTF-8 and anything after the value.
  Json body = Json::parse(payload, nullptr, false);
  if (body.is_discarded()) return err("消息不是有效的 JSON");
  if (!body.is_object() || body.size() != 3) return err("消息结构不符");
  auto v = body.find("v");
  auto args = body.find("args");
  auto cwd = body.find("cwd");
  if (v == body.end() || args == body.end() || cwd == body.end()) return err("消息结构不符");
  // Parsing stores a plain 1 as unsigned, so -1, 1.0 and "1" all fail here.
  if (!v->is_number_unsigned() || v->get<uint64_t>() != 1) return err("消息版本不符");
  if (!args->is_array() || !cwd->is_string()) return err("消息结构不符");
  HandOver out;
  for (const auto& a : *args) {
    if (!a.is_string()) return err("参数不是文本");
    std::string text = a.get<std::string>();
    if (text.find('\0') != std::string::npos) return err("参数含有 NUL");
    out.args.push_back(std::move(text));
  }
  out.cwd = cwd->get<std::string>();
  if (out.cwd.find('\0') != std::string::npos) return err("工作目录含有 NUL");
  return out;
}

Result<HandOver> decode_frame(std::string_view frame) {
  if (frame.size() < kHeaderBytes) return err("消息头不完整");
  auto n = decode_header(frame.substr(0, kHeaderBytes));
  if (!n) return err(n.error());
  // The subtraction cannot wrap, since shorter frames were turned away above.
  if (frame.size() - kHeaderBytes != *n) return err("消息长度不符");
  return decode_payload(frame.substr(kHeaderBytes));
}

bool peer_allowed(uid_t peer_uid, uid_t own_uid) { return peer_uid == own_uid; }

}  // namespace single_instance
