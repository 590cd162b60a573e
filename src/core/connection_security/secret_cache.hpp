#pragma once
// Secrets read from a manager, kept in memory for 300 seconds so that reconnecting does not start
// the tool again. One short lock, never held while a tool runs. Secrets are wiped when dropped.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/connection_security/secret_manager.hpp"

namespace ondrel::connection_security {

class SecretCache {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLifetime{300};

  SecretCache() = default;
  SecretCache(const SecretCache&) = delete;
  SecretCache& operator=(const SecretCache&) = delete;
  ~SecretCache();

  // Drops entries aged kLifetime or more, then looks the key up.
  std::optional<std::string> lookup(SecretManager manager, const std::string& reference, Clock::time_point now);
  void store(SecretManager manager, const std::string& reference, const std::string& secret, Clock::time_point now);
  void forget(SecretManager manager, const std::string& reference);

  std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }

 private:
  struct Entry {
    std::string secret;
    Clock::time_point fetched_at;
  };
  using Key = std::pair<SecretManager, std::string>;

  std::mutex mutex_;
  std::map<Key, Entry> entries_;
};

// The process-wide cache, created on first use.
SecretCache& secret_cache();

// Removes the cached secret for (manager, reference trimmed); used after a refused login.
void forget_cached_secret(SecretManager manager, std::string_view reference);

}  // namespace ondrel::connection_security
