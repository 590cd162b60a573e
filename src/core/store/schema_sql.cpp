#include "core/store/schema_sql.hpp"

namespace ondrel::store::schema_sql {

const std::string_view kConnectionSettings =
    "PRAGMA foreign_keys = ON;\n"
    "PRAGMA secure_delete = ON;\n"
    "PRAGMA temp_store = MEMORY;\n";

const std::string_view kJournalModeWal = "PRAGMA journal_mode = WAL";

const std::string_view kWalSettings =
    "PRAGMA synchronous = NORMAL;\n"
    "PRAGMA journal_size_limit = 4194304;\n";

// The macros below only keep the repeated column runs of the profile table forms in one place; the
// texts they expand to are the stored definitions.
#define ONDREL_PROFILE_COLUMNS_HEAD                         \
  "  id TEXT PRIMARY KEY,\n"                                \
  "  environment_id TEXT NOT NULL REFERENCES environments(id),\n" \
  "  custom_name TEXT NOT NULL COLLATE NOCASE,\n"           \
  "  accent_color TEXT NOT NULL,\n"

#define ONDREL_PROFILE_COLUMNS_BODY(ssl_mode)                                      \
  "  host TEXT NOT NULL,\n"                                                        \
  "  port INTEGER NOT NULL CHECK (port BETWEEN 1 AND 65535),\n"                    \
  "  database_name TEXT NOT NULL,\n"                                               \
  "  username TEXT NOT NULL,\n"                                                    \
  "  " ssl_mode ",\n"                                                              \
  "  connect_timeout_seconds INTEGER NOT NULL CHECK (connect_timeout_seconds BETWEEN 1 AND 60),\n" \
  "  auto_connect INTEGER NOT NULL CHECK (auto_connect IN (0, 1)),\n"              \
  "  password TEXT,\n"                                                             \
  "  sort_order INTEGER NOT NULL,\n"                                               \
  "  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"                        \
  "  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"

#define ONDREL_PROFILE_COLUMNS_REMOTE                                      \
  "  locked INTEGER NOT NULL DEFAULT 1 CHECK (locked IN (0, 1)),\n"        \
  "  ssh_host TEXT,\n"                                                     \
  "  ssh_port INTEGER,\n"                                                  \
  "  ssh_username TEXT,\n"                                                 \
  "  ssh_private_key_path TEXT,\n"

#define ONDREL_PROFILE_REMOTE_FORM(table, engine_check)                               \
  "CREATE TABLE " table " (\n" ONDREL_PROFILE_COLUMNS_HEAD "  engine TEXT NOT NULL " engine_check ",\n" \
  ONDREL_PROFILE_COLUMNS_BODY("ssl_mode TEXT NOT NULL") ONDREL_PROFILE_COLUMNS_REMOTE \
  "  UNIQUE (environment_id, custom_name)\n"                                          \
  ");\n"

#define ONDREL_PROFILE_ALL_COLUMNS                                                           \
  "id, environment_id, custom_name, accent_color, engine, host, port, database_name, username, " \
  "ssl_mode, connect_timeout_seconds, auto_connect, password, sort_order, created_at, updated_at, " \
  "locked, ssh_host, ssh_port, ssh_username, ssh_private_key_path"

#define ONDREL_PROFILE_REBUILD(table, engine_check, version)                                    \
  ONDREL_PROFILE_REMOTE_FORM(table, engine_check)                                               \
  "INSERT INTO " table " (" ONDREL_PROFILE_ALL_COLUMNS ")\n"                                    \
  "SELECT " ONDREL_PROFILE_ALL_COLUMNS " FROM connection_profiles;\n"                         \
  "DROP TABLE connection_profiles;\n"                                                          \
  "ALTER TABLE " table " RENAME TO connection_profiles;\n"                                      \
  "CREATE INDEX profiles_environment_order ON connection_profiles(environment_id, sort_order, custom_name);\n" \
  "INSERT INTO schema_migrations(version) VALUES (" version ");\n"

#define ONDREL_MARIADB_ENGINE_CHECK "CHECK (engine IN ('postgresql', 'mysql', 'sqlite', 'duckdb', 'mariadb'))"

const std::string_view kVersion1 =
    "CREATE TABLE IF NOT EXISTS schema_migrations (\n"
    "  version INTEGER PRIMARY KEY,\n"
    "  applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS workspaces (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  name TEXT NOT NULL COLLATE NOCASE UNIQUE,\n"
    "  sort_order INTEGER NOT NULL,\n"
    "  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS environments (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  workspace_id TEXT NOT NULL REFERENCES workspaces(id),\n"
    "  name TEXT NOT NULL COLLATE NOCASE,\n"
    "  classification TEXT NOT NULL CHECK (classification IN ('development', 'testing', 'staging', 'production', 'custom')),\n"
    "  color TEXT NOT NULL,\n"
    "  sort_order INTEGER NOT NULL,\n"
    "  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "  UNIQUE (workspace_id, name)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS connection_profiles (\n" ONDREL_PROFILE_COLUMNS_HEAD
    "  engine TEXT NOT NULL CHECK (engine = 'postgresql'),\n" ONDREL_PROFILE_COLUMNS_BODY(
        "ssl_mode TEXT NOT NULL CHECK (ssl_mode = 'disable')")
    "  UNIQUE (environment_id, custom_name)\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS environments_workspace_order ON environments(workspace_id, sort_order, name);\n"
    "CREATE INDEX IF NOT EXISTS profiles_environment_order ON connection_profiles(environment_id, sort_order, custom_name);\n"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES (1);\n";

namespace {

const std::string_view kVersion2 =
    "ALTER TABLE workspaces ADD COLUMN color TEXT NOT NULL DEFAULT 'emerald';\n"
    "UPDATE workspaces SET color = COALESCE((\n"
    "  SELECT CASE WHEN environments.color IN ('emerald', 'blue', 'violet', 'amber', 'rose', 'slate')\n"
    "              THEN environments.color ELSE 'emerald' END\n"
    "  FROM environments\n"
    "  WHERE environments.workspace_id = workspaces.id\n"
    "  ORDER BY environments.sort_order, environments.name COLLATE NOCASE\n"
    "  LIMIT 1\n"
    "), 'emerald');\n"
    "INSERT INTO schema_migrations(version) VALUES (2);\n";

const std::string_view kVersion3 =
    "CREATE TABLE workspace_tab_state (\n"
    "  workspace_id TEXT PRIMARY KEY REFERENCES workspaces(id) ON DELETE CASCADE,\n"
    "  version INTEGER NOT NULL CHECK (version > 0),\n"
    "  payload_json TEXT NOT NULL,\n"
    "  previous_version INTEGER,\n"
    "  previous_payload_json TEXT,\n"
    "  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP\n"
    ");\n"
    "INSERT INTO schema_migrations(version) VALUES (3);\n";

const std::string_view kVersion4 =
    "CREATE TABLE sql_documents (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,\n"
    "  title TEXT NOT NULL,\n"
    "  content TEXT NOT NULL,\n"
    "  revision INTEGER NOT NULL CHECK (revision > 0),\n"
    "  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "  UNIQUE(workspace_id, title)\n"
    ");\n"
    "CREATE TABLE sql_document_snapshots (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  document_id TEXT NOT NULL REFERENCES sql_documents(id) ON DELETE CASCADE,\n"
    "  revision INTEGER NOT NULL,\n"
    "  content TEXT NOT NULL,\n"
    "  reason TEXT NOT NULL,\n"
    "  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP\n"
    ");\n"
    "CREATE INDEX sql_documents_workspace_updated ON sql_documents(workspace_id, updated_at DESC);\n"
    "CREATE INDEX sql_document_snapshots_document_created ON sql_document_snapshots(document_id, created_at DESC);\n"
    "INSERT INTO schema_migrations(version) VALUES (4);\n";

const std::string_view kVersion5 =
    "CREATE TABLE sql_roots (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,\n"
    "  label TEXT NOT NULL COLLATE NOCASE,\n"
    "  path TEXT NOT NULL COLLATE NOCASE,\n"
    "  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "  UNIQUE(workspace_id, label),\n"
    "  UNIQUE(workspace_id, path)\n"
    ");\n"
    "INSERT INTO schema_migrations(version) VALUES (5);\n";

const std::string_view kVersion6 =
    "ALTER TABLE connection_profiles ADD COLUMN locked INTEGER NOT NULL DEFAULT 1 CHECK (locked IN (0, 1));\n"
    "INSERT INTO schema_migrations(version) VALUES (6);\n";

const std::string_view kVersion7 =
    ONDREL_PROFILE_REMOTE_FORM("connection_profiles_remote", "CHECK (engine = 'postgresql')")
    "INSERT INTO connection_profiles_remote (id, environment_id, custom_name, accent_color, engine, host, port, "
    "database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, password, sort_order, created_at, "
    "updated_at, locked)\n"
    "SELECT id, environment_id, custom_name, accent_color, engine, host, port, database_name, username, "
    "CASE WHEN ssl_mode = 'disable' THEN 'prefer' ELSE ssl_mode END, connect_timeout_seconds, auto_connect, "
    "password, sort_order, created_at, updated_at, locked FROM connection_profiles;\n"
    "DROP TABLE connection_profiles;\n"
    "ALTER TABLE connection_profiles_remote RENAME TO connection_profiles;\n"
    "CREATE INDEX profiles_environment_order ON connection_profiles(environment_id, sort_order, custom_name);\n"
    "INSERT INTO schema_migrations(version) VALUES (7);\n";

const std::string_view kVersion8 =
    "CREATE TABLE application_settings (\n"
    "  id INTEGER PRIMARY KEY CHECK (id = 1),\n"
    "  version INTEGER NOT NULL CHECK (version > 0),\n"
    "  payload_json TEXT NOT NULL,\n"
    "  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP\n"
    ");\n"
    "INSERT INTO schema_migrations(version) VALUES (8);\n";

const std::string_view kVersion9 =
    ONDREL_PROFILE_REBUILD("connection_profiles_engines", "CHECK (engine IN ('postgresql', 'mysql'))", "9");
const std::string_view kVersion10 =
    ONDREL_PROFILE_REBUILD("connection_profiles_sqlite", "CHECK (engine IN ('postgresql', 'mysql', 'sqlite'))", "10");
const std::string_view kVersion11 =
    ONDREL_PROFILE_REBUILD("connection_profiles_mariadb", ONDREL_MARIADB_ENGINE_CHECK, "11");
const std::string_view kVersion12 =
    ONDREL_PROFILE_REBUILD("connection_profiles_mariadb_v12", ONDREL_MARIADB_ENGINE_CHECK, "12");

}  // namespace

std::string_view numbered_step(int version) {
  switch (version) {
    case 2: return kVersion2;
    case 3: return kVersion3;
    case 4: return kVersion4;
    case 5: return kVersion5;
    case 6: return kVersion6;
    case 7: return kVersion7;
    case 8: return kVersion8;
    case 9: return kVersion9;
    case 10: return kVersion10;
    case 11: return kVersion11;
    case 12: return kVersion12;
    default: return {};
  }
}

const std::string_view kMariadbEngineCheck = ONDREL_MARIADB_ENGINE_CHECK;
const std::string_view kMariadbEngineCheckTail = "'mariadb'))";
const std::string_view kSqlserverEngineCheckTail = "'mariadb', 'sqlserver'))";

const std::string_view kSampleFlag =
    "ALTER TABLE connection_profiles ADD COLUMN is_sample INTEGER NOT NULL DEFAULT 0 CHECK (is_sample IN (0, 1));\n"
    "CREATE TABLE IF NOT EXISTS application_markers (\n"
    "  name TEXT PRIMARY KEY,\n"
    "  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP\n"
    ");\n"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES (16);\n";

const std::string_view kSshSecrets =
    "ALTER TABLE connection_profiles ADD COLUMN ssh_auth_method TEXT;\n"
    "ALTER TABLE connection_profiles ADD COLUMN ssh_secret TEXT;\n"
    "CREATE TABLE IF NOT EXISTS ssh_known_hosts (\n"
    "  host TEXT NOT NULL,\n"
    "  port INTEGER NOT NULL CHECK (port BETWEEN 1 AND 65535),\n"
    "  algorithm TEXT NOT NULL,\n"
    "  public_key TEXT NOT NULL,\n"
    "  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "  PRIMARY KEY (host, port, algorithm)\n"
    ");\n"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES (22);\n";

const std::string_view kEngineOptions = "ALTER TABLE connection_profiles ADD COLUMN engine_options TEXT;";
const std::string_view kConnectionSecurity = "ALTER TABLE connection_profiles ADD COLUMN connection_security TEXT;";

const std::string_view kSchemaDesigns =
    "CREATE TABLE IF NOT EXISTS schema_designs (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  workspace_id TEXT NOT NULL,\n"
    "  profile_id TEXT NOT NULL REFERENCES connection_profiles(id) ON DELETE CASCADE,\n"
    "  database_name TEXT NOT NULL,\n"
    "  schema_name TEXT NOT NULL,\n"
    "  name TEXT NOT NULL,\n"
    "  status TEXT NOT NULL CHECK (status IN ('draft', 'applied')),\n"
    "  version INTEGER NOT NULL CHECK (version > 0),\n"
    "  payload_json TEXT NOT NULL,\n"
    "  applied_sql TEXT,\n"
    "  revision INTEGER NOT NULL CHECK (revision > 0),\n"
    "  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),\n"
    "  updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),\n"
    "  applied_at TEXT\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS schema_designs_profile_updated ON schema_designs(profile_id, updated_at DESC);\n"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES (15);\n";

const std::string_view kCatalogSnapshots =
    "CREATE TABLE IF NOT EXISTS catalog_snapshots (\n"
    "  profile_id TEXT PRIMARY KEY REFERENCES connection_profiles(id) ON DELETE CASCADE,\n"
    "  database_name TEXT NOT NULL,\n"
    "  target TEXT NOT NULL,\n"
    "  payload_json TEXT NOT NULL,\n"
    "  saved_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))\n"
    ");\n"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES (21);\n";

const std::string_view kAgentAccessColumns =
    "ALTER TABLE connection_profiles ADD COLUMN agent_access TEXT NOT NULL DEFAULT 'off' "
    "CHECK (agent_access IN ('off', 'read', 'propose'));\n"
    "ALTER TABLE connection_profiles ADD COLUMN agent_analyze INTEGER NOT NULL DEFAULT 0;\n";

const std::string_view kAgentTables =
    "CREATE TABLE IF NOT EXISTS agent_clients (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  kind TEXT NOT NULL,\n"
    "  name TEXT NOT NULL,\n"
    "  token_hash TEXT NOT NULL,\n"
    "  created_at TEXT NOT NULL,\n"
    "  last_seen_at TEXT,\n"
    "  revoked_at TEXT\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS agent_activity (\n"
    "  at TEXT NOT NULL,\n"
    "  client_name TEXT NOT NULL,\n"
    "  tool TEXT NOT NULL,\n"
    "  profile_id TEXT,\n"
    "  outcome TEXT NOT NULL,\n"
    "  summary TEXT NOT NULL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS agent_activity_at ON agent_activity(at);\n"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES (25);\n";

const std::string_view kAgentToolSetColumn =
    "ALTER TABLE agent_clients ADD COLUMN tool_set TEXT NOT NULL DEFAULT 'all' "
    "CHECK (tool_set IN ('lean', 'standard', 'all'));";
const std::string_view kAgentResultBytesColumn = "ALTER TABLE agent_activity ADD COLUMN result_bytes INTEGER;";
const std::string_view kAgentToolSetVersion = "INSERT OR IGNORE INTO schema_migrations(version) VALUES (33);";

const std::string_view kAgentMasks =
    "CREATE TABLE IF NOT EXISTS agent_masks (\n"
    "  profile_id TEXT NOT NULL REFERENCES connection_profiles(id) ON DELETE CASCADE,\n"
    "  schema_name TEXT NOT NULL,\n"
    "  table_name TEXT NOT NULL,\n"
    "  column_name TEXT NOT NULL,\n"
    "  treatment TEXT NOT NULL CHECK (treatment IN ('hash', 'hide', 'year', 'asIs')),\n"
    "  source TEXT NOT NULL CHECK (source IN ('detected', 'user')),\n"
    "  created_at TEXT NOT NULL,\n"
    "  updated_at TEXT NOT NULL,\n"
    "  PRIMARY KEY (profile_id, schema_name, table_name, column_name)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS agent_mask_keys (\n"
    "  profile_id TEXT PRIMARY KEY REFERENCES connection_profiles(id) ON DELETE CASCADE,\n"
    "  key_name TEXT NOT NULL,\n"
    "  created_at TEXT NOT NULL,\n"
    "  scanned_at TEXT\n"
    ");\n"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES (34);\n";

const std::string_view kRolePersonas =
    "CREATE TABLE IF NOT EXISTS role_personas (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  profile_id TEXT NOT NULL REFERENCES connection_profiles(id) ON DELETE CASCADE,\n"
    "  name TEXT NOT NULL,\n"
    "  role TEXT NOT NULL,\n"
    "  preset TEXT,\n"
    "  settings TEXT NOT NULL DEFAULT '[]',\n"
    "  created_at INTEGER NOT NULL,\n"
    "  last_used_at INTEGER,\n"
    "  UNIQUE (profile_id, name)\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS role_personas_by_profile ON role_personas(profile_id);\n"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES (31);\n";

const std::string_view kScheduledExports =
    "CREATE TABLE IF NOT EXISTS scheduled_exports (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  profile_id TEXT NOT NULL REFERENCES connection_profiles(id) ON DELETE CASCADE,\n"
    "  name TEXT NOT NULL COLLATE NOCASE UNIQUE,\n"
    "  script_file_name TEXT NOT NULL,\n"
    "  format TEXT NOT NULL,\n"
    "  options_json TEXT NOT NULL DEFAULT '{}',\n"
    "  directory TEXT NOT NULL,\n"
    "  file_name_pattern TEXT NOT NULL,\n"
    "  keep_files INTEGER,\n"
    "  repeat_json TEXT NOT NULL,\n"
    "  enabled INTEGER NOT NULL DEFAULT 1,\n"
    "  baseline_at INTEGER NOT NULL,\n"
    "  files_json TEXT NOT NULL DEFAULT '[]',\n"
    "  created_at INTEGER NOT NULL,\n"
    "  updated_at INTEGER NOT NULL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS scheduled_exports_by_profile ON scheduled_exports(profile_id);\n"
    "CREATE TABLE IF NOT EXISTS scheduled_export_runs (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  schedule_id TEXT NOT NULL REFERENCES scheduled_exports(id) ON DELETE CASCADE,\n"
    "  run_trigger TEXT NOT NULL,\n"
    "  status TEXT NOT NULL,\n"
    "  started_at INTEGER NOT NULL,\n"
    "  finished_at INTEGER,\n"
    "  row_count INTEGER NOT NULL DEFAULT 0,\n"
    "  byte_count INTEGER NOT NULL DEFAULT 0,\n"
    "  path TEXT,\n"
    "  message TEXT,\n"
    "  removed_files INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS scheduled_export_runs_by_schedule ON scheduled_export_runs(schedule_id, started_at);\n";

const std::string_view kConnectionRepoLinks =
    "CREATE TABLE IF NOT EXISTS connection_repo_links (\n"
    "  profile_id TEXT PRIMARY KEY REFERENCES connection_profiles(id) ON DELETE CASCADE,\n"
    "  root TEXT NOT NULL,\n"
    "  linked_at INTEGER NOT NULL\n"
    ");\n";

}  // namespace ondrel::store::schema_sql
