#include "core/sqlite/sqlite_session_open.hpp"

#include <chrono>
#include <exception>
#include <limits>

#include "base/limits.hpp"
#include "base/status_macros.hpp"
#include "core/runtime/offload.hpp"
#include "core/sqlite/sqlite_file_check.hpp"
#include "core/sqlite/sqlite_file_open.hpp"

namespace ondrel::sqlite {
namespace {

std::uint64_t whole_milliseconds_since(Clock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed);
}

}  // namespace

asio::awaitable<Expected<OpenedSqliteFile, AppError>> open_sqlite_session(std::string path_text, bool locked) {
  ONDREL_CO_ASSIGN_OR_RETURN(auto canonical, resolve_sqlite_file_path(path_text));
  const auto start = Clock::now();
  auto check = [canonical] { return check_sqlite_file(canonical); };
  Expected<SqliteFileFacts, AppError> facts = Unexpected(sqlite_file_unavailable());
  try {
    facts = co_await runtime::run_blocking(std::move(check));
  } catch (...) {  // the job was dropped or failed abnormally
    co_return Unexpected(sqlite_file_unavailable());
  }
  if (!facts) co_return Unexpected(std::move(facts.error()));
  OpenedSqliteFile opened;
  opened.database_label = sqlite_database_label(canonical);
  opened.host_label = sqlite_host_label(canonical);
  opened.path = std::move(canonical);
  opened.sqlite_version = std::move(facts->sqlite_version);
  opened.elapsed_ms = whole_milliseconds_since(start);
  opened.locked = locked;
  co_return opened;
}

}  // namespace ondrel::sqlite
