#pragma once
// The last catalog view the page built per saved connection, handed back only while the
// connection still has the same identity (engine, host, port, database, user, SSH endpoint).

#include <optional>
#include <string>

#include "base/expected.hpp"
#include "contracts/json.hpp"
#include "core/store/profile_store.hpp"

namespace ondrel::store {

inline constexpr std::size_t kMaxCatalogSnapshotBytes = 8 * 1024 * 1024;

struct CatalogSnapshot {
  std::string profile_id;
  std::string database_name;
  std::string payload_json;
  std::string saved_at;
  // {profileId, databaseName, payloadJson, savedAt}
  Json to_json() const;
};

struct SaveCatalogSnapshotRequest {
  std::string profile_id;
  std::string payload_json;
};

struct ConnectionIdentity {
  std::string database_name;
  std::string target;
};

// Inside the caller's lock: none when there is no such profile.
Expected<std::optional<ConnectionIdentity>, AppError> load_connection_identity(sqlite3* db, const std::string& profile_id);
// Inside the caller's lock: deletes the profile's snapshots taken for another identity.
Expected<void, AppError> prune_catalog_snapshots(sqlite3* db, const std::string& profile_id);

Expected<std::optional<CatalogSnapshot>, AppError> load_catalog_snapshot(ProfileStore& store, const std::string& profile_id);
Expected<void, AppError> save_catalog_snapshot(ProfileStore& store, const SaveCatalogSnapshotRequest& request);
Expected<void, AppError> delete_catalog_snapshot(ProfileStore& store, const std::string& profile_id);
Expected<void, AppError> clear_catalog_snapshots(ProfileStore& store);

}  // namespace ondrel::store
