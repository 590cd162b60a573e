#pragma once
// The vocabulary of editor transactions shared by the manager, the SQL jobs and the commands: the
// editor's transaction status, the outcome of its last action, the identity that names one editor
// connection, and the snapshot the transaction commands answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/json.hpp"

namespace ondrel::connections {

enum class SqlTransactionStatus : std::uint8_t { idle, in_transaction, failed_transaction, uncertain, disconnected };
enum class SqlTransactionResolution : std::uint8_t { confirmed, failed, uncertain, disconnected };
enum class SqlTransactionAction : std::uint8_t { begin, commit, rollback };

// The names the page exchanges: "idle", "inTransaction", ...
std::string_view sql_transaction_status_name(SqlTransactionStatus status) noexcept;
std::string_view sql_transaction_resolution_name(SqlTransactionResolution resolution) noexcept;
std::string_view sql_transaction_action_name(SqlTransactionAction action) noexcept;
std::optional<SqlTransactionAction> parse_sql_transaction_action(std::string_view name) noexcept;

// The statuses under which an editor may hold uncommitted work: the open-transaction table keeps
// exactly these, and the editor guard refuses to close an editor in one of them.
bool may_hold_open_transaction(SqlTransactionStatus status) noexcept;

// Names one editor connection: a reconnect gives the editor a new generation (the editor
// session's id), and a request carrying an older one is refused.
struct SqlTransactionIdentity {
  std::string editorId;
  std::string profileId;
  std::string generation;

  friend bool operator==(const SqlTransactionIdentity&, const SqlTransactionIdentity&) = default;
};

struct SqlTransactionControlRequest {
  SqlTransactionIdentity identity;
  std::uint64_t expectedRevision = 0;
  SqlTransactionAction action = SqlTransactionAction::begin;
};

struct SqlTransactionSnapshot {
  std::uint16_t protocolVersion = 1;
  SqlTransactionIdentity identity;
  SqlTransactionStatus status = SqlTransactionStatus::idle;
  std::uint64_t revision = 0;
  std::optional<SqlTransactionResolution> resolution;
  std::optional<std::string> message;
};

// {"protocolVersion", "identity": {"editorId", "profileId", "generation"}, "status", "revision",
// "resolution", "message"}, in this order; absent values are null.
Json to_json(const SqlTransactionSnapshot& snapshot);

}  // namespace ondrel::connections
