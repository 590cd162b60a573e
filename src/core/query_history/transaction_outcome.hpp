#pragma once
// Transaction control in the SQL an editor runs: whether one statement begins, commits or rolls
// back a transaction, and what a whole run did to the editor's transaction, as the query history
// records it.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/connections/sql_transaction.hpp"

namespace ondrel::query_history {

enum class TransactionControl : std::uint8_t { begin = 0, commit = 1, rollback = 2, none = 255 };

// From the first three words after white space and comments ("--", "#", "/* */"): BEGIN, START
// TRANSACTION; COMMIT, END; ROLLBACK, ABORT. The prepared-transaction forms and a rollback to a
// savepoint are none.
TransactionControl classify_transaction_control(std::string_view sql) noexcept;

// The outcome of this run's history row, as stored: open, rolled back, or none (NULL).
enum class RunOutcome : std::uint8_t { open = 0, rolled_back = 1, none = 2 };

// What becomes of the 'open' rows of earlier runs of the same editor connection.
enum class EarlierRuns : std::uint8_t { cleared = 0, rolled_back = 1, left = 255 };

struct TransactionOutcomeResolution {
  RunOutcome own = RunOutcome::none;
  EarlierRuns earlier = EarlierRuns::left;
  connections::SqlTransactionStatus final_status = connections::SqlTransactionStatus::idle;
  friend bool operator==(const TransactionOutcomeResolution&, const TransactionOutcomeResolution&) = default;
};

// Follows the transaction through the classes of the statements that completed (none: no list
// could be made) from the status before the run, and ends it where the status observed after the
// run says it ended without a control statement: after a completed run as a commit, otherwise as a
// rollback. An uncertain observation keeps a transaction the run left open.
TransactionOutcomeResolution resolve_transaction_outcome(connections::SqlTransactionStatus before,
                                                         const std::optional<std::vector<TransactionControl>>& classes,
                                                         bool completed, connections::SqlTransactionStatus after);

}  // namespace ondrel::query_history
