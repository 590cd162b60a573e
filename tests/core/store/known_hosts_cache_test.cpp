// The SSH known-host cache: OpenSSH key lines, fingerprints (checked against ssh-keygen's output),
// host normalisation, reloads from the store and pending keys.

#include <gtest/gtest.h>

#include "core/store/known_hosts_cache.hpp"
#include "store_test_support.hpp"

namespace ondrel::store {
namespace {

// Keys made with ssh-keygen; fingerprints as `ssh-keygen -lf` printed them.
constexpr const char* kEd25519 =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAION1N18z6PoAsKbmejjnI1Y9hGpqv+3LRyDVago77AI7 test";
constexpr const char* kRsa =
    "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAAAgQDGbgXpbj0Iwfoao1UypcHUisux1WI9L6FoZA37EcpxafuQXc4LjTKed2NdbzhsP5jzCrn+WU2ar"
    "qWB8XoYgAslx8ILd7kYXkRjyz0WhsosvIKa2EBhvS5LSK8RduYNrX3O/tfGK1gq2CzHglagdu8Sj0/j4w7a0bKqmbVd3gXZvw==";
constexpr const char* kEcdsa =
    "ecdsa-sha2-nistp256 AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBEhdlw1wzPBauD2kKO7QwSwpkVHMB0CWKDmPeMet"
    "KNQvRSWxVvi9Ij5OrnH8BH5tLrRJYXSM8b0fxbT/fFTvdSo=";

TEST(KnownHosts, ParsesKeyLinesAndPrintsOpenSshFingerprints) {
  const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
      {kEd25519, "ssh-ed25519", "SHA256:vI6GebcTKPgCGTuqUVOEUNBljtvmrW8qKSDexlc7v9w"},
      {kRsa, "ssh-rsa", "SHA256:4dvsSgeGqEosdk3HZ7QtYjUo55gLYcireGCCxxFM6iM"},
      {kEcdsa, "ecdsa-sha2-nistp256", "SHA256:4h/S9MrGSPwx5NXE/IjX9b+BqEFlEFRuAj69GX7KX7M"},
  };
  for (const auto& [line, algorithm, fingerprint] : cases) {
    auto key = parse_openssh_public_key(line);
    ASSERT_TRUE(key.has_value()) << line;
    EXPECT_EQ(key->algorithm, algorithm);
    EXPECT_EQ(sha256_fingerprint(*key), fingerprint);
  }
}

TEST(KnownHosts, RefusesTextThatIsNoKey) {
  for (const char* text : {"", "ssh-ed25519", "ssh-ed25519 !!!!", "ssh-ed25519 AAAA",
                           // the blob names ssh-ed25519, the text another algorithm
                           "ssh-rsa AAAAC3NzaC1lZDI1NTE5AAAAION1N18z6PoAsKbmejjnI1Y9hGpqv+3LRyDVago77AI7"}) {
    EXPECT_FALSE(parse_openssh_public_key(text).has_value()) << text;
  }
}

TEST(KnownHosts, NormalisesHosts) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"[DB.Example.COM]", "db.example.com"}, {"  db.example.com \t", "db.example.com"},
      {"[", "["},  {"[]", ""}, {"[::1]", "::1"}, {"ÄBC", "Äbc"},
  };
  for (const auto& [host, normalized] : cases) EXPECT_EQ(normalize_known_host(host), normalized) << host;
}

TEST(KnownHosts, ReloadGroupsStoredRowsAndKeepsPendingKeys) {
  testing::StoreFolder folder;
  auto started = testing::start(folder);
  ASSERT_TRUE(started.store.has_value());
  {
    auto lock = (*started.store)->ensure_usable();
    testing::exec(lock->connection(),
                  std::string("INSERT INTO ssh_known_hosts (host, port, algorithm, public_key) VALUES ") +
                      "('[Bastion.Example]', 22, 'ssh-ed25519', '" + kEd25519 + "'),"
                      "('bastion.example', 22, 'ssh-rsa', '" + kRsa + "'),"
                      "('bastion.example', 2222, 'ecdsa-sha2-nistp256', '" + kEcdsa + "'),"
                      "('broken.example', 22, 'ssh-ed25519', 'not a key')");
  }
  KnownHostsCache cache;
  cache.set_pending(" BASTION.example ", 22, *parse_openssh_public_key(kEcdsa));
  reload_known_hosts_cache(*started.store, cache);

  const auto keys = cache.stored_keys("bastion.example", 22);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].algorithm, "ssh-ed25519");
  EXPECT_EQ(keys[1].algorithm, "ssh-rsa");
  EXPECT_EQ(cache.stored_keys("[bastion.example]", 2222).size(), 1u);
  EXPECT_TRUE(cache.stored_keys("broken.example", 22).empty());

  auto pending = cache.pending_host_key("[Bastion.Example]", 22);
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(json::to_compact_text_lossy(pending->to_json()),
            R"({"host":"bastion.example","port":22,"algorithm":"ecdsa-sha2-nistp256",)"
            R"("fingerprint":"SHA256:4h/S9MrGSPwx5NXE/IjX9b+BqEFlEFRuAj69GX7KX7M"})");
  EXPECT_FALSE(cache.pending_host_key("bastion.example", 2222).has_value());

  // A reload without a store empties the stored keys only.
  reload_known_hosts_cache(nullptr, cache);
  EXPECT_TRUE(cache.stored_keys("bastion.example", 22).empty());
  EXPECT_TRUE(cache.pending_host_key("bastion.example", 22).has_value());
  cache.remove_pending("bastion.example", 22);
  EXPECT_FALSE(cache.pending_host_key("bastion.example", 22).has_value());
}

}  // namespace
}  // namespace ondrel::store
