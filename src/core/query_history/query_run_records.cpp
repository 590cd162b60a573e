#include "core/query_history/query_run_records.hpp"

#include <limits>

#include "base/status_macros.hpp"
#include "core/query_history/stored_history_text.hpp"
#include "core/store/settings_row.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_transaction.hpp"

namespace ondrel::query_history {

using store::Statement;

namespace {

constexpr std::uint32_t kTrimEvery = 32;

AppError unavailable() { return store::profile_store_unavailable(); }

// Settings that cannot be read count as the defaults: history on, 30 days, unsuccessful runs kept.
PrivacySettings history_settings(sqlite3* db) {
  auto settings = store::load_settings_locked(db);
  return settings ? settings->privacy : PrivacySettings{};
}

std::int64_t stored_count(std::uint64_t value) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(value > kMax ? kMax : value);
}

Expected<void, AppError> run(Statement& statement) {
  if (!statement.run()) return Unexpected(unavailable());
  return {};
}

sql_text::SqlDialect profile_dialect(sqlite3* db, const std::string& profile_id) {
  auto statement = Statement::prepare(db, "SELECT engine FROM connection_profiles WHERE id = ?1");
  if (!statement) return sql_text::SqlDialect::Postgres;
  statement->bind(1, profile_id);
  auto row = statement->step();
  if (!row || !*row) return sql_text::SqlDialect::Postgres;
  return sql_text::sql_dialect_for_engine(statement->column_text(0));
}

Expected<void, AppError> delete_expired_query_runs(sqlite3* db, std::uint32_t days) {
  if (days == 0) return {};
  auto statement = Statement::prepare(
      db, "DELETE FROM query_run_history WHERE started_at < strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?1)");
  if (!statement) return Unexpected(unavailable());
  statement->bind(1, "-" + std::to_string(days) + " days");
  return run(*statement);
}

std::optional<std::string_view> outcome_text(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::open: return "open";
    case RunOutcome::rolled_back: return "rolled_back";
    case RunOutcome::none: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

Expected<void, AppError> trim_query_run_history(sqlite3* db) {
  auto statement = Statement::prepare(db,
                                      "DELETE FROM query_run_history WHERE job_id IN (SELECT job_id FROM "
                                      "query_run_history ORDER BY started_at DESC, rowid DESC LIMIT -1 OFFSET 500)");
  if (!statement) return Unexpected(unavailable());
  return run(*statement);
}

Expected<bool, AppError> record_query_run_start(store::ProfileStore& store, const QueryRunStart& start) {
  auto& inserts = store.history_inserts_since_trim();
  struct Recorded {
    bool stored = false;
    bool trimmed = false;
  };
  auto recorded = store.with_connection([&](sqlite3* db) -> Expected<Recorded, AppError> {
    return store::with_transaction(db, unavailable(), [&]() -> Expected<Recorded, AppError> {
      Recorded out;
      const PrivacySettings settings = history_settings(db);
      if (settings.queryHistory) {
        const std::string text = stored_history_sql_text(start.sql_text, profile_dialect(db, start.profile_id));
        auto insert = Statement::prepare(
            db,
            "INSERT INTO query_run_history(job_id, profile_id, editor_id, generation, status, statement_count, "
            "sql_text) VALUES (?1,?2,?3,?4,'unconfirmed',?5,?6)");
        if (!insert) return Unexpected(unavailable());
        insert->bind(1, start.job_id)
            .bind(2, start.profile_id)
            .bind(3, start.editor_id)
            .bind(4, start.generation)
            .bind(5, stored_count(start.statement_count))
            .bind(6, text);
        ONDREL_RETURN_IF_ERROR(run(*insert));
        out.stored = true;
      }
      ONDREL_RETURN_IF_ERROR(delete_expired_query_runs(db, settings.queryHistoryRetentionDays));
      if (inserts.load() >= kTrimEvery - 1) {
        ONDREL_RETURN_IF_ERROR(trim_query_run_history(db));
        out.trimmed = true;
      }
      return out;
    });
  });
  if (!recorded) return Unexpected(std::move(recorded).error());
  // Changed only after the commit, still under the store's work order.
  if (recorded->trimmed) {
    inserts.store(0);
  } else {
    inserts.fetch_add(1);
  }
  return recorded->stored;
}

Expected<bool, AppError> finish_query_run(store::ProfileStore& store, const QueryRunFinish& finish) {
  auto& inserts = store.history_inserts_since_trim();
  bool trimmed = false;
  auto saved = store.with_connection([&](sqlite3* db) -> Expected<bool, AppError> {
    return store::with_transaction(db, unavailable(), [&]() -> Expected<bool, AppError> {
      if (finish.earlier != EarlierRuns::left) {
        auto settle = Statement::prepare(
            db,
            "UPDATE query_run_history SET transaction_outcome=?2 WHERE transaction_outcome='open' AND job_id<>?1 "
            "AND editor_id=(SELECT editor_id FROM query_run_history WHERE job_id=?1) AND "
            "generation=(SELECT generation FROM query_run_history WHERE job_id=?1)");
        if (!settle) return Unexpected(unavailable());
        settle->bind(1, finish.job_id);
        if (finish.earlier == EarlierRuns::rolled_back) {
          settle->bind(2, "rolled_back");
        } else {
          settle->bind_null(2);
        }
        ONDREL_RETURN_IF_ERROR(run(*settle));
      }
      if (finish.status == "failed" || finish.status == "cancelled") {
        if (!history_settings(db).keepUnsuccessfulRuns) {
          if (inserts.load() != 0) {
            ONDREL_RETURN_IF_ERROR(trim_query_run_history(db));
            trimmed = true;
          }
          auto remove =
              Statement::prepare(db, "DELETE FROM query_run_history WHERE job_id=?1 AND status='unconfirmed'");
          if (!remove) return Unexpected(unavailable());
          remove->bind(1, finish.job_id);
          ONDREL_RETURN_IF_ERROR(run(*remove));
          return false;
        }
      }
      auto update = Statement::prepare(
          db,
          "UPDATE query_run_history SET status=?2, finished_at=strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), "
          "elapsed_ms=?3, completed=?4, failed=?5, skipped=?6, rows_affected=?7, transaction_outcome=?8 "
          "WHERE job_id=?1 AND status='unconfirmed'");
      if (!update) return Unexpected(unavailable());
      update->bind(1, finish.job_id)
          .bind(2, finish.status)
          .bind(3, stored_count(finish.elapsed_ms))
          .bind(4, stored_count(finish.completed))
          .bind(5, stored_count(finish.failed))
          .bind(6, stored_count(finish.skipped));
      if (finish.rows_affected) {
        update->bind(7, *finish.rows_affected);
      } else {
        update->bind_null(7);
      }
      if (auto outcome = outcome_text(finish.own)) {
        update->bind(8, *outcome);
      } else {
        update->bind_null(8);
      }
      ONDREL_RETURN_IF_ERROR(run(*update));
      return sqlite3_changes(db) > 0;
    });
  });
  if (saved && trimmed) inserts.store(0);
  return saved;
}

}  // namespace ondrel::query_history
