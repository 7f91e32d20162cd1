#pragma once
// Secrets the page hands over (API keys of the AI providers, the WeChat
// AppSecret) kept in the desktop's keyring, one per credential reference
// "<kind>:<id>" such as "provider:openai". They never reach the program's
// files or its log. Without a keyring a secret is refused, never kept
// elsewhere. Keyring calls run on a worker, one at a time in arrival order,
// because the keyring may wait for the user to unlock it.
#include <string>
#include <string_view>

#include "base/result.h"
#include "bridge/dispatcher.h"
#include "host/host.h"

// Longest secret and reference accepted.
inline constexpr size_t kCredentialMaxSecretBytes = 16u << 10;
inline constexpr size_t kCredentialMaxRefBytes = 256;

// A reference is a kind of lower-case ASCII letters, ":", then an id of at
// least one character without control characters.
Status<> check_credential_ref(std::string_view ref);

// Commands, handlers answering from the worker: `credential_get`
// {credentialRef} → the secret or null; `credential_set` {credentialRef,
// secret} → null; `credential_remove` {credentialRef} → null.
void cmd_credential_get(host::App& app, host::Invocation& inv);
void cmd_credential_set(host::App& app, host::Invocation& inv);
void cmd_credential_remove(host::App& app, host::Invocation& inv);
