#pragma once
// The store's schema steps, run in a fixed order at every open. Each step decides for itself whether
// it has to run (by its version row, a column, or the stored table definition); none compares
// version numbers, so a store written by a newer build opens as long as these statements succeed.

#include <sqlite3.h>

#include <string_view>

#include "base/expected.hpp"
#include "core/store/migration_steps.hpp"
#include "core/store/store_error.hpp"

namespace ondrel::store {

// Connection settings, then every step in order (everything before the default workspace).
Expected<void, AppError> apply_connection_settings(sqlite3* db);
Expected<void, AppError> run_schema_steps(sqlite3* db, const FeatureMigrationSteps& steps);

Expected<bool, AppError> migration_applied(sqlite3* db, int version);
// column must be one of the fixed names the steps test; it becomes part of the query text.
Expected<bool, AppError> profile_column_exists(sqlite3* db, std::string_view column);
Expected<bool, AppError> table_has_column(sqlite3* db, std::string_view table, std::string_view column);

// Version 27: adds 'sqlserver' to the engine check of the stored definition.
Expected<void, AppError> rebuild_profiles_engine_check(sqlite3* db);

Expected<void, AppError> migrate_schema_designs(sqlite3* db);
Expected<void, AppError> migrate_catalog_snapshots(sqlite3* db);
Expected<void, AppError> migrate_agent_access(sqlite3* db);
Expected<void, AppError> migrate_agent_tool_set(sqlite3* db);
Expected<void, AppError> migrate_agent_masks(sqlite3* db);
Expected<void, AppError> migrate_role_personas(sqlite3* db);
Expected<void, AppError> migrate_scheduled_exports(sqlite3* db);
Expected<void, AppError> migrate_connection_repo_links(sqlite3* db);

// "BEGIN DEFERRED", the batch, commit; ROLLBACK on failure.
Expected<void, AppError> run_in_transaction(sqlite3* db, std::string_view batch);

}  // namespace ondrel::store
