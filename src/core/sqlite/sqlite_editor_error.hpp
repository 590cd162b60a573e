#pragma once
// How a SQLite error reaches the editor: its wording by result code, whether it means the run was
// cancelled, and whether the connection can no longer be trusted.

#include <string>

#include "core/store/sqlite_connection.hpp"

namespace ondrel::sqlite {

inline constexpr const char* kSqliteCancelledMessage = "Query cancelled; any open transaction was rolled back.";
inline constexpr const char* kSqliteStorageFailedMessage =
    "SQLite storage failed. The editor connection was discarded; verify any write outcome before reconnecting.";

struct SqliteEditorError {
  std::string message;
  bool cancelled = false;
  bool discard_connection = false;
};

// Refused actions, busy and read-only files get fixed texts; an interrupt is a cancellation; I/O,
// corruption, a full disk or a file that cannot be opened discard the connection; anything else
// is SQLite's own message for the statement.
SqliteEditorError sqlite_editor_error(const store::SqliteFailure& failure);

}  // namespace ondrel::sqlite
