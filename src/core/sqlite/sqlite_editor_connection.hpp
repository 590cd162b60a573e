#pragma once
// The connection an SQL editor keeps on a SQLite file: read-write, or read-only with query_only
// set when the profile is locked; foreign keys enforced; a short busy timeout so a run meets a
// writer in another process quickly; the editor's authorizer in place from the start.

#include <string_view>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/sqlite/sqlite_file_open.hpp"

namespace ondrel::sqlite {

// Blocking. A path that no longer names a file answers resolve_sqlite_file_path's error; any other
// failure closes what was opened and answers the "could not open" error.
Expected<SqliteConnection, AppError> open_sqlite_editor_connection(std::string_view path, bool locked);

}  // namespace ondrel::sqlite
