#include "core/server_transactions/server_transaction_outcome.hpp"

#include "core/server_transactions/transaction_control.hpp"

namespace ondrel::server_transactions {

using connections::SqlTransactionResolution;
using connections::StatementFailure;

connections::SqlTransactionSnapshot action_snapshot(const std::string& editor_id, const std::string& profile_id,
                                                    const std::string& session_id,
                                                    connections::SqlTransactionStatus status, std::uint64_t revision,
                                                    ActionOutcome outcome) {
  connections::SqlTransactionSnapshot snapshot;
  snapshot.identity = connections::SqlTransactionIdentity{editor_id, profile_id, session_id};
  snapshot.status = status;
  snapshot.revision = revision;
  snapshot.resolution = outcome.resolution;
  snapshot.message = std::move(outcome.message);
  return snapshot;
}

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
