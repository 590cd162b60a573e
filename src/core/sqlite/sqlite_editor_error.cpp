#include "core/sqlite/sqlite_editor_error.hpp"

#include <sqlite3.h>

namespace ondrel::sqlite {

SqliteEditorError sqlite_editor_error(const store::SqliteFailure& failure) {
  switch (failure.primary_code()) {
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return {"This SQLite operation is unavailable in the SQL editor. Database attachment and sensitive connection "
              "settings are restricted."};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {"SQLite database is busy or locked. Finish the other transaction and retry."};
    case SQLITE_READONLY:
      return {"SQLite database is read-only."};
    case SQLITE_INTERRUPT:
      return {kSqliteCancelledMessage, true, false};
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
      return {kSqliteStorageFailedMessage, false, true};
    default:
      return {failure.message};
  }
}

}  // namespace ondrel::sqlite
