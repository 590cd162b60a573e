#include "core/store/known_hosts_cache.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "base/utf8.hpp"

namespace ondrel::store {
namespace {

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out(text.size() / 4 * 3);
  const int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
  if (written < 0) return std::nullopt;
  std::size_t size = static_cast<std::size_t>(written);
  // EVP_DecodeBlock counts the bytes that stand for padding.
  if (text.back() == '=') --size;
  if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

std::string encode_base64_unpadded(const unsigned char* bytes, std::size_t size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(written));
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

// The algorithm name at the start of a wire-format key blob.
std::optional<std::string> blob_algorithm(const std::vector<std::uint8_t>& blob) {
  if (blob.size() < 4) return std::nullopt;
  const std::size_t length = (std::size_t{blob[0]} << 24) | (std::size_t{blob[1]} << 16) |
                             (std::size_t{blob[2]} << 8) | std::size_t{blob[3]};
  if (length == 0 || length > blob.size() - 4) return std::nullopt;
  return std::string(blob.begin() + 4, blob.begin() + 4 + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

std::optional<SshPublicKey> parse_openssh_public_key(std::string_view text) {
  text = utf8::trim_white_space(text);
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  const std::string_view algorithm = text.substr(0, space);
  std::string_view rest = text.substr(space + 1);
  const std::size_t end = rest.find(' ');
  const std::string_view encoded = rest.substr(0, end);
  auto blob = decode_base64(encoded);
  if (!blob) return std::nullopt;
  auto named = blob_algorithm(*blob);
  if (!named || *named != algorithm) return std::nullopt;
  return SshPublicKey{std::string(algorithm), std::move(*blob)};
}

std::string sha256_fingerprint(const SshPublicKey& key) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(key.blob.data(), key.blob.size(), digest);
  return "SHA256:" + encode_base64_unpadded(digest, sizeof digest);
}

std::string normalize_known_host(std::string_view host) {
  std::string_view trimmed = utf8::trim_white_space(host);
  if (trimmed.size() > 1 && trimmed.front() == '[' && trimmed.back() == ']') {
    trimmed = trimmed.substr(1, trimmed.size() - 2);
  }
  std::string normalized(trimmed);
  for (char& c : normalized) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return normalized;
}

Expected<std::vector<KnownHostRow>, AppError> load_known_host_rows(ProfileStore& store) {
  using Result = Expected<std::vector<KnownHostRow>, AppError>;
  return store.with_connection([](sqlite3* db) -> Result {
    auto statement = Statement::prepare(db, "SELECT host, port, public_key FROM ssh_known_hosts");
    if (!statement) return Unexpected(profile_store_unavailable());
    std::vector<KnownHostRow> rows;
    for (;;) {
      auto row = statement->step();
      if (!row) return Unexpected(profile_store_unavailable());
      if (!*row) return rows;
      const std::int64_t port = statement->column_int(1);
      auto key = parse_openssh_public_key(statement->column_text(2));
      if (port < 0 || port > 65535 || !key) continue;
      rows.push_back(KnownHostRow{statement->column_text(0), static_cast<std::uint16_t>(port), std::move(*key)});
    }
  });
}

Json PendingSshHostKey::to_json() const {
  Json value = Json::object();
  value["host"] = host;
  value["port"] = port;
  value["algorithm"] = algorithm;
  value["fingerprint"] = fingerprint;
  return value;
}

void KnownHostsCache::replace_stored(const std::vector<KnownHostRow>& rows) {
  std::map<Key, std::vector<SshPublicKey>> grouped;
  for (const auto& row : rows) grouped[{normalize_known_host(row.host), row.port}].push_back(row.key);
  std::lock_guard lock(mutex_);
  stored_.swap(grouped);
}

std::vector<SshPublicKey> KnownHostsCache::stored_keys(std::string_view host, std::uint16_t port) const {
  std::lock_guard lock(mutex_);
  const auto found = stored_.find({normalize_known_host(host), port});
  return found == stored_.end() ? std::vector<SshPublicKey>{} : found->second;
}

void KnownHostsCache::set_pending(std::string_view host, std::uint16_t port, SshPublicKey key) {
  std::lock_guard lock(mutex_);
  pending_[{normalize_known_host(host), port}] = std::move(key);
}

void KnownHostsCache::remove_pending(std::string_view host, std::uint16_t port) {
  std::lock_guard lock(mutex_);
  pending_.erase({normalize_known_host(host), port});
}

std::optional<PendingSshHostKey> KnownHostsCache::pending_host_key(std::string_view host, std::uint16_t port) const {
  const std::string normalized = normalize_known_host(host);
  std::lock_guard lock(mutex_);
  const auto found = pending_.find({normalized, port});
  if (found == pending_.end()) return std::nullopt;
  return PendingSshHostKey{normalized, port, found->second.algorithm, sha256_fingerprint(found->second)};
}

KnownHostsCache& known_hosts_cache() {
  static KnownHostsCache cache;
  return cache;
}

void reload_known_hosts_cache(const std::shared_ptr<ProfileStore>& store, KnownHostsCache& cache) {
  std::vector<KnownHostRow> rows;
  if (store) {
    if (auto loaded = load_known_host_rows(*store)) rows = std::move(*loaded);
  }
  cache.replace_stored(rows);
}

}  // namespace ondrel::store
