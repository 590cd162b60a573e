#include "core/store/store_open.hpp"

#include <cctype>
#include <system_error>

namespace ondrel::store {
namespace {

bool reads_ok(const std::string& row) {
  return row.size() == 2 && std::tolower(static_cast<unsigned char>(row[0])) == 'o' &&
         std::tolower(static_cast<unsigned char>(row[1])) == 'k';
}

}  // namespace

Expected<SqliteConnection, AppError> open_and_unlock(const std::filesystem::path& path, const platform::SecretBytes& key,
                                                     bool file_existed) {
  auto connection = SqliteConnection::open(path.string(), kStoreOpenFlags);
  if (!connection) return Unexpected(profile_store_unavailable());
  // The key bytes go in as given, so SQLCipher derives the page key from them (PBKDF2).
  if (sqlite3_key(connection->get(), key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
    return Unexpected(database_key_invalid());
  }
  if (!execute_batch(connection->get(), "PRAGMA cipher_compatibility = 4;")) return Unexpected(database_key_invalid());
  if (auto probed = probe_store_unlock(connection->get(), file_existed); !probed) {
    return Unexpected(std::move(probed).error());
  }
  return std::move(connection).value();
}

Expected<void, AppError> probe_store_unlock(sqlite3* db, bool file_existed) {
  auto statement = Statement::prepare(db, "SELECT COUNT(*) FROM sqlite_master");
  SqliteFailure failure;
  if (statement) {
    auto row = statement->step();
    if (row && *row && statement->column_type(0) == SQLITE_INTEGER) return {};
    failure = row ? SqliteFailure{SQLITE_ERROR, "no count"} : std::move(row).error();
  } else {
    failure = std::move(statement).error();
  }
  // A file held by another process is no sign of a wrong key.
  if (failure.primary_code() == SQLITE_BUSY || failure.primary_code() == SQLITE_LOCKED) {
    return Unexpected(profile_store_unavailable());
  }
  return Unexpected(file_existed ? database_key_invalid() : profile_store_unavailable());
}

Expected<void, AppError> check_store_integrity(sqlite3* db) {
  auto rows = query_text_column(db, "PRAGMA cipher_integrity_check");
  if (!rows || !integrity_rows_verified(*rows)) return Unexpected(database_corrupt());
  return {};
}

bool integrity_rows_verified(const std::vector<std::string>& rows) {
  for (const auto& row : rows) {
    if (!reads_ok(row)) return false;
  }
  return true;
}

Expected<std::shared_ptr<ProfileStore>, AppError> open_keyed_store(const std::filesystem::path& path,
                                                                   const platform::SecretBytes& key, bool file_existed,
                                                                   const FeatureMigrationSteps& steps) {
  auto connection = open_and_unlock(path, key, file_existed);
  if (!connection) return Unexpected(std::move(connection).error());
  return ProfileStore::initialize(std::move(*connection), steps);
}

Expected<std::shared_ptr<ProfileStore>, AppError> open_keyed_store_verified(const std::filesystem::path& path,
                                                                            const platform::SecretBytes& key,
                                                                            bool file_existed,
                                                                            const FeatureMigrationSteps& steps) {
  auto connection = open_and_unlock(path, key, file_existed);
  if (!connection) return Unexpected(std::move(connection).error());
  if (auto verified = check_store_integrity(connection->get()); !verified) {
    return Unexpected(std::move(verified).error());
  }
  return ProfileStore::initialize(std::move(*connection), steps);
}

Expected<std::shared_ptr<ProfileStore>, AppError> open_store_file(const std::filesystem::path& path,
                                                                  const platform::SecretBytes& key,
                                                                  const FeatureMigrationSteps& steps) {
  std::error_code ignored;
  const bool file_existed = std::filesystem::exists(path, ignored);
  if (auto fast = open_keyed_store(path, key, file_existed, steps)) return fast;
  return open_keyed_store_verified(path, key, file_existed, steps);
}

}  // namespace ondrel::store
