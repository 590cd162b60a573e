#include "core/connections/mysql_session.hpp"

namespace ondrel::connections {

SqlTransactionStatus MysqlEditorSession::recorded_state() const {
  std::lock_guard lock(state_mutex_);
  return recorded_state_;
}

void MysqlEditorSession::note_statement_verb(const MysqlConnection& connection, std::string_view sql) {
  const auto state = connection.recorded_state_before(sql);
  std::lock_guard lock(state_mutex_);
  recorded_state_ = state;
}

SqlTransactionStatus read_mysql_editor_status(const MysqlEditorSession& session, const MysqlConnection* connection) {
  if (connection == nullptr) return SqlTransactionStatus::disconnected;
  if (auto reported = connection->reported_in_transaction()) {
    return *reported ? SqlTransactionStatus::in_transaction : SqlTransactionStatus::idle;
  }
  return session.recorded_state();
}

}  // namespace ondrel::connections

namespace ondrel::connections {

bool MysqlSession::is_unusable() {
  if (marked_closed()) return true;
  auto held = slot().try_lock();
  if (!held) return false;
  return **held == nullptr || (**held)->is_gone();
}

}  // namespace ondrel::connections
