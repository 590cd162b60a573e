#pragma once
// The transaction bookkeeping of every SQL editor tab: which editor, profile and connection
// generation a record belongs to, its commit mode, its status, the control the page has started and
// not settled, the last settled control, and a revision that grows with every change. Nothing is
// stored: the records start empty with the program.
//
// A record lives while its editor does: it is dropped when the editor is released, or when the
// editor's connection generation it names has ended, so that the table does not grow without bound
// and a reconnected editor (a new generation under the same editor id) can open a record again.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "contracts/json.hpp"
#include "core/connections/sql_transaction.hpp"

namespace ondrel::sql_transactions {

using connections::SqlTransactionAction;
using connections::SqlTransactionIdentity;
using connections::SqlTransactionResolution;
using connections::SqlTransactionStatus;

enum class SqlTransactionMode : std::uint8_t { auto_commit, manual };
// What the page observed of the server's transaction; unknown when it had no answer.
enum class SqlTransactionObservation : std::uint8_t { idle, in_transaction, failed_transaction, disconnected, unknown };

// "autoCommit", "manual"; "idle", "inTransaction", "failedTransaction", "disconnected", "unknown".
std::string_view sql_transaction_mode_name(SqlTransactionMode mode) noexcept;
std::string_view sql_transaction_observation_name(SqlTransactionObservation observation) noexcept;

struct EditorTransaction {
  SqlTransactionIdentity identity;
  std::uint64_t revision = 1;
  SqlTransactionMode mode = SqlTransactionMode::auto_commit;
  std::optional<SqlTransactionAction> pending_action;
  std::optional<SqlTransactionAction> last_action;
  SqlTransactionStatus status = SqlTransactionStatus::idle;
  std::optional<SqlTransactionResolution> last_resolution;
};

// A copy of one record as the page receives it: {"protocolVersion": 1, "identity", "mode",
// "status", "pendingAction", "lastAction", "lastResolution", "revision"}, absent values null.
struct SqlTransactionState {
  EditorTransaction record;
  Json to_json() const;
};

class TransactionManager {
 public:
  using Answer = Expected<SqlTransactionState, AppError>;

  Answer open(const SqlTransactionIdentity& identity, SqlTransactionMode mode);
  Answer get(const SqlTransactionIdentity& identity);
  Answer set_mode(const SqlTransactionIdentity& identity, SqlTransactionMode mode);
  // Starts a begin, commit or rollback that the page runs and later resolves.
  Answer request_control(const SqlTransactionIdentity& identity, SqlTransactionAction action);
  // Before the page runs a statement: in manual mode an idle editor starts a begin first.
  Answer prepare_statement(const SqlTransactionIdentity& identity);
  Answer report_statement_failure(const SqlTransactionIdentity& identity);
  Answer resolve(const SqlTransactionIdentity& identity, SqlTransactionAction action,
                 SqlTransactionResolution resolution);
  Answer revalidate(const SqlTransactionIdentity& identity, SqlTransactionObservation observation);
  Answer mark_disconnected(const SqlTransactionIdentity& identity);

  // The editor was released: its record goes, whatever generation it names.
  void forget_editor(const std::string& editor_id);
  // The editor's connection of `generation` ended: a record of that generation goes; a record of a
  // newer generation stays.
  void forget_generation(const std::string& editor_id, const std::string& generation);

  std::size_t size() const;

 private:
  template <class Rule>
  Answer change(const SqlTransactionIdentity& identity, Rule&& rule,
                std::optional<SqlTransactionMode> create_with = std::nullopt);

  mutable std::mutex mutex_;
  std::map<std::string, EditorTransaction, std::less<>> records_;
};

}  // namespace ondrel::sql_transactions
