#include "core/server_transactions/server_transaction_outcome.hpp"

#include "core/server_transactions/transaction_control.hpp"

namespace ondrel::server_transactions {

using connections::SqlTransactionResolution;
using connections::StatementFailure;

ActionOutcome classify_action(const connections::StatementOutcome& outcome, connections::EditorRunPermit& permit,
                              const std::string& lost_message) {
  if (outcome) {
    permit.statement_answered();
    return {SqlTransactionResolution::confirmed, std::nullopt};
  }
  const auto& failure = outcome.error();
  if (failure.answered()) {
    permit.statement_answered();
    return {SqlTransactionResolution::failed, failure.message};
  }
  permit.retire();
  if (failure.kind == StatementFailure::Kind::timed_out) {
    return {SqlTransactionResolution::uncertain, std::string(kActionTimedOutMessage)};
  }
  return {SqlTransactionResolution::uncertain, lost_message.empty() ? failure.message : lost_message};
}

}  // namespace ondrel::server_transactions
