// Activation of secure storage: the key moves from the bootstrap file to the credential store, in
// an order that never leaves it in neither place.

#include <gtest/gtest.h>

#include "store_test_support.hpp"

namespace ondrel::store {
namespace {

using testing::read_file;
using testing::start;
using testing::StoreFolder;

platform::SecretBytes stored_key(const StoreFolder& folder) {
  auto secret = folder.credentials->get(kMetadataKeychainService, kMetadataKeychainAccount);
  return secret && secret->has_value() ? **secret : platform::SecretBytes();
}

TEST(SecureStorage, ActivationMovesTheKeyAndSurvivesARestart) {
  StoreFolder folder;
  auto started = start(folder);
  ASSERT_TRUE(started.store.has_value());
  EXPECT_EQ(started.manager.status(), SecureStorageStatus::bootstrap);
  EXPECT_EQ(started.manager.require_secure_storage().error(), secure_storage_required());
  const auto bootstrap = read_file(folder.bootstrap_path());

  auto activated = started.manager.activate(false);
  ASSERT_TRUE(activated.has_value());
  EXPECT_TRUE(*activated);
  EXPECT_EQ(started.manager.status(), SecureStorageStatus::secured);
  EXPECT_TRUE(started.manager.require_secure_storage().has_value());
  EXPECT_FALSE(std::filesystem::exists(folder.bootstrap_path()));
  EXPECT_EQ(stored_key(folder), platform::SecretBytes(bootstrap.data() + 1, 32));

  // Activating again writes nothing.
  const auto writes = folder.credentials->write_count();
  ASSERT_TRUE(started.manager.activate(true).has_value());
  EXPECT_EQ(folder.credentials->write_count(), writes);

  started.store->reset();
  auto restarted = start(folder);
  ASSERT_TRUE(restarted.store.has_value());
  EXPECT_EQ(restarted.manager.status(), SecureStorageStatus::secured);
}

TEST(SecureStorage, ActivationRefusals) {
  struct Case {
    const char* name;
    std::function<void(StoreFolder&)> prepare;
    bool has_user_profiles;
  };
  const std::vector<Case> cases = {
      {"a saved connection exists while the key is in the file", [](StoreFolder&) {}, true},
      {"the credential store answers another secret than written",
       [](StoreFolder& f) { f.credentials->corrupt_writes_with(testing::key_of(99)); }, false},
      {"the credential store cannot be reached", [](StoreFolder& f) { f.credentials->set_unavailable(true); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFolder folder;
    auto started = start(folder);
    ASSERT_TRUE(started.store.has_value());
    const auto bootstrap = read_file(folder.bootstrap_path());
    c.prepare(folder);
    auto activated = started.manager.activate(c.has_user_profiles);
    ASSERT_FALSE(activated.has_value());
    EXPECT_EQ(activated.error(), secure_storage_activation_failed());
    EXPECT_EQ(read_file(folder.bootstrap_path()), bootstrap);
    EXPECT_EQ(started.manager.status(), SecureStorageStatus::bootstrap);
  }
}

TEST(SecureStorage, KeyErrorRefusesActivationAndReadsUnavailable) {
  StoreFolder folder;
  ASSERT_TRUE(start(folder).store.has_value());
  std::filesystem::remove(folder.bootstrap_path());
  auto started = start(folder);
  EXPECT_EQ(started.manager.status(), SecureStorageStatus::unavailable);
  EXPECT_EQ(started.manager.activate(false).error(), secure_storage_activation_failed());
  EXPECT_EQ(started.manager.require_secure_storage().error(), secure_storage_required());
}

// Records every key operation and can stop the run at any of them, as a crash would.
struct Journal {
  std::vector<std::string> operations;
  std::size_t crash_at = SIZE_MAX;
  bool crashed() const { return operations.size() > crash_at; }
};

class JournalledKeychain final : public MetadataKeychain {
 public:
  JournalledKeychain(std::shared_ptr<MetadataKeychain> inner, std::shared_ptr<Journal> journal)
      : inner_(std::move(inner)), journal_(std::move(journal)) {}
  Expected<std::optional<platform::SecretBytes>, AppError> get() override {
    journal_->operations.push_back("keychain get");
    if (journal_->crashed()) return Unexpected(database_key_unavailable());
    return inner_->get();
  }
  Expected<void, AppError> set(const platform::SecretBytes& key) override {
    journal_->operations.push_back("keychain set");
    if (journal_->crashed()) return Unexpected(database_key_unavailable());
    return inner_->set(key);
  }
  Expected<void, AppError> remove() override {
    journal_->operations.push_back("keychain remove");
    if (journal_->crashed()) return Unexpected(database_key_unavailable());
    return inner_->remove();
  }

 private:
  std::shared_ptr<MetadataKeychain> inner_;
  std::shared_ptr<Journal> journal_;
};

class JournalledBootstrap final : public BootstrapKeyStore {
 public:
  explicit JournalledBootstrap(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
  Expected<std::optional<platform::SecretBytes>, AppError> load(const std::filesystem::path& path) override {
    return file_.load(path);
  }
  Expected<void, AppError> store(const std::filesystem::path& path, const platform::SecretBytes& key) override {
    return file_.store(path, key);
  }
  Expected<void, AppError> remove(const std::filesystem::path& path) override {
    journal_->operations.push_back("bootstrap remove");
    if (journal_->crashed()) return Unexpected(secure_storage_activation_failed());
    return file_.remove(path);
  }

 private:
  BootstrapKeyFile file_;
  std::shared_ptr<Journal> journal_;
};

TEST(SecureStorage, ActivationWritesReadsBackAndComparesBeforeDeletingTheFile) {
  // Stop the activation before each of its writes in turn; the next start must still find the key.
  for (std::size_t crash_at = 0; crash_at <= 3; ++crash_at) {
    SCOPED_TRACE(crash_at);
    StoreFolder folder;
    ASSERT_TRUE(start(folder).store.has_value());
    auto journal = std::make_shared<Journal>();
    journal->crash_at = crash_at;
    auto [manager, loader] = SecureStorageManager::create(
        folder.store_path(), folder.bootstrap_path(), std::make_shared<JournalledKeychain>(folder.keychain(), journal),
        std::make_shared<JournalledBootstrap>(journal));
    loader.run();
    auto activated = manager.activate(false);
    EXPECT_EQ(activated.has_value(), crash_at == 3);
    if (crash_at == 3) {
      EXPECT_EQ(journal->operations,
                (std::vector<std::string>{"keychain set", "keychain get", "bootstrap remove"}));
    }
    auto restarted = start(folder);
    ASSERT_TRUE(restarted.store.has_value());
    EXPECT_EQ(restarted.manager.status(),
              crash_at == 3 ? SecureStorageStatus::secured : SecureStorageStatus::bootstrap);
  }
}

}  // namespace
}  // namespace ondrel::store
