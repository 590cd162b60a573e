#include "core/connections/sql_transaction.hpp"

namespace ondrel::connections {

std::string_view sql_transaction_status_name(SqlTransactionStatus status) noexcept {
  switch (status) {
    case SqlTransactionStatus::idle: return "idle";
    case SqlTransactionStatus::in_transaction: return "inTransaction";
    case SqlTransactionStatus::failed_transaction: return "failedTransaction";
    case SqlTransactionStatus::uncertain: return "uncertain";
    case SqlTransactionStatus::disconnected: return "disconnected";
  }
  return "uncertain";
}

std::string_view sql_transaction_resolution_name(SqlTransactionResolution resolution) noexcept {
  switch (resolution) {
    case SqlTransactionResolution::confirmed: return "confirmed";
    case SqlTransactionResolution::failed: return "failed";
    case SqlTransactionResolution::uncertain: return "uncertain";
    case SqlTransactionResolution::disconnected: return "disconnected";
  }
  return "uncertain";
}

std::string_view sql_transaction_action_name(SqlTransactionAction action) noexcept {
  switch (action) {
    case SqlTransactionAction::begin: return "begin";
    case SqlTransactionAction::commit: return "commit";
    case SqlTransactionAction::rollback: return "rollback";
  }
  return "rollback";
}

std::optional<SqlTransactionAction> parse_sql_transaction_action(std::string_view name) noexcept {
  for (auto action : {SqlTransactionAction::begin, SqlTransactionAction::commit, SqlTransactionAction::rollback}) {
    if (sql_transaction_action_name(action) == name) return action;
  }
  return std::nullopt;
}

bool may_hold_open_transaction(SqlTransactionStatus status) noexcept {
  return status == SqlTransactionStatus::in_transaction || status == SqlTransactionStatus::failed_transaction ||
         status == SqlTransactionStatus::uncertain;
}

Json to_json(const SqlTransactionSnapshot& snapshot) {
  Json identity = Json::object();
  identity["editorId"] = snapshot.identity.editorId;
  identity["profileId"] = snapshot.identity.profileId;
  identity["generation"] = snapshot.identity.generation;
  Json out = Json::object();
  out["protocolVersion"] = snapshot.protocolVersion;
  out["identity"] = std::move(identity);
  out["status"] = sql_transaction_status_name(snapshot.status);
  out["revision"] = snapshot.revision;
  out["resolution"] = snapshot.resolution ? Json(sql_transaction_resolution_name(*snapshot.resolution)) : Json(nullptr);
  out["message"] = snapshot.message ? Json(*snapshot.message) : Json(nullptr);
  return out;
}

}  // namespace ondrel::connections
