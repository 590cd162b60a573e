#pragma once
// Temp-dir fixtures for the metadata store: real files, the real SQLCipher library, an in-memory
// credential store in place of the system one.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/store/metadata_keychain.hpp"
#include "core/store/secure_storage_manager.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_open.hpp"
#include "platform/in_memory_credential_store.hpp"

namespace ondrel::store::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
// Mode 0600, as the program's own files.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
platform::SecretBytes key_of(std::uint8_t fill);

// One data folder with its store and bootstrap file, and a process start over it.
struct StoreFolder {
  TempDir dir;
  std::shared_ptr<platform::InMemoryCredentialStore> credentials = std::make_shared<platform::InMemoryCredentialStore>();
  std::filesystem::path store_path() const { return dir.path() / "ondrel-metadata.sqlite3"; }
  std::filesystem::path bootstrap_path() const { return dir.path() / "metadata.bootstrap"; }
  std::shared_ptr<MetadataKeychain> keychain() const {
    return std::make_shared<CredentialStoreMetadataKeychain>(credentials);
  }
};

// What a start does: load the key, then open the store.
struct Started {
  SecureStorageManager manager;
  Expected<std::shared_ptr<ProfileStore>, AppError> store;
};
Started start(const StoreFolder& folder, std::shared_ptr<MetadataKeychain> keychain = nullptr);

// A started store in its own temp folder, with the ids of the first workspace and environment and
// helpers that run SQL on it.
struct OpenStore {
  StoreFolder folder;
  std::shared_ptr<ProfileStore> store;
  std::string workspace;
  std::string environment;
  OpenStore();
  std::string text(const std::string& sql);
  std::int64_t count(const std::string& sql);
  std::vector<std::string> column(const std::string& sql);
  void exec(const std::string& sql);
};

// Opens and keys a file without any schema work (to build old-version fixtures or inspect a store).
SqliteConnection raw_open(const std::filesystem::path& path, const platform::SecretBytes& key);
void exec(sqlite3* db, const std::string& sql);
std::int64_t int_of(sqlite3* db, const std::string& sql);
std::string text_of(sqlite3* db, const std::string& sql);
std::vector<std::string> column_of(sqlite3* db, const std::string& sql);
// Every schema object as "type name\nsql", sorted, for comparing whole schemas.
std::string schema_dump(sqlite3* db);

// Damage only the full integrity check sees: flips bytes in a page of a table that opening the
// store never reads.
void damage_unread_page(const StoreFolder& folder);

}  // namespace ondrel::store::testing
