// Activation against a real Secret Service: runs under scripts/with-secret-service.sh (a private
// gnome-keyring); skipped elsewhere.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system_credential_store.hpp"
#include "store_test_support.hpp"

namespace ondrel::store {
namespace {

TEST(SecretServiceStore, ActivationMovesTheKeyIntoTheKeyringAndARestartReadsIt) {
  if (std::getenv("ONDREL_TEST_SECRET_SERVICE") == nullptr) GTEST_SKIP() << "runs under scripts/with-secret-service.sh";
  testing::StoreFolder folder;
  auto keychain = std::make_shared<CredentialStoreMetadataKeychain>(platform::make_system_credential_store());
  ASSERT_TRUE(keychain->remove().has_value());
  {
    auto started = testing::start(folder, keychain);
    ASSERT_TRUE(started.store.has_value());
    const auto bootstrap = testing::read_file(folder.bootstrap_path());
    ASSERT_TRUE(started.manager.activate(false).has_value());
    EXPECT_FALSE(std::filesystem::exists(folder.bootstrap_path()));
    auto entry = keychain->get();
    ASSERT_TRUE(entry.has_value() && entry->has_value());
    EXPECT_EQ(**entry, platform::SecretBytes(bootstrap.data() + 1, 32));
  }
  auto restarted = testing::start(folder, keychain);
  ASSERT_TRUE(restarted.store.has_value());
  EXPECT_EQ(restarted.manager.status(), SecureStorageStatus::secured);
  EXPECT_TRUE(keychain->remove().has_value());
}

}  // namespace
}  // namespace ondrel::store
