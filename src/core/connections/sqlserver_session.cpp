#include "core/connections/sqlserver_session.hpp"

#include <utility>

namespace ondrel::connections {

SqlTransactionStatus SqlServerEditorSession::tracked_status() const {
  std::lock_guard lock(mutex_);
  return tracked_status_;
}

void SqlServerEditorSession::set_tracked_status(SqlTransactionStatus status) {
  std::lock_guard lock(mutex_);
  tracked_status_ = status;
}

std::optional<std::string> SqlServerEditorSession::current_database() const {
  std::lock_guard lock(mutex_);
  return current_database_;
}

void SqlServerEditorSession::set_current_database(std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  current_database_ = std::move(name);
}

}  // namespace ondrel::connections
