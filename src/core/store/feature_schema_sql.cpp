#include "core/store/feature_schema_sql.hpp"

namespace ondrel::store::feature_schema_sql {

const std::string_view kAgentRunTokens =
    "\n"
    "CREATE TABLE IF NOT EXISTS agent_run_tokens (\n"
    "  token_hash TEXT PRIMARY KEY,\n"
    "  profile_id TEXT NOT NULL,\n"
    "  tab_id TEXT NOT NULL,\n"
    "  client_kind TEXT NOT NULL,\n"
    "  created_at TEXT NOT NULL,\n"
    "  expires_at TEXT NOT NULL,\n"
    "  connected_at TEXT,\n"
    "  ended_at TEXT\n"
    ");\n"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES (36);\n";

const std::string_view kWriteJournal =
    "CREATE TABLE IF NOT EXISTS write_journal_entries (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  profile_id TEXT NOT NULL REFERENCES connection_profiles(id) ON DELETE CASCADE,\n"
    "  target TEXT NOT NULL,\n"
    "  source TEXT NOT NULL,\n"
    "  run_id TEXT,\n"
    "  statement_index INTEGER,\n"
    "  editor_id TEXT,\n"
    "  session_generation TEXT,\n"
    "  schema_name TEXT NOT NULL,\n"
    "  table_name TEXT NOT NULL,\n"
    "  sql_text TEXT NOT NULL,\n"
    "  started_at INTEGER NOT NULL,\n"
    "  inserted INTEGER NOT NULL DEFAULT 0,\n"
    "  updated INTEGER NOT NULL DEFAULT 0,\n"
    "  deleted INTEGER NOT NULL DEFAULT 0,\n"
    "  state TEXT NOT NULL,\n"
    "  reason TEXT,\n"
    "  flags TEXT NOT NULL DEFAULT '{}',\n"
    "  columns TEXT NOT NULL DEFAULT '{}',\n"
    "  reverts TEXT,\n"
    "  row_count INTEGER NOT NULL DEFAULT 0,\n"
    "  bytes INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS write_journal_by_profile\n"
    "  ON write_journal_entries(profile_id, started_at);\n"
    "CREATE INDEX IF NOT EXISTS write_journal_by_run ON write_journal_entries(run_id);\n"
    "CREATE TABLE IF NOT EXISTS write_journal_chunks (\n"
    "  entry_id TEXT NOT NULL REFERENCES write_journal_entries(id) ON DELETE CASCADE,\n"
    "  seq INTEGER NOT NULL,\n"
    "  rows BLOB NOT NULL,\n"
    "  PRIMARY KEY (entry_id, seq)\n"
    ");\n"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES (29);\n";

const std::string_view kWriteJournalSettle = "UPDATE write_journal_entries SET state = 'uncertain' WHERE state = 'pending'";

const std::string_view kAgentFirewall =
    "CREATE TABLE IF NOT EXISTS agent_firewall (\n"
    "  profile_id TEXT PRIMARY KEY NOT NULL REFERENCES connection_profiles(id) ON DELETE CASCADE,\n"
    "  insights INTEGER NOT NULL DEFAULT 0 CHECK (insights IN (0, 1)),\n"
    "  max_rows INTEGER,\n"
    "  max_bytes INTEGER,\n"
    "  timeout_seconds INTEGER,\n"
    "  hidden TEXT NOT NULL DEFAULT '[]',\n"
    "  untrusted_wrap INTEGER NOT NULL DEFAULT 1 CHECK (untrusted_wrap IN (0, 1))\n"
    ");\n";

const std::string_view kPinnedWatches =
    "CREATE TABLE IF NOT EXISTS pinned_watches (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  profile_id TEXT NOT NULL REFERENCES connection_profiles(id) ON DELETE CASCADE,\n"
    "  schema_name TEXT NOT NULL,\n"
    "  table_name TEXT NOT NULL,\n"
    "  name TEXT NOT NULL,\n"
    "  rule_json TEXT NOT NULL,\n"
    "  interval_seconds INTEGER NOT NULL,\n"
    "  enabled INTEGER NOT NULL DEFAULT 1,\n"
    "  created_at INTEGER NOT NULL,\n"
    "  updated_at INTEGER NOT NULL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS pinned_watches_by_profile ON pinned_watches(profile_id);\n"
    "CREATE TABLE IF NOT EXISTS watch_log (\n"
    "  watch_id TEXT NOT NULL REFERENCES pinned_watches(id) ON DELETE CASCADE,\n"
    "  seq INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  at INTEGER NOT NULL,\n"
    "  op TEXT NOT NULL CHECK (op IN ('insert', 'update', 'delete')),\n"
    "  key_json TEXT NOT NULL,\n"
    "  changes_json TEXT,\n"
    "  row_json TEXT\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS watch_log_by_watch ON watch_log(watch_id, at);\n"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES (28);\n";

}  // namespace ondrel::store::feature_schema_sql
