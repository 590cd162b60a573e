#include "core/server_transactions/transaction_control.hpp"

namespace ondrel::server_transactions {

using connections::SqlTransactionAction;
using connections::SqlTransactionStatus;

std::string_view transaction_statement(SqlTransactionAction action, bool sqlserver) noexcept {
  switch (action) {
    case SqlTransactionAction::begin: return sqlserver ? "BEGIN TRANSACTION" : "BEGIN";
    case SqlTransactionAction::commit: return sqlserver ? "COMMIT TRANSACTION" : "COMMIT";
    case SqlTransactionAction::rollback: return sqlserver ? "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION" : "ROLLBACK";
  }
  return "ROLLBACK";
}

bool action_allowed(SqlTransactionAction action, SqlTransactionStatus status) noexcept {
  switch (action) {
    case SqlTransactionAction::begin: return status == SqlTransactionStatus::idle;
    case SqlTransactionAction::commit: return status == SqlTransactionStatus::in_transaction;
    case SqlTransactionAction::rollback:
      return status == SqlTransactionStatus::in_transaction || status == SqlTransactionStatus::failed_transaction ||
             status == SqlTransactionStatus::uncertain;
  }
  return false;
}

AppError invalid_transaction_state() { return AppError::of(ErrorCode::sql_transaction_invalid_state); }

}  // namespace ondrel::server_transactions
