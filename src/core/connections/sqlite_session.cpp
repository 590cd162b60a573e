#include "core/connections/sqlite_session.hpp"

#include <limits>
#include <utility>

namespace ondrel::connections {

SqliteTransactionRecord SqliteEditorSession::transaction_record() const {
  std::lock_guard lock(record_mutex_);
  return record_;
}

SqliteTransactionRecord SqliteEditorSession::record_outcome(SqlTransactionResolution resolution, std::string message) {
  std::lock_guard lock(record_mutex_);
  if (record_.revision != std::numeric_limits<std::uint64_t>::max()) ++record_.revision;
  record_.resolution = resolution;
  record_.message = std::move(message);
  return record_;
}

SqliteTransactionRecord SqliteEditorSession::record_run_notice(std::optional<std::string> notice) {
  std::lock_guard lock(record_mutex_);
  if (record_.revision != std::numeric_limits<std::uint64_t>::max()) ++record_.revision;
  record_.resolution.reset();
  record_.message = std::move(notice);
  return record_;
}

}  // namespace ondrel::connections
