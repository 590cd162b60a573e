// The store's schema steps on real encrypted files: a fresh store against its golden schema,
// upgrades from stores built with the old steps themselves, and the version-27 rebuild rules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/store/feature_schema_sql.hpp"
#include "core/store/schema_migrations.hpp"
#include "core/store/store_open.hpp"
#include "core/store/schema_sql.hpp"
#include "store_test_support.hpp"
#include "support/ondrel_binary.hpp"

namespace ondrel::store {
namespace {

using testing::column_of;
using testing::exec;
using testing::int_of;
using testing::raw_open;
using testing::schema_dump;
using testing::StoreFolder;
using testing::text_of;

const platform::SecretBytes kKey = testing::key_of(7);
// Version rows of a store built by this build's steps alone.
const std::string kFreshVersions = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 18 21 22 23 24 25 26 27 28 29 30 31 33 34 35 36 37 38 41 ";

// A folder whose bootstrap file holds kKey, so that a start opens a fixture written with that key.
void write_bootstrap(const StoreFolder& folder) {
  std::vector<std::uint8_t> bytes{0x01};
  bytes.insert(bytes.end(), kKey.data(), kKey.data() + kKey.size());
  testing::write_file(folder.bootstrap_path(), bytes);
}

// A store as a build that knew only the steps up to `last` left it.
SqliteConnection build_store_at(const StoreFolder& folder, int last) {
  write_bootstrap(folder);
  auto db = raw_open(folder.store_path(), kKey);
  exec(db.get(), std::string(schema_sql::kVersion1));
  for (int version = 2; version <= last; ++version) {
    EXPECT_TRUE(run_in_transaction(db.get(), schema_sql::numbered_step(version)).has_value()) << version;
  }
  return db;
}

std::shared_ptr<ProfileStore> open_ok(const StoreFolder& folder) {
  auto started = testing::start(folder);
  EXPECT_TRUE(started.store.has_value()) << (started.store ? "" : std::string(started.store.error().message()));
  return started.store ? *started.store : nullptr;
}

template <class Inspect>
void inspect(const std::shared_ptr<ProfileStore>& store, Inspect inspect) {
  ASSERT_NE(store, nullptr);
  auto lock = store->ensure_usable();
  ASSERT_TRUE(lock.has_value());
  inspect(lock->connection());
}

std::string fresh_schema() {
  StoreFolder folder;
  std::string dump;
  inspect(open_ok(folder), [&](sqlite3* db) { dump = schema_dump(db); });
  return dump;
}

std::string versions(sqlite3* db) {
  std::string list;
  for (const auto& v : column_of(db, "SELECT version FROM schema_migrations ORDER BY version")) list += v + " ";
  return list;
}

// Regenerate after a deliberate schema change with ONDREL_UPDATE_GOLDEN=1.
TEST(StoreSchema, FreshStoreMatchesGoldenSchema) {
  const std::string dump = fresh_schema();
  const std::string golden_path = std::string(ondrel::testing::fixtures_dir()) + "/store/fresh_schema.golden";
  if (std::getenv("ONDREL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden_path, std::ios::binary) << dump;
  }
  std::ifstream in(golden_path, std::ios::binary);
  ASSERT_TRUE(in.good()) << golden_path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(dump, golden.str());
}

TEST(StoreSchema, FreshStoreHasItsVersionsColumnsAndDefaultWorkspace) {
  StoreFolder folder;
  inspect(open_ok(folder), [](sqlite3* db) {
    EXPECT_EQ(versions(db), kFreshVersions);
    const std::string definition =
        text_of(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'connection_profiles'");
    EXPECT_NE(definition.find("CHECK (engine IN ('postgresql', 'mysql', 'sqlite', 'duckdb', 'mariadb', 'sqlserver'))"),
              std::string::npos)
        << definition;
    std::string columns;
    for (const auto& c : column_of(db, "SELECT name FROM pragma_table_info('connection_profiles') ORDER BY cid")) {
      columns += c + ",";
    }
    EXPECT_EQ(columns,
              "id,environment_id,custom_name,accent_color,engine,host,port,database_name,username,ssl_mode,"
              "connect_timeout_seconds,auto_connect,password,sort_order,created_at,updated_at,locked,ssh_host,ssh_port,"
              "ssh_username,ssh_private_key_path,is_sample,ssh_auth_method,ssh_secret,engine_options,"
              "connection_security,app_group,agent_access,agent_analyze,");
    EXPECT_EQ(text_of(db, "SELECT name || '|' || color || '|' || sort_order FROM workspaces"), "Local|emerald|0");
    EXPECT_EQ(text_of(db,
                      "SELECT e.name || '|' || e.classification || '|' || e.color || '|' || e.sort_order "
                      "FROM environments e JOIN workspaces w ON w.id = e.workspace_id"),
              "Development|development|emerald|0");
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM environments"), 1);
    EXPECT_EQ(text_of(db, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(text_of(db, "PRAGMA journal_mode"), "wal");
  });
}

TEST(StoreSchema, SecondOpenChangesNothing) {
  StoreFolder folder;
  std::string before;
  inspect(open_ok(folder), [&](sqlite3* db) {
    before = schema_dump(db) + versions(db) + text_of(db, "PRAGMA schema_version") +
             text_of(db, "SELECT group_concat(id) FROM workspaces") + text_of(db, "SELECT group_concat(applied_at) FROM schema_migrations");
  });
  std::string after;
  inspect(open_ok(folder), [&](sqlite3* db) {
    after = schema_dump(db) + versions(db) + text_of(db, "PRAGMA schema_version") +
            text_of(db, "SELECT group_concat(id) FROM workspaces") + text_of(db, "SELECT group_concat(applied_at) FROM schema_migrations");
  });
  EXPECT_EQ(before, after);
}

TEST(StoreSchema, UpgradeFromVersion1KeepsDataAndEndsWithTheFreshSchema) {
  StoreFolder folder;
  {
    auto db = build_store_at(folder, 1);
    exec(db.get(),
         "INSERT INTO workspaces (id, name, sort_order) VALUES ('w1', 'One', 0), ('w2', 'Two', 1), ('w3', 'Three', 2);"
         // w1: the lowest sort_order wins even against a name earlier in the alphabet.
         "INSERT INTO environments (id, workspace_id, name, classification, color, sort_order) VALUES "
         " ('e1', 'w1', 'a', 'custom', 'teal', 1), ('e2', 'w1', 'Z', 'custom', 'violet', 0),"
         // w2: equal sort_order, name compared without case: 'A' before 'b'; teal is not a workspace colour.
         " ('e3', 'w2', 'b', 'custom', 'violet', 0), ('e4', 'w2', 'A', 'custom', 'teal', 0);"
         "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port,"
         " database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, password, sort_order) VALUES"
         " ('p1', 'e2', 'Main', 'violet', 'postgresql', 'db.local', 5432, 'app', 'me', 'disable', 10, 0, 'pw', 0);");
  }
  const std::string fresh = fresh_schema();
  inspect(open_ok(folder), [&](sqlite3* db) {
    EXPECT_EQ(text_of(db, "SELECT group_concat(id || '=' || color, ' ') FROM (SELECT * FROM workspaces ORDER BY id)"),
              "w1=violet w2=emerald w3=emerald");
    EXPECT_EQ(text_of(db,
                      "SELECT ssl_mode || '|' || locked || '|' || is_sample || '|' || COALESCE(ssh_host, 'null') || '|' ||"
                      " COALESCE(ssh_port, 'null') || '|' || password || '|' || agent_access FROM connection_profiles"),
              "prefer|1|0|null|null|pw|off");
    EXPECT_EQ(versions(db), kFreshVersions);
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM workspaces"), 3);  // no default workspace added
    EXPECT_EQ(schema_dump(db), fresh);
  });
}

TEST(StoreSchema, UpgradeFromVersion8KeepsRowsOfEveryTable) {
  StoreFolder folder;
  {
    auto db = build_store_at(folder, 8);
    exec(db.get(),
         "INSERT INTO workspaces (id, name, sort_order, color) VALUES ('w1', 'One', 0, 'blue');"
         "INSERT INTO environments (id, workspace_id, name, classification, color, sort_order) VALUES"
         " ('e1', 'w1', 'Prod', 'production', 'rose', 0);"
         "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port,"
         " database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, password, sort_order, locked,"
         " ssh_host, ssh_port) VALUES"
         " ('p1', 'e1', 'A', 'rose', 'postgresql', 'h', 5432, 'd', 'u', 'require', 5, 1, NULL, 0, 0, 'jump', 22),"
         " ('p2', 'e1', 'B', 'rose', 'postgresql', 'h', 5433, 'd', 'u', 'verify-full', 5, 0, NULL, 1, 1, NULL, NULL);"
         "INSERT INTO workspace_tab_state (workspace_id, version, payload_json) VALUES ('w1', 3, '{}');"
         "INSERT INTO application_settings (id, version, payload_json) VALUES (1, 4, '{\"version\":4}');");
  }
  const std::string fresh = fresh_schema();
  inspect(open_ok(folder), [&](sqlite3* db) {
    EXPECT_EQ(text_of(db, "SELECT group_concat(id || ':' || ssl_mode || ':' || locked || ':' || COALESCE(ssh_host, '-'), ' ')"
                          " FROM (SELECT * FROM connection_profiles ORDER BY id)"),
              "p1:require:0:jump p2:verify-full:1:-");
    EXPECT_EQ(int_of(db, "SELECT version FROM workspace_tab_state WHERE workspace_id = 'w1'"), 3);
    EXPECT_EQ(text_of(db, "SELECT payload_json FROM application_settings"), "{\"version\":4}");
    EXPECT_EQ(text_of(db, "SELECT color FROM workspaces"), "blue");
    EXPECT_EQ(schema_dump(db), fresh);
  });
}

TEST(StoreSchema, FailedStepKeepsEarlierStepsAndRunsAgainAtTheNextOpen) {
  StoreFolder folder;
  {
    auto db = build_store_at(folder, 1);
    // Step 9 creates this name, so it fails while it exists.
    exec(db.get(), "CREATE TABLE connection_profiles_engines (x);");
  }
  auto failed = testing::start(folder);
  ASSERT_FALSE(failed.store.has_value());
  EXPECT_EQ(failed.store.error(), profile_store_unavailable());
  {
    auto db = raw_open(folder.store_path(), kKey);
    EXPECT_EQ(versions(db.get()), "1 2 3 4 5 6 7 8 ");
    EXPECT_NE(text_of(db.get(), "SELECT sql FROM sqlite_schema WHERE name = 'connection_profiles'")
                  .find("CHECK (engine = 'postgresql')"),
              std::string::npos);
    exec(db.get(), "DROP TABLE connection_profiles_engines;");
  }
  inspect(open_ok(folder), [](sqlite3* db) {
    EXPECT_EQ(versions(db), kFreshVersions);
  });
}

// A store as left by a build before SQL Server: steps up to 12, the sample and SSH columns.
// engine_check replaces the exact check text in the rebuilds of 11 and 12.
SqliteConnection build_store_before_version27(const StoreFolder& folder,
                                              std::string_view engine_check = schema_sql::kMariadbEngineCheck) {
  auto db = build_store_at(folder, 10);
  for (const int version : {11, 12}) {
    std::string step(schema_sql::numbered_step(version));
    step.replace(step.find(schema_sql::kMariadbEngineCheck), schema_sql::kMariadbEngineCheck.size(), engine_check);
    EXPECT_TRUE(run_in_transaction(db.get(), step).has_value()) << version;
  }
  EXPECT_TRUE(run_in_transaction(db.get(), schema_sql::kSampleFlag).has_value());
  EXPECT_TRUE(run_in_transaction(db.get(), schema_sql::kSshSecrets).has_value());
  return db;
}

TEST(StoreSchema, Version27RebuildKeepsRowsThatReferenceProfiles) {
  StoreFolder folder;
  {
    auto db = build_store_before_version27(folder);
    exec(db.get(),
         "INSERT INTO workspaces (id, name, sort_order) VALUES ('w1', 'One', 0);"
         "INSERT INTO environments (id, workspace_id, name, classification, color, sort_order) VALUES"
         " ('e1', 'w1', 'Dev', 'development', 'blue', 0);"
         "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port,"
         " database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, sort_order) VALUES"
         " ('p1', 'e1', 'A', 'blue', 'mariadb', 'h', 3306, 'd', 'u', 'prefer', 5, 0, 0);"
         "PRAGMA foreign_keys = ON;");
    // A feature table that cascades from profiles, already present before the rebuild.
    EXPECT_TRUE(run_in_transaction(db.get(), schema_sql::kSchemaDesigns).has_value());
    exec(db.get(),
         "INSERT INTO schema_designs (id, workspace_id, profile_id, database_name, schema_name, name, status, version,"
         " payload_json, revision) VALUES ('d1', 'w1', 'p1', 'd', 'public', 'Draft', 'draft', 1, '{}', 1);"
         // The row may already exist from a build that wrote it without widening the check.
         "INSERT INTO schema_migrations(version) VALUES (27);");
  }
  inspect(open_ok(folder), [](sqlite3* db) {
    EXPECT_NE(text_of(db, "SELECT sql FROM sqlite_schema WHERE name = 'connection_profiles'").find("'sqlserver'"),
              std::string::npos);
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM schema_migrations WHERE version = 27"), 1);
    EXPECT_EQ(text_of(db, "SELECT profile_id FROM schema_designs WHERE id = 'd1'"), "p1");
    EXPECT_EQ(text_of(db, "SELECT engine FROM connection_profiles WHERE id = 'p1'"), "mariadb");
    EXPECT_EQ(text_of(db, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(column_of(db, "SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'connection_profiles'"
                            " AND sql IS NOT NULL"),
              std::vector<std::string>{"profiles_environment_order"});
    // sqlserver rows are accepted now.
    EXPECT_TRUE(execute_batch(db,
                              "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine,"
                              " host, port, database_name, username, ssl_mode, connect_timeout_seconds, auto_connect,"
                              " sort_order) VALUES ('p2', 'e1', 'B', 'blue', 'sqlserver', 'h', 1433, 'd', 'u',"
                              " 'prefer', 5, 0, 1);")
                    .has_value());
  });
}

TEST(StoreSchema, Version27IsSkippedWhenTheDefinitionNamesSqlServer) {
  StoreFolder folder;
  {
    auto store = open_ok(folder);
    inspect(store, [](sqlite3* db) { exec(db, "DELETE FROM schema_migrations WHERE version = 27;"); });
  }
  inspect(open_ok(folder), [](sqlite3* db) {
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM schema_migrations WHERE version = 27"), 0);
  });
}

TEST(StoreSchema, Version27RefusesAnEngineCheckSpelledOtherwise) {
  StoreFolder folder;
  { auto db = build_store_before_version27(folder, "CHECK (engine IN ('postgresql','mysql','sqlite','duckdb','mariadb'))"); }
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto started = testing::start(folder);
    ASSERT_FALSE(started.store.has_value());
    EXPECT_EQ(started.store.error(), profile_store_unavailable());
  }
  auto db = raw_open(folder.store_path(), kKey);
  EXPECT_EQ(int_of(db.get(), "SELECT COUNT(*) FROM schema_migrations WHERE version = 27"), 0);
  EXPECT_EQ(text_of(db.get(), "PRAGMA foreign_keys"), "0");  // a plain connection; the store's own is restored
}

TEST(StoreSchema, JournalEntriesLeftPendingBecomeUncertainAtTheNextOpen) {
  StoreFolder folder;
  {
    auto store = open_ok(folder);
    inspect(store, [](sqlite3* db) {
      exec(db,
           "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port,"
           " database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, sort_order)"
           " SELECT 'p1', id, 'A', 'blue', 'postgresql', 'h', 5432, 'd', 'u', 'prefer', 5, 0, 0 FROM environments;"
           "INSERT INTO write_journal_entries (id, profile_id, target, source, schema_name, table_name, sql_text,"
           " started_at, state) VALUES ('j1', 'p1', 't', 'grid', 'public', 'x', 'UPDATE x', 1, 'pending'),"
           " ('j2', 'p1', 't', 'grid', 'public', 'x', 'UPDATE x', 2, 'committed');");
    });
  }
  inspect(open_ok(folder), [](sqlite3* db) {
    EXPECT_EQ(text_of(db, "SELECT group_concat(id || '=' || state, ' ') FROM write_journal_entries"),
              "j1=uncertain j2=committed");
  });
}

TEST(StoreSchema, AgentActivityGainsTheGuardColumnsOnce) {
  StoreFolder folder;
  inspect(open_ok(folder), [](sqlite3* db) {
    std::string columns;
    for (const auto& c : column_of(db, "SELECT name FROM pragma_table_info('agent_activity') ORDER BY cid")) {
      columns += c + ",";
    }
    EXPECT_EQ(columns, "at,client_name,tool,profile_id,outcome,summary,result_bytes,kind,sql_text,masked,row_count,rule,");
  });
}

TEST(StoreSchema, FilledSlotReplacesTheBuiltInStep) {
  StoreFolder folder;
  write_bootstrap(folder);
  FeatureMigrationSteps steps;
  int calls = 0;
  steps.write_journal = [&](sqlite3*) -> Expected<void, AppError> {
    ++calls;
    return {};
  };
  steps.agent_rules = [](sqlite3*) -> Expected<void, AppError> { return Unexpected(database_key_unavailable()); };
  auto opened = open_store_file(folder.store_path(), kKey, steps);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), database_key_unavailable());  // a feature's own error is passed on unchanged
  steps.agent_rules = nullptr;
  calls = 0;
  inspect(open_store_file(folder.store_path(), kKey, steps).value(), [](sqlite3* db) {
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'write_journal_entries'"), 0);
  });
  EXPECT_EQ(calls, 1);
}

TEST(StoreSchema, SnapshotsOfTheFirstFormAreKeptThroughTheStorageRebuild) {
  StoreFolder folder;
  {
    auto db = build_store_before_version27(folder);
    EXPECT_TRUE(run_in_transaction(db.get(), feature_schema_sql::kSchemaSnapshots).has_value());
    exec(db.get(),
         "INSERT INTO workspaces (id, name, sort_order) VALUES ('w1', 'One', 0);"
         "INSERT INTO environments (id, workspace_id, name, classification, color, sort_order) VALUES"
         " ('e1', 'w1', 'Dev', 'development', 'blue', 0);"
         "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port,"
         " database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, sort_order) VALUES"
         " ('p1', 'e1', 'A', 'blue', 'postgresql', 'h', 5432, 'd', 'u', 'prefer', 5, 0, 0);"
         "INSERT INTO schema_snapshots (id, workspace_id, profile_id, database_name, schema_name, engine, label,"
         " origin, graph_version, graph_json, table_count) VALUES"
         " ('s1', 'w1', 'p1', 'd', 'public', 'postgresql', 'Before', 'beforeApply', 1, '{}', 0),"
         " ('s2', 'w1', 'p1', 'd', 'public', 'postgresql', 'Mine', 'manual', 1, '{}', 0);");
  }
  const std::string fresh = fresh_schema();
  inspect(open_ok(folder), [&](sqlite3* db) {
    EXPECT_EQ(text_of(db, "SELECT group_concat(id || ':' || storage || ':' || COALESCE(fingerprint, 'null'), ' ')"
                          " FROM (SELECT * FROM schema_snapshots ORDER BY rowid)"),
              "s1:inline:null s2:inline:null");
    EXPECT_EQ(schema_dump(db), fresh);
    // Deleting a snapshot releases a blob no other snapshot uses.
    exec(db,
         "INSERT INTO schema_blobs (hash, body, byte_length) VALUES ('h1', x'00', 1);"
         "INSERT INTO schema_snapshot_blobs (snapshot_id, hash) VALUES ('s1', 'h1'), ('s2', 'h1');"
         "DELETE FROM schema_snapshots WHERE id = 's1';");
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM schema_blobs"), 1);
    exec(db, "DELETE FROM schema_snapshots WHERE id = 's2';");
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM schema_blobs"), 0);
  });
}

TEST(StoreSchema, HistoryColumnsAreAddedWithTheirVersionsWhenMissing) {
  StoreFolder folder;
  inspect(open_ok(folder), [](sqlite3* db) {
    exec(db,
         "ALTER TABLE query_run_history DROP COLUMN sql_text;"
         "ALTER TABLE query_run_history DROP COLUMN transaction_outcome;"
         "DELETE FROM schema_migrations WHERE version IN (14, 18);");
  });
  inspect(open_ok(folder), [](sqlite3* db) {
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM schema_migrations WHERE version IN (14, 18)"), 2);
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM pragma_table_info('query_run_history')"
                         " WHERE name IN ('sql_text', 'transaction_outcome', 'agent_client')"),
              3);
  });
}

TEST(StoreSchema, WorkspaceWithoutEnvironmentsIsNotSeeded) {
  StoreFolder folder;
  {
    auto db = build_store_at(folder, 1);
    exec(db.get(), "INSERT INTO workspaces (id, name, sort_order) VALUES ('w1', 'Mine', 0);");
  }
  inspect(open_ok(folder), [](sqlite3* db) {
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM workspaces"), 1);
    EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM environments"), 0);
  });
}

TEST(StoreSchema, JournalModeOtherThanWalLeavesSynchronousAlone) {
  auto memory = SqliteConnection::open(":memory:", kStoreOpenFlags);
  ASSERT_TRUE(memory.has_value());
  const auto before = int_of(memory->get(), "PRAGMA synchronous");
  ASSERT_TRUE(apply_connection_settings(memory->get()).has_value());
  EXPECT_EQ(text_of(memory->get(), "PRAGMA journal_mode"), "memory");
  EXPECT_EQ(int_of(memory->get(), "PRAGMA synchronous"), before);
  EXPECT_EQ(text_of(memory->get(), "PRAGMA foreign_keys"), "1");
}

}  // namespace
}  // namespace ondrel::store
