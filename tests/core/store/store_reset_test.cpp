// Setting locked data aside: which states allow it, the renamed files, the renewed key.

#include <gtest/gtest.h>

#include <set>

#include "store_test_support.hpp"

namespace ondrel::store {
namespace {

using testing::read_file;
using testing::start;
using testing::StoreFolder;
using testing::write_file;

constexpr std::uint64_t kSeconds = 1700000000;

std::set<std::string> files_in(const StoreFolder& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(StoreReset, MissingKeyMovesTheDataAsideAndStartsWithANewBootstrapKey) {
  StoreFolder folder;
  ASSERT_TRUE(start(folder).store.has_value());
  std::filesystem::remove(folder.bootstrap_path());
  write_file(folder.dir.path() / "ondrel-metadata.sqlite3-journal", {1, 2, 3});
  const auto old_store = read_file(folder.store_path());

  auto started = start(folder);
  ASSERT_EQ(started.store.error(), database_key_missing());
  auto aside = started.manager.set_locked_data_aside_at(kSeconds);
  ASSERT_TRUE(aside.has_value()) << aside.error().message();
  EXPECT_FALSE(*aside);
  EXPECT_EQ(files_in(folder), (std::set<std::string>{"ondrel-metadata.sqlite3.locked-1700000000.bak",
                                                     "ondrel-metadata.sqlite3-journal.locked-1700000000.bak",
                                                     "metadata.bootstrap"}));
  EXPECT_EQ(read_file(folder.dir.path() / "ondrel-metadata.sqlite3.locked-1700000000.bak"), old_store);
  EXPECT_EQ(read_file(folder.bootstrap_path()).size(), 33u);
  EXPECT_EQ(started.manager.status(), SecureStorageStatus::bootstrap);

  auto fresh = started.manager.reopen_store();
  ASSERT_TRUE(fresh.has_value());
  auto lock = (*fresh)->ensure_usable();
  ASSERT_TRUE(lock.has_value());
  EXPECT_EQ(testing::text_of(lock->connection(), "SELECT name FROM workspaces"), "Local");
}

TEST(StoreReset, WrongSecuredKeyKeepsTheCredentialEntry) {
  StoreFolder folder;
  {
    auto first = start(folder);
    ASSERT_TRUE(first.store.has_value());
    ASSERT_TRUE(first.manager.activate(false).has_value());
  }
  const auto other = testing::key_of(42);
  ASSERT_TRUE(folder.credentials->set(kMetadataKeychainService, kMetadataKeychainAccount, other));
  auto started = start(folder);
  ASSERT_EQ(started.store.error(), database_key_invalid());

  auto aside = started.manager.set_locked_data_aside_at(kSeconds);
  ASSERT_TRUE(aside.has_value());
  EXPECT_TRUE(*aside);
  auto entry = folder.credentials->get(kMetadataKeychainService, kMetadataKeychainAccount);
  ASSERT_TRUE(entry && entry->has_value());
  EXPECT_EQ(**entry, other);
  EXPECT_FALSE(std::filesystem::exists(folder.bootstrap_path()));
  ASSERT_TRUE(started.manager.reopen_store().has_value());
  EXPECT_EQ(started.manager.status(), SecureStorageStatus::secured);
  // The next process opens the fresh store with the same credential entry.
  EXPECT_TRUE(start(folder).store.has_value());
}

TEST(StoreReset, DamagedStoreInTheBootstrapStateGetsANewKey) {
  StoreFolder folder;
  {
    auto first = start(folder);
    ASSERT_TRUE(first.store.has_value());
    ASSERT_TRUE((*first.store)->checkpoint());
  }
  auto bytes = read_file(folder.store_path());
  for (std::size_t i = 0; i < 16; ++i) bytes[bytes.size() - 4096 + 1000 + i] ^= 0x5a;
  write_file(folder.store_path(), bytes);
  const auto old_key = read_file(folder.bootstrap_path());

  auto started = start(folder);
  auto aside = started.manager.set_locked_data_aside_at(kSeconds);
  ASSERT_TRUE(aside.has_value()) << aside.error().message();
  EXPECT_FALSE(*aside);
  EXPECT_EQ(read_file(folder.dir.path() / "metadata.bootstrap.locked-1700000000.bak"), old_key);
  EXPECT_NE(read_file(folder.bootstrap_path()), old_key);
  EXPECT_TRUE(started.manager.reopen_store().has_value());
}

TEST(StoreReset, RefusedWhileTheDataCanBeReadOrTheKeyIsOnlyUnreachable) {
  {
    SCOPED_TRACE("healthy store");
    StoreFolder folder;
    auto started = start(folder);
    ASSERT_TRUE(started.store.has_value());
    const auto before = files_in(folder);
    auto aside = started.manager.set_locked_data_aside_at(kSeconds);
    ASSERT_FALSE(aside.has_value());
    EXPECT_EQ(aside.error(), secure_storage_reset_refused());
    EXPECT_EQ(aside.error().message(), "Ondrel only starts fresh when its local data cannot be unlocked or read.");
    EXPECT_EQ(files_in(folder), before);
  }
  {
    SCOPED_TRACE("credential store unreachable");
    StoreFolder folder;
    ASSERT_TRUE(start(folder).store.has_value());
    std::filesystem::remove(folder.bootstrap_path());
    folder.credentials->set_unavailable(true);
    auto started = start(folder);
    ASSERT_EQ(started.store.error(), database_key_unavailable());
    const auto before = files_in(folder);
    EXPECT_EQ(started.manager.set_locked_data_aside_at(kSeconds).error(), secure_storage_reset_refused());
    EXPECT_EQ(files_in(folder), before);
  }
}

TEST(StoreReset, ExistingTargetNameStopsTheResetWithoutRenewingTheKey) {
  StoreFolder folder;
  ASSERT_TRUE(start(folder).store.has_value());
  std::filesystem::remove(folder.bootstrap_path());
  write_file(folder.dir.path() / "ondrel-metadata.sqlite3.locked-1700000000.bak", {7});
  auto started = start(folder);
  auto aside = started.manager.set_locked_data_aside_at(kSeconds);
  ASSERT_FALSE(aside.has_value());
  EXPECT_EQ(aside.error(), secure_storage_reset_failed());
  EXPECT_TRUE(std::filesystem::exists(folder.store_path()));
  EXPECT_FALSE(std::filesystem::exists(folder.bootstrap_path()));
  EXPECT_EQ(started.manager.status(), SecureStorageStatus::unavailable);
}

}  // namespace
}  // namespace ondrel::store
