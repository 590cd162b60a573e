#pragma once
// The begin, commit and rollback of an editor transaction, one procedure per engine. Each runs with
// the editor's run permit already held by the caller and answers the editor's new snapshot, with
// the action's outcome inside it (confirmed, failed or uncertain), or an error when the action was
// refused before its statement was sent.

#include <chrono>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/connections/editor_run_permit.hpp"
#include "core/connections/sql_transaction.hpp"

namespace ondrel::server_transactions {

using connections::EditorRunPermit;
using connections::SqlTransactionControlRequest;
using connections::SqlTransactionSnapshot;

inline constexpr auto kTransactionStatementLimit = std::chrono::seconds(10);
inline constexpr const char* kActionTimedOutMessage =
    "Transaction action timed out. Reconnect and verify its outcome before retrying.";
inline constexpr const char* kConnectionLostVerifyMessage =
    "The database connection was lost. Reconnect and verify any write outcome before retrying.";
inline constexpr const char* kTransactionControlFailedMessage =
    "Transaction control failed. Reconnect and verify the outcome.";

// "BEGIN", "COMMIT", "ROLLBACK"; SQL Server: "BEGIN TRANSACTION", "COMMIT TRANSACTION",
// "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION".
std::string_view transaction_statement(connections::SqlTransactionAction action, bool sqlserver) noexcept;
// Begin from idle; commit from in transaction; rollback from in transaction, failed transaction or
// uncertain.
bool action_allowed(connections::SqlTransactionAction action, connections::SqlTransactionStatus status) noexcept;
AppError invalid_transaction_state();

asio::awaitable<Expected<SqlTransactionSnapshot, AppError>> control_postgres_transaction(
    EditorRunPermit& permit, const SqlTransactionControlRequest& request);
asio::awaitable<Expected<SqlTransactionSnapshot, AppError>> control_mysql_transaction(
    EditorRunPermit& permit, const SqlTransactionControlRequest& request);
asio::awaitable<Expected<SqlTransactionSnapshot, AppError>> control_sqlserver_transaction(
    EditorRunPermit& permit, const SqlTransactionControlRequest& request);
// Takes the permit over: the statement runs on the blocking pool, which gives the permit back once
// it has ended.
asio::awaitable<Expected<SqlTransactionSnapshot, AppError>> control_sqlite_transaction(
    EditorRunPermit permit, const SqlTransactionControlRequest& request);

}  // namespace ondrel::server_transactions
