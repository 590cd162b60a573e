#include "core/connection_security/secret_cache.hpp"

#include "base/utf8.hpp"
#include "core/connection_security/secret_output.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::connection_security {

SecretCache::~SecretCache() {
  for (auto& [key, entry] : entries_) platform::wipe_string(entry.secret);
}

std::optional<std::string> SecretCache::lookup(SecretManager manager, const std::string& reference,
                                               Clock::time_point now) {
  std::lock_guard guard(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (now - it->second.fetched_at >= kLifetime) {
      platform::wipe_string(it->second.secret);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  const auto found = entries_.find(Key{manager, reference});
  if (found == entries_.end()) return std::nullopt;
  return found->second.secret;
}

void SecretCache::store(SecretManager manager, const std::string& reference, const std::string& secret,
                        Clock::time_point now) {
  std::lock_guard guard(mutex_);
  Entry& entry = entries_[Key{manager, reference}];
  platform::wipe_string(entry.secret);
  entry.secret = secret;
  entry.fetched_at = now;
}

void SecretCache::forget(SecretManager manager, const std::string& reference) {
  std::lock_guard guard(mutex_);
  const auto found = entries_.find(Key{manager, reference});
  if (found == entries_.end()) return;
  platform::wipe_string(found->second.secret);
  entries_.erase(found);
}

SecretCache& secret_cache() {
  static SecretCache cache;
  return cache;
}

void forget_cached_secret(SecretManager manager, std::string_view reference) {
  secret_cache().forget(manager, std::string(utf8::trim_white_space(reference)));
}

}  // namespace ondrel::connection_security
