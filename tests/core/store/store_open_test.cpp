// Opening the store with its key: first start, reopen, wrong and missing keys, bad key files, the
// encrypted header and a damaged page.

#include <gtest/gtest.h>

#include <cstring>

#include "core/store/schema_migrations.hpp"
#include "store_test_support.hpp"

namespace ondrel::store {
namespace {

using testing::int_of;
using testing::read_file;
using testing::start;
using testing::StoreFolder;
using testing::write_file;

template <class Inspect>
void inspect(const std::shared_ptr<ProfileStore>& store, Inspect inspect) {
  ASSERT_NE(store, nullptr);
  auto lock = store->ensure_usable();
  ASSERT_TRUE(lock.has_value());
  inspect(lock->connection());
}

TEST(StoreOpen, FirstStartWritesABootstrapKeyAndAnEncryptedStore) {
  StoreFolder folder;
  auto started = start(folder);
  ASSERT_TRUE(started.store.has_value());
  EXPECT_EQ(started.manager.status(), SecureStorageStatus::bootstrap);

  const auto bootstrap = read_file(folder.bootstrap_path());
  ASSERT_EQ(bootstrap.size(), 33u);
  EXPECT_EQ(bootstrap[0], 0x01);
  EXPECT_EQ(folder.credentials->write_count(), 0u);  // the credential store is not touched

  ASSERT_TRUE((*started.store)->seed_sample_profile(folder.dir.path() / "samples" / "ondrel-sample.db").has_value());
  started.store->reset();  // close the connection so every page is in the main file or its WAL
  ASSERT_TRUE(start(folder).store.has_value());

  // Neither the header nor any page may read as plain SQLite.
  const auto file = read_file(folder.store_path());
  ASSERT_GE(file.size(), 16u);
  EXPECT_NE(std::memcmp(file.data(), "SQLite format 3", 15), 0);
  auto plain = SqliteConnection::open(folder.store_path().string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(plain.has_value());
  auto read = query_int(plain->get(), "SELECT COUNT(*) FROM sqlite_master");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().primary_code(), SQLITE_NOTADB);
}

TEST(StoreOpen, ReopenUsesTheSameKeyAndKeepsRows) {
  StoreFolder folder;
  {
    auto first = start(folder);
    ASSERT_TRUE(first.store.has_value());
    ASSERT_TRUE((*first.store)->seed_sample_profile("/tmp/sample.db").has_value());
  }
  const auto key_before = read_file(folder.bootstrap_path());
  auto second = start(folder);
  ASSERT_TRUE(second.store.has_value());
  EXPECT_EQ(read_file(folder.bootstrap_path()), key_before);
  EXPECT_EQ((*second.store)->has_sample_profile().value_or(false), true);
  EXPECT_EQ((*second.store)->has_user_profiles().value_or(true), false);
}

TEST(StoreOpen, KeyProblemsBecomeTheOpeningError) {
  struct Case {
    const char* name;
    std::function<void(StoreFolder&)> damage;
    ErrorCode expected;
    SecureStorageStatus status;
  };
  auto replace_bootstrap = [](std::vector<std::uint8_t> bytes) {
    return [bytes](StoreFolder& folder) { write_file(folder.bootstrap_path(), bytes); };
  };
  std::vector<std::uint8_t> wrong_key(33, 0x5a);
  wrong_key[0] = 0x01;
  std::vector<std::uint8_t> version_two(33, 0x5a);
  version_two[0] = 0x02;
  const std::vector<Case> cases = {
      {"wrong key in the bootstrap file", replace_bootstrap(wrong_key), ErrorCode::database_key_invalid,
       SecureStorageStatus::bootstrap},
      {"bootstrap file of 32 bytes", replace_bootstrap(std::vector<std::uint8_t>(32, 0x01)),
       ErrorCode::secure_storage_activation_failed, SecureStorageStatus::unavailable},
      {"bootstrap file of 34 bytes", replace_bootstrap(std::vector<std::uint8_t>(34, 0x01)),
       ErrorCode::secure_storage_activation_failed, SecureStorageStatus::unavailable},
      {"bootstrap file of another format", replace_bootstrap(version_two), ErrorCode::secure_storage_activation_failed,
       SecureStorageStatus::unavailable},
      {"no key anywhere", [](StoreFolder& f) { std::filesystem::remove(f.bootstrap_path()); },
       ErrorCode::database_key_missing, SecureStorageStatus::unavailable},
      {"credential secret of 16 bytes",
       [](StoreFolder& f) {
         std::filesystem::remove(f.bootstrap_path());
         ASSERT_TRUE(f.credentials->set(kMetadataKeychainService, kMetadataKeychainAccount, platform::SecretBytes(16)));
       },
       ErrorCode::database_key_invalid, SecureStorageStatus::unavailable},
      {"wrong key in the credential store",
       [](StoreFolder& f) {
         std::filesystem::remove(f.bootstrap_path());
         ASSERT_TRUE(f.credentials->set(kMetadataKeychainService, kMetadataKeychainAccount, testing::key_of(9)));
       },
       ErrorCode::database_key_invalid, SecureStorageStatus::secured},
      {"credential store unreachable",
       [](StoreFolder& f) {
         std::filesystem::remove(f.bootstrap_path());
         f.credentials->set_unavailable(true);
       },
       ErrorCode::database_key_unavailable, SecureStorageStatus::unavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFolder folder;
    ASSERT_TRUE(start(folder).store.has_value());
    c.damage(folder);
    const auto file_before = read_file(folder.store_path());
    auto started = start(folder);
    ASSERT_FALSE(started.store.has_value());
    EXPECT_EQ(started.store.error(), AppError::of(c.expected));
    EXPECT_EQ(started.manager.status(), c.status);
    EXPECT_EQ(read_file(folder.store_path()), file_before);  // nothing was written to the file
  }
}

TEST(StoreOpen, MissingKeyCreatesNothing) {
  StoreFolder folder;
  ASSERT_TRUE(start(folder).store.has_value());
  std::filesystem::remove(folder.bootstrap_path());
  auto started = start(folder);
  ASSERT_FALSE(started.store.has_value());
  EXPECT_EQ(started.store.error().message(), "The encryption key for Ondrel's existing local data is missing.");
  EXPECT_FALSE(std::filesystem::exists(folder.bootstrap_path()));
  EXPECT_EQ(folder.credentials->write_count(), 0u);
}

TEST(StoreOpen, WrongKeyOnANewFileIsNotAKeyError) {
  // A probe failure on a file that did not exist before the open is no key mismatch.
  StoreFolder folder;
  testing::write_file(folder.dir.path() / "garbage.db", std::vector<std::uint8_t>(4096, 0x33));
  auto opened = open_keyed_store(folder.dir.path() / "garbage.db", testing::key_of(1), false);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), profile_store_unavailable());
  auto existing = open_keyed_store(folder.dir.path() / "garbage.db", testing::key_of(1), true);
  ASSERT_FALSE(existing.has_value());
  EXPECT_EQ(existing.error(), database_key_invalid());
}

TEST(StoreOpen, BusyFileDuringTheProbeIsUnavailableNotAKeyError) {
  StoreFolder folder;
  ASSERT_TRUE(start(folder).store.has_value());
  const auto key = read_file(folder.bootstrap_path());
  const platform::SecretBytes store_key(key.data() + 1, 32);
  // Another connection holds an exclusive lock, as another process would.
  auto holder = testing::raw_open(folder.store_path(), store_key);
  testing::exec(holder.get(), "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE held (x);");
  auto connection = SqliteConnection::open(folder.store_path().string(), kStoreOpenFlags);
  ASSERT_TRUE(connection.has_value());
  ASSERT_EQ(sqlite3_key(connection->get(), store_key.data(), 32), SQLITE_OK);
  testing::exec(connection->get(), "PRAGMA cipher_compatibility = 4;");
  auto probed = probe_store_unlock(connection->get(), true);
  ASSERT_FALSE(probed.has_value());
  EXPECT_EQ(probed.error(), profile_store_unavailable());
}

TEST(StoreOpen, IntegrityRowsReadOkInAnyCaseOrNoRowsAtAll) {
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{}, true},
      {{"ok"}, true},
      {{"OK", "Ok", "oK"}, true},
      {{"ok", "HMAC verification failed for page 3"}, false},
      {{"okay"}, false},
      {{""}, false},
  };
  for (const auto& [rows, verified] : cases) {
    EXPECT_EQ(integrity_rows_verified(rows), verified) << ::testing::PrintToString(rows);
  }
}

// Flips bytes in the middle of a page of a closed store, as disk damage would.
void damage_page(const std::filesystem::path& path, std::size_t page) {
  auto bytes = read_file(path);
  const std::size_t at = page * 4096 + 2000;
  ASSERT_GT(bytes.size(), at + 16);
  for (std::size_t i = 0; i < 16; ++i) bytes[at + i] ^= 0xff;
  write_file(path, bytes);
}

TEST(StoreOpen, DamagedPageIsCaughtByTheIntegrityCheck) {
  StoreFolder folder;
  {
    auto started = start(folder);
    ASSERT_TRUE(started.store.has_value());
    ASSERT_TRUE((*started.store)->checkpoint());
  }
  const auto key_file = read_file(folder.bootstrap_path());
  const platform::SecretBytes key(key_file.data() + 1, 32);

  // A copy of the store with one damaged page.
  const auto copy = folder.dir.path() / "copy.sqlite3";
  std::filesystem::copy_file(folder.store_path(), copy);
  const std::size_t pages = read_file(copy).size() / 4096;
  ASSERT_GT(pages, 3u);
  damage_page(copy, pages - 2);

  auto connection = open_and_unlock(copy, key, true);
  ASSERT_TRUE(connection.has_value());
  auto checked = check_store_integrity(connection->get());
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), database_corrupt());
  EXPECT_EQ(checked.error().message(), "Ondrel's encrypted local data could not be verified.");

  // The original is untouched and verifies.
  auto original = open_and_unlock(folder.store_path(), key, true);
  ASSERT_TRUE(original.has_value());
  EXPECT_TRUE(check_store_integrity(original->get()).has_value());

  // The full open reports the damage.
  auto verified = open_keyed_store_verified(copy, key, true);
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error(), database_corrupt());
}

TEST(StoreOpen, DamagedFirstPageReadsAsAKeyThatDoesNotFit) {
  StoreFolder folder;
  {
    auto started = start(folder);
    ASSERT_TRUE(started.store.has_value());
    ASSERT_TRUE((*started.store)->checkpoint());
  }
  damage_page(folder.store_path(), 0);
  auto started = start(folder);
  ASSERT_FALSE(started.store.has_value());
  // Page 1 is what the probe reads: SQLCipher cannot tell its damage from a key that does not fit.
  EXPECT_EQ(started.store.error(), database_key_invalid());
}

TEST(StoreSeed, SampleConnectionIsSeededOnceAndNotBroughtBack) {
  StoreFolder folder;
  auto started = start(folder);
  ASSERT_TRUE(started.store.has_value());
  auto& store = **started.store;
  ASSERT_TRUE(store.seed_sample_profile("/data/samples/ondrel-sample.db").has_value());
  inspect(*started.store, [](sqlite3* db) {
    EXPECT_EQ(testing::text_of(db,
                               "SELECT custom_name || '|' || accent_color || '|' || engine || '|' || host || '|' || port ||"
                               " '|' || database_name || '|' || ssl_mode || '|' || connect_timeout_seconds || '|' ||"
                               " auto_connect || '|' || locked || '|' || is_sample || '|' || sort_order FROM connection_profiles"),
              "Sample coffee shop|emerald|sqlite|local|1|/data/samples/ondrel-sample.db|disable|10|0|1|1|0");
    testing::exec(db, "DELETE FROM connection_profiles");
  });
  ASSERT_TRUE(store.seed_sample_profile("/data/samples/ondrel-sample.db").has_value());
  EXPECT_EQ(store.has_sample_profile().value_or(true), false);
}

TEST(StoreSeed, NameTakenInAnyCaseOrNoEnvironmentStillWritesTheMarker) {
  for (const bool without_environment : {false, true}) {
    SCOPED_TRACE(without_environment ? "no environment" : "name taken");
    StoreFolder folder;
    auto started = start(folder);
    ASSERT_TRUE(started.store.has_value());
    inspect(*started.store, [&](sqlite3* db) {
      if (without_environment) {
        testing::exec(db, "DELETE FROM environments");
      } else {
        testing::exec(db,
                      "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host,"
                      " port, database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, sort_order)"
                      " SELECT 'p1', id, 'SAMPLE COFFEE SHOP', 'blue', 'postgresql', 'h', 5432, 'd', 'u', 'prefer', 5,"
                      " 0, 0 FROM environments");
      }
    });
    ASSERT_TRUE((*started.store)->seed_sample_profile("/s.db").has_value());
    inspect(*started.store, [&](sqlite3* db) {
      EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM connection_profiles WHERE is_sample = 1"), 0);
      EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM application_markers WHERE name = 'sample_connection_seeded'"), 1);
    });
  }
}

TEST(StoreLock, FailureWhileHoldingTheLockPoisonsTheStore) {
  StoreFolder folder;
  auto started = start(folder);
  ASSERT_TRUE(started.store.has_value());
  auto& store = **started.store;
  try {
    auto lock = store.ensure_usable();
    ASSERT_TRUE(lock.has_value());
    throw std::runtime_error("failed while holding the store");
  } catch (const std::runtime_error&) {
  }
  auto after = store.has_user_profiles();
  ASSERT_FALSE(after.has_value());
  EXPECT_EQ(after.error(), profile_store_unavailable());
  EXPECT_FALSE(store.checkpoint());
}

TEST(StoreLock, CheckpointDoesNotWaitForABusyStore) {
  StoreFolder folder;
  auto started = start(folder);
  ASSERT_TRUE(started.store.has_value());
  auto& store = **started.store;
  {
    auto held = store.ensure_usable();
    ASSERT_TRUE(held.has_value());
    EXPECT_FALSE(store.checkpoint());  // returns at once instead of deadlocking
  }
  EXPECT_TRUE(store.checkpoint());
  EXPECT_EQ(std::filesystem::file_size(folder.dir.path() / "ondrel-metadata.sqlite3-wal"), 0u);
}

}  // namespace
}  // namespace ondrel::store

namespace ondrel::store {
namespace {

TEST(BootstrapKeyFile, WritesThirtyThreeBytesOnceAndRefusesToOverwrite) {
  testing::TempDir dir;
  const auto path = dir.path() / "metadata.bootstrap";
  BootstrapKeyFile file;
  EXPECT_FALSE(file.load(path)->has_value());
  ASSERT_TRUE(file.store(path, testing::key_of(3)).has_value());
  const auto bytes = read_file(path);
  ASSERT_EQ(bytes.size(), 33u);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(platform::SecretBytes(bytes.data() + 1, 32), testing::key_of(3));
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  EXPECT_EQ(file.store(path, testing::key_of(4)).error(), secure_storage_activation_failed());
  EXPECT_EQ(read_file(path), bytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(**file.load(path), testing::key_of(3));

  ASSERT_TRUE(file.remove(path).has_value());
  EXPECT_EQ(file.remove(path).error(), secure_storage_activation_failed());  // already gone
}

}  // namespace
}  // namespace ondrel::store
