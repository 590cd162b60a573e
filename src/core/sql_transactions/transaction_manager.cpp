#include "core/sql_transactions/transaction_manager.hpp"

#include <limits>

#include "base/utf8.hpp"

namespace ondrel::sql_transactions {

namespace {

AppError identity_mismatch() { return AppError::of(ErrorCode::sql_transaction_identity_mismatch); }
AppError invalid_state() { return AppError::of(ErrorCode::sql_transaction_invalid_state); }

// The refusal of a control or statement: what the status says is wrong with it.
AppError control_error(SqlTransactionStatus status) {
  if (status == SqlTransactionStatus::uncertain) return AppError::of(ErrorCode::sql_transaction_uncertain);
  if (status == SqlTransactionStatus::disconnected) return AppError::of(ErrorCode::sql_transaction_disconnected);
  return invalid_state();
}

bool blank(std::string_view text) { return utf8::trim_white_space(text).empty(); }

void raise_revision(EditorTransaction& record) {
  // Past the largest value the revision starts again at 1: 0 never names a record state.
  record.revision = record.revision == std::numeric_limits<std::uint64_t>::max() ? 1 : record.revision + 1;
}

Json optional_name(const std::optional<SqlTransactionAction>& action) {
  return action ? Json(std::string(connections::sql_transaction_action_name(*action))) : Json(nullptr);
}

SqlTransactionStatus status_after_resolution(SqlTransactionAction action, SqlTransactionResolution resolution) {
  switch (resolution) {
    case SqlTransactionResolution::confirmed:
      return action == SqlTransactionAction::begin ? SqlTransactionStatus::in_transaction : SqlTransactionStatus::idle;
    case SqlTransactionResolution::failed: return SqlTransactionStatus::failed_transaction;
    case SqlTransactionResolution::uncertain: return SqlTransactionStatus::uncertain;
    case SqlTransactionResolution::disconnected: return SqlTransactionStatus::disconnected;
  }
  return SqlTransactionStatus::uncertain;
}

// Only an idle editor with nothing pending may change its mode; naming the current mode changes
// nothing.
Expected<bool, AppError> change_mode(EditorTransaction& record, SqlTransactionMode mode) {
  if (record.mode == mode) return false;
  if (record.pending_action || record.status != SqlTransactionStatus::idle) return Unexpected(invalid_state());
  record.mode = mode;
  return true;
}

bool fits_control(SqlTransactionStatus status, SqlTransactionAction action) {
  switch (action) {
    case SqlTransactionAction::begin: return status == SqlTransactionStatus::idle;
    case SqlTransactionAction::commit: return status == SqlTransactionStatus::in_transaction;
    case SqlTransactionAction::rollback:
      return status == SqlTransactionStatus::in_transaction || status == SqlTransactionStatus::failed_transaction;
  }
  return false;
}

}  // namespace

std::string_view sql_transaction_mode_name(SqlTransactionMode mode) noexcept {
  return mode == SqlTransactionMode::manual ? "manual" : "autoCommit";
}

std::string_view sql_transaction_observation_name(SqlTransactionObservation observation) noexcept {
  switch (observation) {
    case SqlTransactionObservation::idle: return "idle";
    case SqlTransactionObservation::in_transaction: return "inTransaction";
    case SqlTransactionObservation::failed_transaction: return "failedTransaction";
    case SqlTransactionObservation::disconnected: return "disconnected";
    case SqlTransactionObservation::unknown: return "unknown";
  }
  return "unknown";
}

Json SqlTransactionState::to_json() const {
  Json identity = Json::object();
  identity["editorId"] = record.identity.editorId;
  identity["profileId"] = record.identity.profileId;
  identity["generation"] = record.identity.generation;
  Json out = Json::object();
  out["protocolVersion"] = 1;
  out["identity"] = std::move(identity);
  out["mode"] = std::string(sql_transaction_mode_name(record.mode));
  out["status"] = std::string(connections::sql_transaction_status_name(record.status));
  out["pendingAction"] = optional_name(record.pending_action);
  out["lastAction"] = optional_name(record.last_action);
  out["lastResolution"] = record.last_resolution
                              ? Json(std::string(connections::sql_transaction_resolution_name(*record.last_resolution)))
                              : Json(nullptr);
  out["revision"] = record.revision;
  return out;
}

// Checks the identity, finds the record (or creates it in `create_with` mode) and applies
// `rule(record) -> Expected<bool changed>` under the lock; a refused rule leaves the record as it was.
template <class Rule>
TransactionManager::Answer TransactionManager::change(const SqlTransactionIdentity& identity, Rule&& rule,
                                                      std::optional<SqlTransactionMode> create_with) {
  if (blank(identity.editorId) || blank(identity.profileId) || blank(identity.generation)) {
    return Unexpected(identity_mismatch());
  }
  std::lock_guard lock(mutex_);
  auto found = records_.find(identity.editorId);
  if (found == records_.end() && create_with) {
    EditorTransaction record;
    record.identity = identity;
    record.mode = *create_with;
    return SqlTransactionState{records_.emplace(identity.editorId, std::move(record)).first->second};
  }
  if (found == records_.end()) return Unexpected(AppError::of(ErrorCode::sql_transaction_not_found));
  if (!(found->second.identity == identity)) return Unexpected(identity_mismatch());
  EditorTransaction next = found->second;
  auto changed = rule(next);
  if (!changed) return Unexpected(std::move(changed).error());
  if (*changed) {
    raise_revision(next);
    found->second = next;
  }
  return SqlTransactionState{found->second};
}

TransactionManager::Answer TransactionManager::open(const SqlTransactionIdentity& identity, SqlTransactionMode mode) {
  return change(identity, [mode](EditorTransaction& record) { return change_mode(record, mode); }, mode);
}

TransactionManager::Answer TransactionManager::get(const SqlTransactionIdentity& identity) {
  return change(identity, [](EditorTransaction&) -> Expected<bool, AppError> { return false; });
}

TransactionManager::Answer TransactionManager::set_mode(const SqlTransactionIdentity& identity,
                                                        SqlTransactionMode mode) {
  return change(identity, [mode](EditorTransaction& record) { return change_mode(record, mode); });
}

TransactionManager::Answer TransactionManager::request_control(const SqlTransactionIdentity& identity,
                                                               SqlTransactionAction action) {
  return change(identity, [action](EditorTransaction& record) -> Expected<bool, AppError> {
    if (record.pending_action || !fits_control(record.status, action)) {
      return Unexpected(control_error(record.status));
    }
    record.pending_action = action;
    return true;
  });
}

TransactionManager::Answer TransactionManager::prepare_statement(const SqlTransactionIdentity& identity) {
  return change(identity, [](EditorTransaction& record) -> Expected<bool, AppError> {
    const bool usable =
        record.status == SqlTransactionStatus::idle || record.status == SqlTransactionStatus::in_transaction;
    if (record.pending_action || !usable) return Unexpected(control_error(record.status));
    if (record.status != SqlTransactionStatus::idle || record.mode != SqlTransactionMode::manual) return false;
    record.pending_action = SqlTransactionAction::begin;
    return true;
  });
}

TransactionManager::Answer TransactionManager::report_statement_failure(const SqlTransactionIdentity& identity) {
  return change(identity, [](EditorTransaction& record) -> Expected<bool, AppError> {
    const bool usable = record.status == SqlTransactionStatus::idle ||
                        record.status == SqlTransactionStatus::in_transaction ||
                        record.status == SqlTransactionStatus::failed_transaction;
    if (record.pending_action || !usable) return Unexpected(invalid_state());
    const bool fails = record.status == SqlTransactionStatus::in_transaction || record.mode == SqlTransactionMode::manual;
    record.status = fails ? SqlTransactionStatus::failed_transaction : SqlTransactionStatus::idle;
    return true;
  });
}

TransactionManager::Answer TransactionManager::resolve(const SqlTransactionIdentity& identity,
                                                       SqlTransactionAction action,
                                                       SqlTransactionResolution resolution) {
  return change(identity, [action, resolution](EditorTransaction& record) -> Expected<bool, AppError> {
    if (record.pending_action != action) return Unexpected(invalid_state());
    record.pending_action.reset();
    record.last_action = action;
    record.last_resolution = resolution;
    record.status = status_after_resolution(action, resolution);
    return true;
  });
}

TransactionManager::Answer TransactionManager::revalidate(const SqlTransactionIdentity& identity,
                                                          SqlTransactionObservation observation) {
  return change(identity, [observation](EditorTransaction& record) -> Expected<bool, AppError> {
    switch (observation) {
      case SqlTransactionObservation::idle: record.status = SqlTransactionStatus::idle; break;
      case SqlTransactionObservation::in_transaction: record.status = SqlTransactionStatus::in_transaction; break;
      case SqlTransactionObservation::failed_transaction:
        record.status = SqlTransactionStatus::failed_transaction;
        break;
      case SqlTransactionObservation::disconnected:
        record.status = SqlTransactionStatus::disconnected;
        record.last_resolution = SqlTransactionResolution::disconnected;
        break;
      case SqlTransactionObservation::unknown:
        record.status = SqlTransactionStatus::uncertain;
        record.last_resolution = SqlTransactionResolution::uncertain;
        break;
    }
    record.pending_action.reset();
    return true;
  });
}

TransactionManager::Answer TransactionManager::mark_disconnected(const SqlTransactionIdentity& identity) {
  return change(identity, [](EditorTransaction& record) -> Expected<bool, AppError> {
    record.status = SqlTransactionStatus::disconnected;
    record.last_resolution = SqlTransactionResolution::disconnected;
    record.pending_action.reset();
    return true;
  });
}

void TransactionManager::forget_editor(const std::string& editor_id) {
  std::lock_guard lock(mutex_);
  records_.erase(editor_id);
}

void TransactionManager::forget_generation(const std::string& editor_id, const std::string& generation) {
  std::lock_guard lock(mutex_);
  auto found = records_.find(editor_id);
  if (found != records_.end() && found->second.identity.generation == generation) records_.erase(found);
}

std::size_t TransactionManager::size() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

}  // namespace ondrel::sql_transactions
