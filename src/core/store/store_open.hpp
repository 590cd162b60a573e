#pragma once
// Opening the encrypted store file with its key, probing that the key fits, and verifying pages.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/expected.hpp"
#include "core/store/migration_steps.hpp"
#include "core/store/profile_store.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_error.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::store {

// Opens and keys the file, then probes that the key unlocks it. No schema work.
Expected<SqliteConnection, AppError> open_and_unlock(const std::filesystem::path& path, const platform::SecretBytes& key,
                                                     bool file_existed);

// The fast open: open, key, probe, initialize.
Expected<std::shared_ptr<ProfileStore>, AppError> open_keyed_store(const std::filesystem::path& path,
                                                                   const platform::SecretBytes& key, bool file_existed,
                                                                   const FeatureMigrationSteps& steps = {});
// The full open: as the fast one, with the integrity check before initializing.
Expected<std::shared_ptr<ProfileStore>, AppError> open_keyed_store_verified(const std::filesystem::path& path,
                                                                            const platform::SecretBytes& key,
                                                                            bool file_existed,
                                                                            const FeatureMigrationSteps& steps = {});
// The fast open, and when it fails for any reason the full open, whose result counts.
Expected<std::shared_ptr<ProfileStore>, AppError> open_store_file(const std::filesystem::path& path,
                                                                  const platform::SecretBytes& key,
                                                                  const FeatureMigrationSteps& steps = {});

Expected<void, AppError> probe_store_unlock(sqlite3* db, bool file_existed);
Expected<void, AppError> check_store_integrity(sqlite3* db);
// Every row reads "ok" in any mix of case; no rows at all also verifies.
bool integrity_rows_verified(const std::vector<std::string>& rows);

}  // namespace ondrel::store
