/*
 * Keeps one secret per reference in the desktop keyring through libsecret's blocking calls. Each
 * operation locks the store's one mutex, gets the shared service proxy from connect(), builds an
 * attribute table from the reference, makes its call and turns a GError into an error result. The
 * mutex stays locked for the whole call, so a slow keyring holds up the other operations on the
 * same store.
 */
#include "host/gtk/secret_service_store.h"

#include <libsecret/secret.h>

#include <mutex>

namespace host::gtk {

namespace {

constexpr const char* kRefAttribute = "ref";

// Takes ownership of the error: the message is copied before the free, so callers must not touch
// the pointer afterwards.
std::string take_message(GError* error, const char* fallback) {
  if (!error) return fallback;
  std::string text = error->message ? error->message : fallback;
  g_error_free(error);
  return text;
}

// The attribute table a secret is found by; freed by the caller.
GHashTable* attributes_for(const std::string& ref) {
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  // The table frees its keys and values with g_free, so both must be heap copies, even the
  // constant name.
  g_hash_table_insert(table, g_strdup(kRefAttribute), g_strdup(ref.c_str()));
  return table;
}

}  // namespace

struct SecretServiceStore::Impl {
  // schema.name points into this string, so it must not change once the constructor has set it.
  std::string schema_name;
  SecretSchema schema{};
  std::mutex mu;
  SecretService* service = nullptr;

  // The service proxy on the session bus, made on first use. A failure is
  // not remembered: the next call tries again (the user may start a keyring).
  Result<SecretService*> connect() {
    // The caller holds mu; nothing here locks, and two unguarded first calls could each open a
    // proxy.
    if (service) return service;
    GError* error = nullptr;
    service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) return err(take_message(error, "no Secret Service"));
    return service;
  }
};

SecretServiceStore::SecretServiceStore(std::string app_id) : impl_(std::make_unique<Impl>()) {
  impl_->schema_name = std::move(app_id) + ".Credential";
  impl_->schema.name = impl_->schema_name.c_str();
  impl_->schema.flags = SECRET_SCHEMA_NONE;
  impl_->schema.attributes[0] = {kRefAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
  // The entry with a null name ends the attribute list for libsecret.
  impl_->schema.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
}

SecretServiceStore::~SecretServiceStore() {
  if (impl_->service) g_object_unref(impl_->service);
}

Result<std::optional<std::string>> SecretServiceStore::lookup(const std::string& ref) {
  std::lock_guard lock(impl_->mu);
  auto service = impl_->connect();
  if (!service) return err(service.error());
  GHashTable* attributes = attributes_for(ref);
  GError* error = nullptr;
  SecretValue* value = secret_service_lookup_sync(*service, &impl_->schema, attributes, nullptr, &error);
  g_hash_table_unref(attributes);
  // A missing secret also gives a null value, so the error is checked first to tell failure from
  // absence.
  if (error) return err(take_message(error, "lookup failed"));
  if (!value) return std::optional<std::string>{};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // Copied by length, before the unref frees the bytes, so a zero byte inside the secret survives.
  std::optional<std::string> secret(std::string(bytes, length));
  secret_value_unref(value);
  return secret;
}

Status<> SecretServiceStore::store(const std::string& ref, const std::string& label, const std::string& secret) {
  std::lock_guard lock(impl_->mu);
  auto service = impl_->connect();
  if (!service) return err(service.error());
  GHashTable* attributes = attributes_for(ref);
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  GError* error = nullptr;
  // An item with the same attributes is replaced; the label takes no part in the match.
  gboolean stored = secret_service_store_sync(*service, &impl_->schema, attributes, SECRET_COLLECTION_DEFAULT,
                                              label.c_str(), value, nullptr, &error);
  secret_value_unref(value);
  g_hash_table_unref(attributes);
  if (!stored) return err(take_message(error, "store failed"));
  return ok();
}

Status<> SecretServiceStore::clear(const std::string& ref) {
  std::lock_guard lock(impl_->mu);
  auto service = impl_->connect();
  if (!service) return err(service.error());
  GHashTable* attributes = attributes_for(ref);
  GError* error = nullptr;
  // False without an error means nothing was stored under the reference.
  (void)secret_service_clear_sync(*service, &impl_->schema, attributes, nullptr, &error);
  g_hash_table_unref(attributes);
  if (error) return err(take_message(error, "clear failed"));
  return ok();
}

}  // namespace host::gtk
