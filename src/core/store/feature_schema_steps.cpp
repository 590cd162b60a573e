#include "core/store/feature_schema_steps.hpp"

#include <string>

#include "core/store/feature_schema_sql.hpp"
#include "core/store/schema_migrations.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_transaction.hpp"

namespace ondrel::store {

// A plain batch without a transaction, as its owner defines it.
Expected<void, AppError> migrate_agent_run_tokens(sqlite3* db) {
  if (!execute_batch(db, feature_schema_sql::kAgentRunTokens)) return Unexpected(profile_store_unavailable());
  return {};
}

Expected<void, AppError> migrate_write_journal(sqlite3* db) {
  // Entries still pending were written by a run that ended before it knew their outcome.
  return run_in_transaction(db, std::string(feature_schema_sql::kWriteJournal) +
                                    std::string(feature_schema_sql::kWriteJournalSettle) + ";");
}

Expected<void, AppError> migrate_agent_firewall(sqlite3* db) {
  return with_transaction(db, profile_store_unavailable(), [db]() -> Expected<void, AppError> {
    if (!execute_batch(db, feature_schema_sql::kAgentFirewall)) return Unexpected(profile_store_unavailable());
    static constexpr std::pair<const char*, const char*> kActivityColumns[] = {
        {"kind", "TEXT"}, {"sql_text", "TEXT"}, {"masked", "TEXT"}, {"row_count", "INTEGER"}, {"rule", "TEXT"}};
    for (const auto& [name, type] : kActivityColumns) {
      auto present = table_has_column(db, "agent_activity", name);
      if (!present) return Unexpected(profile_store_unavailable());
      if (!*present &&
          !execute_batch(db, std::string("ALTER TABLE agent_activity ADD COLUMN ") + name + " " + type + ";")) {
        return Unexpected(profile_store_unavailable());
      }
    }
    return {};
  });
}

Expected<void, AppError> migrate_pinned_watches(sqlite3* db) {
  return run_in_transaction(db, feature_schema_sql::kPinnedWatches);
}

Expected<void, AppError> migrate_schema_snapshots(sqlite3* db) {
  return run_in_transaction(db, feature_schema_sql::kSchemaSnapshots);
}

Expected<void, AppError> migrate_schema_history(sqlite3* db) {
  return with_transaction(db, profile_store_unavailable(), [db]() -> Expected<void, AppError> {
    const auto fail = Unexpected(profile_store_unavailable());
    // The tables that reference snapshots are created after the rebuild, so dropping the old form
    // cascades into nothing.
    auto has_storage = table_has_column(db, "schema_snapshots", "storage");
    if (!has_storage) return fail;
    if (!*has_storage && !execute_batch(db, feature_schema_sql::kSchemaSnapshotsRebuild)) return fail;
    if (!execute_batch(db, feature_schema_sql::kSchemaHistory)) return fail;
    auto has_app_group = table_has_column(db, "connection_profiles", "app_group");
    if (!has_app_group) return fail;
    if (!*has_app_group && !execute_batch(db, feature_schema_sql::kProfileAppGroup)) return fail;
    return {};
  });
}

namespace {

// Inside the caller's transaction: runs the batch when the history table lacks the column.
bool add_history_column(sqlite3* db, std::string_view column, std::string_view batch) {
  auto present = table_has_column(db, "query_run_history", column);
  return present && (*present || execute_batch(db, batch));
}

}  // namespace

Expected<void, AppError> migrate_query_history(sqlite3* db) {
  return with_transaction(db, profile_store_unavailable(), [db]() -> Expected<void, AppError> {
    if (!execute_batch(db, feature_schema_sql::kQueryRunHistory) ||
        !add_history_column(db, "sql_text", feature_schema_sql::kQueryRunHistorySqlText) ||
        !add_history_column(db, "transaction_outcome", feature_schema_sql::kQueryRunHistoryTransactionOutcome)) {
      return Unexpected(profile_store_unavailable());
    }
    return {};
  });
}

Expected<void, AppError> migrate_query_history_agent_client(sqlite3* db) {
  return with_transaction(db, profile_store_unavailable(), [db]() -> Expected<void, AppError> {
    if (!add_history_column(db, "agent_client", feature_schema_sql::kQueryRunHistoryAgentClient)) {
      return Unexpected(profile_store_unavailable());
    }
    return {};
  });
}

Expected<void, AppError> migrate_agent_proposals(sqlite3* db) {
  return run_in_transaction(db, feature_schema_sql::kAgentProposals);
}

Expected<void, AppError> migrate_agent_proposal_evidence(sqlite3* db) {
  return with_transaction(db, profile_store_unavailable(), [db]() -> Expected<void, AppError> {
    auto present = table_has_column(db, "agent_proposals", "evidence_json");
    if (!present || (!*present && !execute_batch(db, feature_schema_sql::kAgentProposalEvidence)) ||
        !execute_batch(db, "INSERT OR IGNORE INTO schema_migrations(version) VALUES (37);")) {
      return Unexpected(profile_store_unavailable());
    }
    return {};
  });
}

Expected<void, AppError> migrate_agent_rules(sqlite3* db) { return run_in_transaction(db, feature_schema_sql::kAgentRules); }

Expected<void, AppError> migrate_agent_data_proposals(sqlite3* db) {
  return run_in_transaction(db, feature_schema_sql::kAgentDataProposals);
}

Expected<void, AppError> migrate_recordings(sqlite3* db) {
  return with_transaction(db, profile_store_unavailable(), [db]() -> Expected<void, AppError> {
    auto present = execute_batch(db, feature_schema_sql::kRecordings)
                       ? table_has_column(db, "workload_interval_stats", "first_seen")
                       : Expected<bool, AppError>(Unexpected(profile_store_unavailable()));
    if (!present || (!*present && !execute_batch(db, feature_schema_sql::kWorkloadFirstSeen))) {
      return Unexpected(profile_store_unavailable());
    }
    return {};
  });
}

}  // namespace ondrel::store
