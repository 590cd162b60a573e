#pragma once
// How the server engines turn what came back from a transaction statement into the action's
// outcome, retiring the connection when the answer was not seen.

#include <cstdint>
#include <optional>
#include <string>

#include "core/connections/editor_run_permit.hpp"
#include "core/connections/sql_transaction.hpp"
#include "core/connections/statement_failure.hpp"

namespace ondrel::server_transactions {

struct ActionOutcome {
  connections::SqlTransactionResolution resolution = connections::SqlTransactionResolution::confirmed;
  std::optional<std::string> message;
};

// Success is confirmed; a database error is failed with its text. A time-out is uncertain with the
// time-out text; any other failure is uncertain with `lost_message` (or the engine's own text when
// that is empty). The permit is marked answered, or retired when the statement's answer was not
// seen.
// The snapshot an action answers: the request's editor with the session's own profile and id.
connections::SqlTransactionSnapshot action_snapshot(const std::string& editor_id, const std::string& profile_id,
                                                    const std::string& session_id,
                                                    connections::SqlTransactionStatus status, std::uint64_t revision,
                                                    ActionOutcome outcome);

ActionOutcome classify_action(const connections::StatementOutcome& outcome, connections::EditorRunPermit& permit,
                              const std::string& lost_message);

}  // namespace ondrel::server_transactions
