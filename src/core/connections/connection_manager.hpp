#pragma once
// The long-lived owner of every live database connection: one registry of shared sessions per
// engine family, the editors' own sessions and the tables around them (lost editors, open and
// rolled-back transactions, running SQL jobs, prepared plans), per-profile bookkeeping (last use,
// session epochs, open locks), the sample database path, and the shutdown gate every piece of SQL
// work passes.
//
// Lock order: a command completes its SQL-work permit (the gate, then the profile locks) before it
// takes any table here. Registries held together are taken postgres, mysql, sqlite, sqlserver,
// duckdb; editor tables held together are taken editor_sessions, lost_editor_sessions,
// open_transactions, rolled_back_transactions (each of the last two alone, one after the other),
// and editor_sessions before session_epochs or unconfirmed_editors; sql_plans and sql_jobs are
// always taken alone. No table is held while a connection is opened or closed, and no plain mutex
// is held across a suspension point.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "base/status_macros.hpp"
#include "contracts/error.hpp"
#include "contracts/profile_records.hpp"
#include "core/connections/editor_session.hpp"
#include "core/connections/engine_connector.hpp"
#include "core/connections/manager_tables.hpp"
#include "core/connections/shutdown_gate.hpp"
#include "core/connections/sql_run_handle.hpp"
#include "core/connections/sql_transaction.hpp"
#include "core/profiles/saved_profile.hpp"
#include "core/runtime/async_guarded.hpp"
#include "core/runtime/async_mutex.hpp"
#include "core/sql_jobs/sql_run_engine.hpp"

namespace ondrel::connections {

inline constexpr const char* kSessionGoneMessage = "This database session is no longer available.";
inline constexpr const char* kConnectionLostRunAgainMessage = "The database connection was lost. Run again to reconnect.";
inline constexpr const char* kConnectionLostRolledBackMessage =
    "The database connection was lost while a transaction was open, so its uncommitted changes were rolled back. "
    "Run again to reconnect.";
inline constexpr const char* kConnectionLostReconnectMessage = "The database connection was lost. Reconnect to continue.";
inline constexpr const char* kConnectionLostMessage = "Connection lost. Reconnect to continue.";
inline constexpr const char* kDuckdbUnavailableMessage =
    "This version of Ondrel can't open DuckDB, Parquet, CSV or JSON files yet.";

class ConnectionManager {
 public:
  using InstantClock = std::chrono::steady_clock;

  // Called with (editor id, editor session id) whenever an editor's connection generation ends
  // (the session was found closed, pruned, or dropped for a change of its profile).
  using EditorEndListener = std::function<void(const std::string& editor_id, const std::string& session_id)>;

  explicit ConnectionManager(EngineConnectors connectors = {}, sql_jobs::SqlRunEngines run_engines = {});
  ConnectionManager(const ConnectionManager&) = delete;
  ConnectionManager& operator=(const ConnectionManager&) = delete;

  ShutdownGate& shutdown_gate() noexcept { return gate_; }
  const ShutdownGate& shutdown_gate() const noexcept { return gate_; }

  // The engine that runs SQL jobs on an editor connection of this engine; none when it cannot.
  sql_jobs::SqlRunEngine* sql_run_engine(EditorEngine engine) const noexcept { return run_engines_.for_engine(engine); }

  // Registers a listener; call before the event loop starts.
  void add_editor_end_listener(EditorEndListener listener);

  // --- Sample database, last use ---------------------------------------------------------------
  // Set once at start-up; a later call is ignored and answers false.
  bool set_sample_database_path(std::filesystem::path path);
  std::optional<std::filesystem::path> sample_database_path() const;
  // True only once the sample path is set and `path` names it, compared component by component.
  bool is_sample_database_file(const std::filesystem::path& path) const;

  void record_use(const std::string& profile_id);
  std::map<std::string, InstantClock::time_point> last_use_times() const;
  // True when the profile has a recorded use at least `idle` before `now`; false without one.
  bool idle_for(const std::string& profile_id, InstantClock::duration idle, InstantClock::time_point now) const;
  void forget_use(const std::string& profile_id);
  // The idle test over the candidates, under one hold of the last-use lock: a busy profile's clock
  // restarts at `now` and it is not idle; a profile without a recorded use starts its clock at
  // `now`; the rest are idle once `idle` has passed since their last use. Answers the idle ones.
  std::vector<std::string> take_idle_profiles(const std::set<std::string>& candidates,
                                              const std::set<std::string>& busy, InstantClock::duration idle,
                                              InstantClock::time_point now);

  // --- Shared sessions ---------------------------------------------------------------------------
  // A session whose engine marked it closed is dropped from the registry and answered as none.
  asio::awaitable<std::shared_ptr<SqlServerSession>> find_sqlserver_session(std::string profile_id);
  asio::awaitable<std::shared_ptr<MysqlSession>> find_mysql_session(std::string profile_id);
  asio::awaitable<std::shared_ptr<DatabaseSession>> find_postgres_session(std::string profile_id);
  asio::awaitable<std::shared_ptr<SqliteSession>> find_sqlite_session(std::string profile_id);
  asio::awaitable<bool> has_registered_session(EngineFamily family, std::string profile_id);
  // Whether the profile has a session in the PostgreSQL (closed or not), MySQL and MariaDB, SQLite
  // or SQL Server registry.
  asio::awaitable<bool> has_any_registered_session(std::string profile_id);
  // Whether the registry of `family` still holds, for the profile, the session of `generation`.
  asio::awaitable<bool> holds_generation(EngineFamily family, std::string profile_id, std::string generation);
  // The profile's PostgreSQL session for work on it, with its use recorded; connection_unavailable
  // ("The database connection was lost. Reconnect to continue.") when its connection closed (it is
  // then dropped from the registry), connection_session_not_found when it has none.
  asio::awaitable<Expected<std::shared_ptr<DatabaseSession>, AppError>> live_postgres_session(std::string profile_id);
  // The profiles whose PostgreSQL session has closed, and those whose session is still open.
  asio::awaitable<std::vector<std::string>> closed_postgres_profiles();
  // The profiles with a live session: open PostgreSQL ones, and every MySQL, MariaDB, SQLite and
  // SQL Server one.
  asio::awaitable<std::set<std::string>> profiles_with_live_sessions();
  asio::awaitable<bool> postgres_session_closed(std::string profile_id);
  // Fills the connection state of every profile of the tree from the registries, dropping closed
  // PostgreSQL sessions on the way (those read "offline", "Connection lost. Reconnect to
  // continue."). A profile with no session keeps its state as loaded.
  asio::awaitable<void> refresh_session_liveness(WorkspaceTree& tree);

  // The schemas and tables of the profile's open session (SQLite, then MySQL and MariaDB, then SQL
  // Server, else PostgreSQL), from the session's cache unless `refresh`. Fails with
  // connection_session_not_found when the profile has no session or its session was replaced
  // while it was read; the PostgreSQL lookup's connection_unavailable when the session died.
  asio::awaitable<Expected<CatalogSchemas, AppError>> load_table_metadata(std::string profile_id, bool refresh);

  // Records the use and stores the session under the profile in its engine's registry, replacing
  // and dropping any earlier one (its holders keep a valid record). Cannot fail.
  asio::awaitable<ProfileConnectionStatus> register_session(std::string profile_id, SessionRef session);

  // Reuses the profile's live shared session or connects a new one and registers it. Serialised
  // per profile; closed sessions of the profile are pruned first.
  asio::awaitable<Expected<ProfileConnectionStatus, AppError>> open_profile_session(
      const profiles::SavedProfile& profile);
  // Ends everything held for the profile after it changed: advances its epoch first, then drops
  // its shared sessions, editor sessions, plans and lost-editor records and asks its jobs to stop.
  asio::awaitable<void> refresh_profile_sessions(std::string profile_id);
  asio::awaitable<ProfileConnectionStatus> disconnect_profile(std::string profile_id);
  // Takes the profile's dead PostgreSQL session and dead editor sessions out, records what the
  // editors lost, drops their plans, asks their jobs to stop and closes the dead connections.
  // True when it took out a closed PostgreSQL shared session.
  asio::awaitable<bool> prune_closed_sessions(std::string profile_id);

  // --- Editor sessions ---------------------------------------------------------------------------
  asio::awaitable<std::uint64_t> profile_epoch(std::string profile_id);
  // The editor's live session; none when it has none; an error when it is unconfirmed, belongs to
  // another profile, or was just found closed (then it is removed, recorded and closed).
  asio::awaitable<Expected<std::optional<EditorSession>, AppError>> check_editor_session(EditorKey key);
  // The single way to the session an editor's SQL runs on: the live one, or a new one when there is
  // none or the old one was lost with nothing open. `profile` must stay alive until this returns.
  asio::awaitable<Expected<EditorSession, AppError>> acquire_editor_session(const profiles::SavedProfile& profile,
                                                                           std::string editor_id,
                                                                           std::string profile_id,
                                                                           bool consume_rollback_notice);
  asio::awaitable<void> note_rolled_back_transaction(std::string editor_id, std::string session_id);
  // How many editors have an opening in progress (entries of the per-editor open locks).
  asio::awaitable<std::size_t> editors_opening();
  // Editors whose transaction state cannot be confirmed get no session until forgotten here.
  asio::awaitable<void> mark_editor_unconfirmed(std::string editor_id);
  asio::awaitable<void> forget_unconfirmed_editor(std::string editor_id);

  // --- SQL jobs, plans, open transactions ----------------------------------------------------------
  asio::awaitable<void> register_sql_job(std::string job_id, std::shared_ptr<SqlRunHandle> handle);
  asio::awaitable<std::shared_ptr<SqlRunHandle>> find_sql_job(std::string job_id);
  asio::awaitable<void> remove_sql_job(std::string job_id);
  // Removes the job's entry only while it still refers to `handle` (a newer job under the same id
  // is left alone).
  asio::awaitable<void> remove_sql_job_if(std::string job_id, std::shared_ptr<SqlRunHandle> handle);
  asio::awaitable<void> store_sql_plan(std::string plan_id, SqlPlan plan);
  asio::awaitable<std::optional<SqlPlan>> find_sql_plan(std::string plan_id);
  // The profile of a stored plan, leaving the plan in place.
  asio::awaitable<std::optional<std::string>> sql_plan_profile(std::string plan_id);
  // Removes the plan and answers it: of two callers, only one gets it.
  asio::awaitable<std::optional<SqlPlan>> take_sql_plan(std::string plan_id);
  // The one rule for the open-transaction table, for transaction control and SQL jobs alike: an
  // editor connection is in it exactly while its last status may hold an open transaction.
  asio::awaitable<void> record_transaction_status(std::string editor_id, std::string session_id,
                                                  SqlTransactionStatus status);
  asio::awaitable<std::optional<SqlTransactionStatus>> open_transaction_status(std::string editor_id,
                                                                               std::string session_id);

  // --- Editor transactions -----------------------------------------------------------------------
  // Runs one begin, commit or rollback on the editor the identity names and answers the new
  // snapshot. `profile` is the saved profile the identity names; it must stay alive until this
  // returns.
  asio::awaitable<Expected<SqlTransactionSnapshot, AppError>> control_editor_transaction(
      const profiles::SavedProfile& profile, SqlTransactionControlRequest request);
  asio::awaitable<Expected<EditorSession, AppError>> find_transaction_editor(SqlTransactionIdentity identity);
  // Whether the profile has a live shared session, after the identity was checked against it.
  asio::awaitable<Expected<bool, AppError>> check_editor_transaction_identity(const profiles::SavedProfile& profile,
                                                                              SqlTransactionIdentity identity);

  // --- Editor guard ------------------------------------------------------------------------------
  // Refuses while an editor of the profile runs SQL or holds an open or unconfirmed transaction.
  // Closes nothing.
  asio::awaitable<Expected<void, AppError>> check_profile_editors_closable(std::string profile_id);
  asio::awaitable<std::set<TransactionKey>> active_transaction_keys();

  // --- Busy profiles -----------------------------------------------------------------------------
  struct BusyProfiles {
    std::set<std::string> running;         // an SQL job runs on one of the profile's sessions
    std::set<std::string> in_transaction;  // an editor of the profile (live or lost) has an open transaction
  };
  asio::awaitable<BusyProfiles> busy_profile_ids();

 private:
  asio::awaitable<Expected<void, AppError>> quit_blockers();
  asio::awaitable<std::shared_ptr<runtime::AsyncMutex>> profile_open_lock(const std::string& profile_id);
  asio::awaitable<Expected<std::optional<SessionRef>, AppError>> live_registered_session(EngineFamily family,
                                                                                       const std::string& profile_id);
  asio::awaitable<Expected<EditorSession, AppError>> open_editor_session_locked(const profiles::SavedProfile& profile,
                                                                               const EditorKey& key);
  asio::awaitable<void> drop_editor_open_lock(const EditorKey& key, std::shared_ptr<runtime::AsyncMutex>& lock);
  asio::awaitable<void> drop_plans_of_editors(const std::string& profile_id, const std::set<std::string>& editor_ids);
  asio::awaitable<void> cancel_jobs_on(const std::set<std::string>& session_ids, bool close_batch_windows);
  void editor_ended(const std::string& editor_id, const std::string& session_id) const;

  template <class T>
  using Guarded = runtime::AsyncGuarded<T>;
  template <class T>
  using Registry = Guarded<std::map<std::string, std::shared_ptr<T>>>;

  EngineConnectors connectors_;
  sql_jobs::SqlRunEngines run_engines_;
  std::vector<EditorEndListener> editor_end_listeners_;
  ShutdownGate gate_;

  std::shared_ptr<Guarded<std::map<std::string, std::shared_ptr<SqlRunHandle>>>> sql_jobs_;
  std::shared_ptr<Guarded<std::map<TransactionKey, SqlTransactionStatus>>> open_transactions_;
  std::shared_ptr<Guarded<std::set<TransactionKey>>> rolled_back_transactions_;
  Guarded<std::set<std::string>> unconfirmed_editors_;
  Guarded<std::map<EditorKey, std::string>> lost_editor_sessions_;

  Registry<DatabaseSession> postgres_sessions_;
  Registry<MysqlSession> mysql_sessions_;
  Registry<SqliteSession> sqlite_sessions_;
  Registry<SqlServerSession> sqlserver_sessions_;
  Registry<const std::string> duckdb_sessions_;

  Guarded<std::map<EditorKey, EditorSession>> editor_sessions_;
  Guarded<std::map<std::string, SqlPlan>> sql_plans_;
  Guarded<std::map<std::string, std::shared_ptr<runtime::AsyncMutex>>> profile_open_locks_;
  Guarded<std::map<EditorKey, std::shared_ptr<runtime::AsyncMutex>>> editor_open_locks_;
  Guarded<std::map<std::string, std::uint64_t>> session_epochs_;

  mutable std::mutex sample_mutex_;
  std::optional<std::filesystem::path> sample_database_path_;
  mutable std::mutex last_use_mutex_;
  std::map<std::string, InstantClock::time_point> last_use_;
};

// Whether one editor may be closed: refused while a run holds it ("A SQLite editor is still
// running. ...", the same text for every engine) or while its status may hold an open transaction.
asio::awaitable<Expected<void, AppError>> check_editor_closable(EditorSession session);

}  // namespace ondrel::connections
