#pragma once
// The process-wide cache of SSH host keys: the keys the user trusted (as the store keeps them) and
// the keys servers presented that wait for the user's decision. Hosts are compared normalised.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/expected.hpp"
#include "contracts/json.hpp"
#include "core/store/profile_store.hpp"

namespace ondrel::store {

struct SshPublicKey {
  std::string algorithm;           // e.g. "ssh-ed25519"
  std::vector<std::uint8_t> blob;  // the key in SSH wire format
  friend bool operator==(const SshPublicKey&, const SshPublicKey&) = default;
};

// "algorithm base64 [comment]"; none when the text is no OpenSSH public key or the blob names
// another algorithm than the text.
std::optional<SshPublicKey> parse_openssh_public_key(std::string_view text);
// "SHA256:" and the unpadded base64 of the blob's SHA-256 digest.
std::string sha256_fingerprint(const SshPublicKey& key);

// Trimmed, one pair of surrounding brackets removed, ASCII letters lower-cased.
std::string normalize_known_host(std::string_view host);

struct KnownHostRow {
  std::string host;
  std::uint16_t port = 0;
  SshPublicKey key;
};

// Every stored host key in row order; rows with a port out of range or an unreadable key are skipped.
Expected<std::vector<KnownHostRow>, AppError> load_known_host_rows(ProfileStore& store);

struct PendingSshHostKey {
  std::string host;
  std::uint16_t port = 0;
  std::string algorithm;
  std::string fingerprint;
  // {host, port, algorithm, fingerprint}
  Json to_json() const;
};

class KnownHostsCache {
 public:
  // Replaces the stored keys; the pending ones stay.
  void replace_stored(const std::vector<KnownHostRow>& rows);
  std::vector<SshPublicKey> stored_keys(std::string_view host, std::uint16_t port) const;
  void set_pending(std::string_view host, std::uint16_t port, SshPublicKey key);
  void remove_pending(std::string_view host, std::uint16_t port);
  std::optional<PendingSshHostKey> pending_host_key(std::string_view host, std::uint16_t port) const;

 private:
  using Key = std::pair<std::string, std::uint16_t>;
  mutable std::mutex mutex_;
  std::map<Key, std::vector<SshPublicKey>> stored_;
  std::map<Key, SshPublicKey> pending_;
};

// The one cache of the process.
KnownHostsCache& known_hosts_cache();

// Reloads the stored keys from the store; no store or a failed read leaves no stored keys.
void reload_known_hosts_cache(const std::shared_ptr<ProfileStore>& store, KnownHostsCache& cache = known_hosts_cache());

}  // namespace ondrel::store
