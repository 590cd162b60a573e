#pragma once
// Opening a SQLite profile: the typed path is resolved and the file verified once on the blocking
// pool; what is kept is the canonical path, never a connection.

#include <cstdint>
#include <filesystem>
#include <string>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "contracts/error.hpp"

namespace ondrel::sqlite {

struct OpenedSqliteFile {
  std::filesystem::path path;  // canonical; what every later connection opens
  std::string sqlite_version;
  std::string database_label;  // the file name, or "SQLite database"
  std::string host_label;      // the folder, or "."
  std::uint64_t elapsed_ms = 0;  // from after the path check to the end of the verification
  bool locked = false;           // passed through
};

asio::awaitable<Expected<OpenedSqliteFile, AppError>> open_sqlite_session(std::string path_text, bool locked);

}  // namespace ondrel::sqlite
