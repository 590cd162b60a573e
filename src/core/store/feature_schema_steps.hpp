#pragma once
// The schema parts of steps whose tables other features own. The store runs them in their place of
// the sequence unless the owning feature fills its slot in FeatureMigrationSteps with its full step
// (which may add data work such as settling journal entries or applying history retention).

#include <sqlite3.h>

#include "base/expected.hpp"
#include "core/store/store_error.hpp"

namespace ondrel::store {

Expected<void, AppError> migrate_agent_run_tokens(sqlite3* db);
Expected<void, AppError> migrate_write_journal(sqlite3* db);
Expected<void, AppError> migrate_agent_firewall(sqlite3* db);
Expected<void, AppError> migrate_pinned_watches(sqlite3* db);
Expected<void, AppError> migrate_schema_snapshots(sqlite3* db);
Expected<void, AppError> migrate_schema_history(sqlite3* db);
// The table and its columns only; the query history feature adds its redaction pass and retention.
Expected<void, AppError> migrate_query_history(sqlite3* db);
Expected<void, AppError> migrate_query_history_agent_client(sqlite3* db);
Expected<void, AppError> migrate_agent_proposals(sqlite3* db);
Expected<void, AppError> migrate_agent_proposal_evidence(sqlite3* db);
Expected<void, AppError> migrate_agent_rules(sqlite3* db);
Expected<void, AppError> migrate_agent_data_proposals(sqlite3* db);
Expected<void, AppError> migrate_recordings(sqlite3* db);

}  // namespace ondrel::store
