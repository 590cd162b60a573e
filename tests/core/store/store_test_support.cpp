#include "store_test_support.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace ondrel::store::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ondrel-store-XXXXXX").string();
  const char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // As the program's own files are: readable by the user only.
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               ignored);
}

platform::SecretBytes key_of(std::uint8_t fill) {
  platform::SecretBytes key(32);
  for (std::size_t i = 0; i < key.size(); ++i) key.data()[i] = static_cast<std::uint8_t>(fill + i);
  return key;
}

Started start(const StoreFolder& folder, std::shared_ptr<MetadataKeychain> keychain) {
  auto [manager, loader] = SecureStorageManager::create(folder.store_path(), folder.bootstrap_path(),
                                                        keychain ? keychain : folder.keychain());
  loader.run();
  auto store = manager.open_store(folder.store_path());
  return Started{std::move(manager), std::move(store)};
}

SqliteConnection raw_open(const std::filesystem::path& path, const platform::SecretBytes& key) {
  auto connection = SqliteConnection::open(path.string(), kStoreOpenFlags);
  EXPECT_TRUE(connection.has_value());
  EXPECT_EQ(sqlite3_key(connection->get(), key.data(), static_cast<int>(key.size())), SQLITE_OK);
  exec(connection->get(), "PRAGMA cipher_compatibility = 4;");
  return std::move(connection).value();
}

void exec(sqlite3* db, const std::string& sql) {
  auto done = execute_batch(db, sql);
  ASSERT_TRUE(done.has_value()) << (done ? "" : done.error().message) << "\n" << sql;
}

std::int64_t int_of(sqlite3* db, const std::string& sql) {
  auto value = query_int(db, sql);
  EXPECT_TRUE(value.has_value()) << sql;
  return value ? *value : -1;
}

std::string text_of(sqlite3* db, const std::string& sql) {
  auto value = query_text(db, sql);
  EXPECT_TRUE(value.has_value()) << sql;
  return value ? *value : std::string();
}

std::vector<std::string> column_of(sqlite3* db, const std::string& sql) {
  auto value = query_text_column(db, sql);
  EXPECT_TRUE(value.has_value()) << sql;
  return value ? *value : std::vector<std::string>{};
}

std::string schema_dump(sqlite3* db) {
  std::string dump;
  for (const auto& row : column_of(db,
                                   "SELECT type || ' ' || name || char(10) || COALESCE(sql, '') FROM sqlite_schema "
                                   "WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name")) {
    dump += row + "\n\n";
  }
  return dump;
}

OpenStore::OpenStore() {
  auto started = start(folder);
  EXPECT_TRUE(started.store.has_value());
  store = *started.store;
  workspace = text("SELECT id FROM workspaces LIMIT 1");
  environment = text("SELECT id FROM environments LIMIT 1");
}

std::string OpenStore::text(const std::string& sql) {
  auto lock = store->ensure_usable();
  return text_of(lock->connection(), sql);
}

std::int64_t OpenStore::count(const std::string& sql) {
  auto lock = store->ensure_usable();
  return int_of(lock->connection(), sql);
}

std::vector<std::string> OpenStore::column(const std::string& sql) {
  auto lock = store->ensure_usable();
  return column_of(lock->connection(), sql);
}

void OpenStore::exec(const std::string& sql) {
  auto lock = store->ensure_usable();
  testing::exec(lock->connection(), sql);
}

void damage_unread_page(const StoreFolder& folder) {
  std::int64_t page = 0;
  {
    auto started = start(folder);
    ASSERT_TRUE(started.store.has_value());
    auto lock = (*started.store)->ensure_usable();
    page = int_of(lock->connection(), "SELECT pageno FROM dbstat WHERE name = 'role_personas'");
  }
  auto bytes = read_file(folder.store_path());
  const std::size_t at = static_cast<std::size_t>(page - 1) * 4096 + 1500;
  ASSERT_LT(at + 16, bytes.size());
  for (std::size_t i = 0; i < 16; ++i) bytes[at + i] ^= 0xa5;
  write_file(folder.store_path(), bytes);
}

}  // namespace ondrel::store::testing
