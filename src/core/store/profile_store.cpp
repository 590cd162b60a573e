#include "core/store/profile_store.hpp"

#include "core/store/schema_migrations.hpp"
#include "core/store/store_notes.hpp"
#include "core/store/store_transaction.hpp"
#include "platform/random_uuid.hpp"

namespace ondrel::store {

ProfileStore::Lock::~Lock() {
  if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) store_->poisoned_ = true;
}

Expected<std::shared_ptr<ProfileStore>, AppError> ProfileStore::initialize(SqliteConnection connection,
                                                                          const FeatureMigrationSteps& steps) {
  // On any failure below the connection goes out of scope and is closed.
  auto failed = [&connection](AppError error) {
    std::string reason = "its tables could not be set up";
    // SQLite's last words on the connection, unless a rollback since has cleared them.
    if (sqlite3_errcode(connection.get()) != SQLITE_OK) reason += std::string(": ") + sqlite3_errmsg(connection.get());
    note_store_reason(std::move(reason));
    return Unexpected(std::move(error));
  };
  if (auto applied = apply_connection_settings(connection.get()); !applied) return failed(std::move(applied).error());
  if (auto migrated = run_schema_steps(connection.get(), steps); !migrated) return failed(std::move(migrated).error());
  auto* db = connection.get();
  std::shared_ptr<ProfileStore> store(new ProfileStore(std::move(connection)));
  if (auto seeded = store->ensure_default_workspace(); !seeded) {
    std::string reason = "its default workspace could not be written";
    if (sqlite3_errcode(db) != SQLITE_OK) reason += std::string(": ") + sqlite3_errmsg(db);
    note_store_reason(std::move(reason));
    return Unexpected(std::move(seeded).error());
  }
  return store;
}

Expected<ProfileStore::Lock, AppError> ProfileStore::ensure_usable() {
  std::unique_lock lock(mutex_);
  if (poisoned_) return Unexpected(profile_store_unavailable());
  return Lock(this, std::move(lock));
}

std::optional<ProfileStore::Lock> ProfileStore::try_lock() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock() || poisoned_) return std::nullopt;
  return Lock(this, std::move(lock));
}

Expected<void, AppError> ProfileStore::ensure_default_workspace() {
  return with_connection([](sqlite3* db) -> Expected<void, AppError> {
    auto count = query_int(db, "SELECT COUNT(*) FROM workspaces");
    if (!count) return Unexpected(profile_store_unavailable());
    if (*count >= 1) return {};
    const auto workspace_id = platform::random_uuid_v4();
    const auto environment_id = platform::random_uuid_v4();
    if (!workspace_id || !environment_id) return Unexpected(profile_store_unavailable());
    return with_transaction(db, profile_store_unavailable(), [&]() -> Expected<void, AppError> {
      auto workspace = Statement::prepare(
          db, "INSERT INTO workspaces (id, name, color, sort_order) VALUES (?1, 'Local', 'emerald', 0)");
      if (!workspace || !workspace->bind(1, *workspace_id).run()) return Unexpected(profile_store_unavailable());
      auto environment = Statement::prepare(
          db,
          "INSERT INTO environments (id, workspace_id, name, classification, color, sort_order) "
          "VALUES (?1, ?2, 'Development', 'development', 'emerald', 0)");
      if (!environment || !environment->bind(1, *environment_id).bind(2, *workspace_id).run()) {
        return Unexpected(profile_store_unavailable());
      }
      return {};
    });
  });
}

Expected<void, AppError> ProfileStore::seed_sample_profile(const std::filesystem::path& sample_database_path) {
  return with_connection([&](sqlite3* db) -> Expected<void, AppError> {
    if (!execute_batch(db, "BEGIN DEFERRED")) return Unexpected(profile_store_unavailable());
    auto fail = [db]() -> Expected<void, AppError> {
      rollback_if_in_transaction(db);
      return Unexpected(profile_store_unavailable());
    };
    constexpr std::string_view kMarker = "sample_connection_seeded";
    auto marker = Statement::prepare(db, "SELECT EXISTS(SELECT 1 FROM application_markers WHERE name = ?1)");
    if (!marker) return fail();
    marker->bind(1, kMarker);
    auto marked = marker->step();
    if (!marked || !*marked) return fail();
    if (marker->column_int(0) != 0) {
      rollback_if_in_transaction(db);
      return {};
    }

    auto first = Statement::prepare(
        db,
        "SELECT environments.id, workspaces.color FROM environments "
        "JOIN workspaces ON workspaces.id = environments.workspace_id "
        "ORDER BY workspaces.sort_order, environments.sort_order LIMIT 1");
    if (!first) return fail();
    auto found = first->step();
    if (!found) return fail();
    if (*found) {
      const std::string environment_id = first->column_text(0);
      const std::string color = first->column_text(1);
      auto taken = Statement::prepare(
          db, "SELECT EXISTS(SELECT 1 FROM connection_profiles WHERE environment_id = ?1 AND custom_name = ?2)");
      if (!taken) return fail();
      taken->bind(1, environment_id).bind(2, "Sample coffee shop");
      auto taken_row = taken->step();
      if (!taken_row || !*taken_row) return fail();
      if (taken->column_int(0) == 0) {
        const auto id = platform::random_uuid_v4();
        if (!id) return fail();
        auto insert = Statement::prepare(
            db,
            "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port, "
            "database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, password, sort_order, "
            "locked, is_sample) VALUES (?1, ?2, 'Sample coffee shop', ?3, 'sqlite', 'local', 1, ?4, '', 'disable', "
            "10, 0, NULL, (SELECT COALESCE(MAX(sort_order) + 1, 0) FROM connection_profiles WHERE environment_id = ?2), "
            "1, 1)");
        if (!insert) return fail();
        insert->bind(1, *id).bind(2, environment_id).bind(3, color).bind(4, sample_database_path.string());
        if (!insert->run()) return fail();
      }
    }
    auto remember = Statement::prepare(db, "INSERT INTO application_markers(name) VALUES (?1)");
    if (!remember || !remember->bind(1, kMarker).run()) return fail();
    if (!commit_store_transaction(db)) return Unexpected(profile_store_unavailable());
    return {};
  });
}

namespace {

Expected<bool, AppError> exists_query(ProfileStore& store, std::string_view sql) {
  return store.with_connection([sql](sqlite3* db) -> Expected<bool, AppError> {
    auto value = query_int(db, sql);
    if (!value) return Unexpected(profile_store_unavailable());
    return *value != 0;
  });
}

}  // namespace

Expected<bool, AppError> ProfileStore::has_sample_profile() {
  return exists_query(*this, "SELECT EXISTS(SELECT 1 FROM connection_profiles WHERE is_sample = 1)");
}

Expected<bool, AppError> ProfileStore::has_user_profiles() {
  return exists_query(*this, "SELECT EXISTS(SELECT 1 FROM connection_profiles WHERE is_sample = 0)");
}

bool ProfileStore::checkpoint(const std::function<bool(sqlite3*)>& history_trim) {
  auto lock = try_lock();
  if (!lock) return false;
  sqlite3* db = lock->connection();
  if (history_trim && history_inserts_.load() > 0 && history_trim(db)) history_inserts_ = 0;
  auto busy = query_int(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  return busy && *busy == 0;
}

bool ProfileStore::detach_damaged_file() {
  auto lock = ensure_usable();
  if (!lock) return false;
  auto memory = SqliteConnection::open(":memory:", kStoreOpenFlags);
  if (!memory) return false;
  int ignored = 0;
  sqlite3_db_config(connection_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &ignored);
  connection_ = std::move(*memory);  // closes the damaged connection
  return true;
}

}  // namespace ondrel::store
