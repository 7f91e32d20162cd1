/*
 * Reads, stores and removes secrets in the system keyring for three commands. Arguments are
 * checked on the calling thread, and a bad one is rejected before any keyring work is posted. The
 * rest goes through one shared queue, whose job answers the call after the command has handed it
 * over.
 */
#include "documents/credentials.h"

#include <functional>

#include "base/log.h"
#include "bridge/decode.h"
#include "host/runtime.h"

namespace {

constexpr const char* kLogTag = "credentials";

host::SerialQueue& keyring_queue() {
  static host::SerialQueue queue;
  return queue;
}

void answer_later(host::App& app, host::Invocation& inv, std::function<bridge::Answer()> work) {
  // Captures the responder rather than inv, which may be gone when the job runs. This copy also
  // keeps the responder alive, so the command's return does not count as ending without an answer.
  keyring_queue().post(app.runtime(), [responder = inv.responder, work = std::move(work)] {
    bridge::Answer answer = work();
    if (answer)
      responder->resolve(std::move(answer.value()));
    else
      responder->reject(std::move(answer.error()));
  });
}

Result<std::string> ref_arg(const host::Invocation& inv) {
  auto ref = bridge::text_arg(inv, "credentialRef");
  if (!ref) return err(ref.error());
  if (auto checked = check_credential_ref(*ref); !checked) return err(checked.error());
  return ref;
}

}  // namespace

Status<> check_credential_ref(std::string_view ref) {
  const auto colon = ref.find(':');
  // For "provider:openai" the colon is at 8 of 15 bytes, so both sides have text; ":x" and "a:"
  // fail. Without a colon valid is false and neither loop runs.
  bool valid =
      ref.size() <= kCredentialMaxRefBytes && colon != std::string_view::npos && colon > 0 && colon + 1 < ref.size();
  for (size_t i = 0; valid && i < colon; ++i) valid = ref[i] >= 'a' && ref[i] <= 'z';
  for (size_t i = colon + 1; valid && i < ref.size(); ++i) {
    // Unsigned, so UTF-8 bytes from 0x80 up pass instead of comparing as negative. Later colons
    // pass too: "a:b:c" is accepted.
    const auto c = static_cast<unsigned char>(ref[i]);
    valid = c >= 0x20 && c != 0x7f;
  }
  if (!valid) return err("凭据引用无效：应为「类别:标识」，如 provider:openai");
  return ok();
}

void cmd_credential_get(host::App& app, host::Invocation& inv) {
  auto ref = ref_arg(inv);
  if (!ref) return inv.responder->reject(ref.error());
  answer_later(app, inv, [store = &app.secrets(), ref = std::move(*ref)]() -> bridge::Answer {
    auto found = store->lookup(ref);
    if (!found) {
      base::log_line(kLogTag, "读取 " + ref + " 失败：" + found.error());
      return err("无法从系统钥匙串（Secret Service）读取密钥：" + found.error());
    }
    // A missing entry is a successful null, distinct from a failed lookup, which is rejected.
    if (!found->has_value()) return Json(nullptr);
    return Json(**found);
  });
}

void cmd_credential_set(host::App& app, host::Invocation& inv) {
  auto ref = ref_arg(inv);
  if (!ref) return inv.responder->reject(ref.error());
  auto secret = bridge::text_arg(inv, "secret");
  if (!secret) return inv.responder->reject(secret.error());
  if (secret->empty()) return inv.responder->reject("密钥不能为空");
  // size() counts bytes, so a non-ASCII character uses up more than one.
  if (secret->size() > kCredentialMaxSecretBytes) return inv.responder->reject("密钥过长");
  // Must be built before ref is moved into the closure below.
  std::string label = app.context().product_name + " " + *ref;
  answer_later(app, inv,
               [store = &app.secrets(), ref = std::move(*ref), label = std::move(label),
                secret = std::move(*secret)]() -> bridge::Answer {
                 if (auto stored = store->store(ref, label, secret); !stored) {
                   base::log_line(kLogTag, "保存 " + ref + " 失败：" + stored.error());
                   return err("无法把密钥存入系统钥匙串（Secret Service）：" + stored.error() + "。密钥未保存。");
                 }
                 return Json(nullptr);
               });
}

void cmd_credential_remove(host::App& app, host::Invocation& inv) {
  auto ref = ref_arg(inv);
  if (!ref) return inv.responder->reject(ref.error());
  answer_later(app, inv, [store = &app.secrets(), ref = std::move(*ref)]() -> bridge::Answer {
    if (auto cleared = store->clear(ref); !cleared) {
      base::log_line(kLogTag, "删除 " + ref + " 失败：" + cleared.error());
      return err("无法从系统钥匙串（Secret Service）删除密钥：" + cleared.error());
    }
    return Json(nullptr);
  });
}
