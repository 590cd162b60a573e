#include "core/store/schema_migrations.hpp"

#include <string>
#include <vector>

#include "base/status_macros.hpp"
#include "core/sql_text/identifier_quoting.hpp"
#include "core/store/feature_schema_steps.hpp"
#include "core/store/schema_sql.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_transaction.hpp"

namespace ondrel::store {
namespace {

template <class T>
Expected<T, AppError> or_unavailable(Expected<T, SqliteFailure> result) {
  if (!result) return Unexpected(profile_store_unavailable());
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

std::size_t count_occurrences(std::string_view text, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

Expected<void, AppError> rebuild_profiles_table(sqlite3* db, const std::string& definition,
                                                const std::string& column_list,
                                                const std::vector<std::string>& indexes) {
  return with_transaction(db, profile_store_unavailable(), [&]() -> Expected<void, AppError> {
    if (!execute_batch(db, definition)) return Unexpected(profile_store_unavailable());
    const std::string copy = "INSERT INTO connection_profiles_v27 (" + column_list + ") SELECT " + column_list +
                             " FROM connection_profiles;\n"
                             "DROP TABLE connection_profiles;\n"
                             "ALTER TABLE connection_profiles_v27 RENAME TO connection_profiles;";
    if (!execute_batch(db, copy)) return Unexpected(profile_store_unavailable());
    for (const auto& index : indexes) {
      if (!execute_batch(db, index)) return Unexpected(profile_store_unavailable());
    }
    auto violations = query_int(db, "SELECT COUNT(*) FROM pragma_foreign_key_check");
    if (!violations || *violations != 0) return Unexpected(profile_store_unavailable());
    if (!execute_batch(db, "INSERT OR IGNORE INTO schema_migrations(version) VALUES (27);")) {
      return Unexpected(profile_store_unavailable());
    }
    return {};
  });
}

}  // namespace

Expected<void, AppError> run_in_transaction(sqlite3* db, std::string_view batch) {
  return with_transaction(db, profile_store_unavailable(), [&]() -> Expected<void, AppError> { return or_unavailable(execute_batch(db, batch)); });
}

Expected<void, AppError> apply_connection_settings(sqlite3* db) {
  if (!execute_batch(db, schema_sql::kConnectionSettings)) return Unexpected(profile_store_unavailable());
  // A store that cannot switch to WAL keeps whatever journal mode SQLite reports.
  if (auto mode = query_text(db, schema_sql::kJournalModeWal); mode && sqlite3_stricmp(mode->c_str(), "wal") == 0) {
    (void)execute_batch(db, schema_sql::kWalSettings);
  }
  return {};
}

Expected<bool, AppError> migration_applied(sqlite3* db, int version) {
  const std::string sql =
      "SELECT EXISTS(SELECT 1 FROM schema_migrations WHERE version = " + std::to_string(version) + ")";
  auto exists = query_int(db, sql);
  if (!exists) return Unexpected(profile_store_unavailable());
  return *exists != 0;
}

Expected<bool, AppError> profile_column_exists(sqlite3* db, std::string_view column) {
  const std::string sql =
      "SELECT EXISTS(SELECT 1 FROM pragma_table_info('connection_profiles') WHERE name = '" + std::string(column) + "')";
  auto exists = query_int(db, sql);
  if (!exists) return Unexpected(profile_store_unavailable());
  return *exists != 0;
}

Expected<bool, AppError> table_has_column(sqlite3* db, std::string_view table, std::string_view column) {
  auto statement = Statement::prepare(db, "SELECT EXISTS(SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2)");
  if (!statement) return Unexpected(profile_store_unavailable());
  statement->bind(1, table).bind(2, column);
  auto row = statement->step();
  if (!row || !*row) return Unexpected(profile_store_unavailable());
  return statement->column_int(0) != 0;
}

Expected<void, AppError> rebuild_profiles_engine_check(sqlite3* db) {
  auto stored =
      query_text(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'connection_profiles'");
  if (!stored) return Unexpected(profile_store_unavailable());
  const std::string& definition = *stored;
  if (definition.find("'sqlserver'") != std::string::npos) return {};

  const std::size_t open = definition.find('(');
  if (open == std::string::npos) return Unexpected(profile_store_unavailable());
  std::string body = definition.substr(open);
  if (count_occurrences(body, schema_sql::kMariadbEngineCheck) != 1) return Unexpected(profile_store_unavailable());

  std::string widened(schema_sql::kMariadbEngineCheck);
  widened.replace(widened.find(schema_sql::kMariadbEngineCheckTail), schema_sql::kMariadbEngineCheckTail.size(),
                  schema_sql::kSqlserverEngineCheckTail);
  body.replace(body.find(schema_sql::kMariadbEngineCheck), schema_sql::kMariadbEngineCheck.size(), widened);
  const std::string new_definition = "CREATE TABLE connection_profiles_v27 " + body;

  auto indexes = query_text_column(
      db, "SELECT sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'connection_profiles' AND sql IS NOT NULL");
  if (!indexes) return Unexpected(profile_store_unavailable());
  auto columns = query_text_column(db, "SELECT name FROM pragma_table_info('connection_profiles') ORDER BY cid");
  if (!columns) return Unexpected(profile_store_unavailable());
  std::string column_list;
  for (const auto& column : *columns) {
    if (!column_list.empty()) column_list += ", ";
    column_list += sql_text::quote_identifier(column);
  }

  // With foreign keys on, dropping the table would delete every row that references it by cascade.
  if (!execute_batch(db, "PRAGMA foreign_keys = OFF;")) return Unexpected(profile_store_unavailable());
  auto rebuilt = rebuild_profiles_table(db, new_definition, column_list, *indexes);
  const bool keys_back_on = execute_batch(db, "PRAGMA foreign_keys = ON;").has_value();
  if (!rebuilt) return rebuilt;
  if (!keys_back_on) return Unexpected(profile_store_unavailable());
  return {};
}

Expected<void, AppError> migrate_schema_designs(sqlite3* db) { return run_in_transaction(db, schema_sql::kSchemaDesigns); }

Expected<void, AppError> migrate_catalog_snapshots(sqlite3* db) {
  return run_in_transaction(db, schema_sql::kCatalogSnapshots);
}

Expected<void, AppError> migrate_agent_access(sqlite3* db) {
  return with_transaction(db, profile_store_unavailable(), [&]() -> Expected<void, AppError> {
    ONDREL_ASSIGN_OR_RETURN(auto present, table_has_column(db, "connection_profiles", "agent_access"));
    if (!present && !execute_batch(db, schema_sql::kAgentAccessColumns)) {
      return Unexpected(profile_store_unavailable());
    }
    return or_unavailable(execute_batch(db, schema_sql::kAgentTables));
  });
}

Expected<void, AppError> migrate_agent_tool_set(sqlite3* db) {
  return with_transaction(db, profile_store_unavailable(), [&]() -> Expected<void, AppError> {
    ONDREL_ASSIGN_OR_RETURN(auto tool_set, table_has_column(db, "agent_clients", "tool_set"));
    if (!tool_set && !execute_batch(db, schema_sql::kAgentToolSetColumn)) {
      return Unexpected(profile_store_unavailable());
    }
    ONDREL_ASSIGN_OR_RETURN(auto result_bytes, table_has_column(db, "agent_activity", "result_bytes"));
    if (!result_bytes && !execute_batch(db, schema_sql::kAgentResultBytesColumn)) {
      return Unexpected(profile_store_unavailable());
    }
    return or_unavailable(execute_batch(db, schema_sql::kAgentToolSetVersion));
  });
}

Expected<void, AppError> migrate_agent_masks(sqlite3* db) { return run_in_transaction(db, schema_sql::kAgentMasks); }

Expected<void, AppError> migrate_role_personas(sqlite3* db) { return run_in_transaction(db, schema_sql::kRolePersonas); }

Expected<void, AppError> migrate_scheduled_exports(sqlite3* db) {
  return run_in_transaction(db, schema_sql::kScheduledExports);
}

Expected<void, AppError> migrate_connection_repo_links(sqlite3* db) {
  return run_in_transaction(db, schema_sql::kConnectionRepoLinks);
}

namespace {

// Adds a profile column in its own transaction when the column is missing.
Expected<void, AppError> add_profile_column_if_missing(sqlite3* db, std::string_view column, std::string_view batch) {
  ONDREL_ASSIGN_OR_RETURN(auto present, profile_column_exists(db, column));
  if (present) return {};
  return run_in_transaction(db, batch);
}

// The owner's step when it filled the slot, else the built-in schema part when there is one.
Expected<void, AppError> run_feature_step(const MigrationStep& step, sqlite3* db,
                                          Expected<void, AppError> (*built_in)(sqlite3*) = nullptr) {
  if (step) return step(db);
  if (built_in != nullptr) return built_in(db);
  return {};
}

}  // namespace

Expected<void, AppError> run_schema_steps(sqlite3* db, const FeatureMigrationSteps& steps) {
  if (!execute_batch(db, schema_sql::kVersion1)) return Unexpected(profile_store_unavailable());

  for (int version = 2; version <= 12; ++version) {
    ONDREL_ASSIGN_OR_RETURN(auto applied, migration_applied(db, version));
    if (applied) continue;
    ONDREL_RETURN_IF_ERROR(run_in_transaction(db, schema_sql::numbered_step(version)));
  }

  ONDREL_RETURN_IF_ERROR(add_profile_column_if_missing(db, "is_sample", schema_sql::kSampleFlag));
  ONDREL_RETURN_IF_ERROR(add_profile_column_if_missing(db, "ssh_secret", schema_sql::kSshSecrets));
  ONDREL_RETURN_IF_ERROR(rebuild_profiles_engine_check(db));
  ONDREL_RETURN_IF_ERROR(add_profile_column_if_missing(db, "engine_options", schema_sql::kEngineOptions));
  ONDREL_RETURN_IF_ERROR(add_profile_column_if_missing(db, "connection_security", schema_sql::kConnectionSecurity));

  // Later steps may rely on the tables of earlier ones (agent proposals refer to schema designs and
  // agent clients), so this order is fixed.
  const std::function<Expected<void, AppError>()> sequence[] = {
      [&] { return run_feature_step(steps.query_history, db, migrate_query_history); },
      [&] { return migrate_schema_designs(db); },
      [&] { return run_feature_step(steps.schema_snapshots, db, migrate_schema_snapshots); },
      [&] { return run_feature_step(steps.schema_history, db, migrate_schema_history); },
      [&] { return migrate_catalog_snapshots(db); },
      [&] { return migrate_agent_access(db); },
      [&] { return run_feature_step(steps.agent_proposals, db, migrate_agent_proposals); },
      [&] { return migrate_agent_tool_set(db); },
      [&] { return migrate_agent_masks(db); },
      [&] { return run_feature_step(steps.agent_run_tokens, db, migrate_agent_run_tokens); },
      [&] { return run_feature_step(steps.agent_proposal_evidence, db, migrate_agent_proposal_evidence); },
      [&] { return run_feature_step(steps.agent_rules, db, migrate_agent_rules); },
      [&] { return run_feature_step(steps.query_history_agent_client, db, migrate_query_history_agent_client); },
      [&] { return run_feature_step(steps.agent_data_proposals, db, migrate_agent_data_proposals); },
      [&] { return run_feature_step(steps.pinned_watches, db, migrate_pinned_watches); },
      [&] { return migrate_role_personas(db); },
      [&] { return run_feature_step(steps.recordings, db, migrate_recordings); },
      [&] { return run_feature_step(steps.write_journal, db, migrate_write_journal); },
      [&] { return migrate_scheduled_exports(db); },
      [&] { return run_feature_step(steps.agent_firewall, db, migrate_agent_firewall); },
      [&] { return migrate_connection_repo_links(db); },
  };
  for (const auto& step : sequence) {
    ONDREL_RETURN_IF_ERROR(step());
  }
  return {};
}

}  // namespace ondrel::store
