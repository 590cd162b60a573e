#include "core/sqlite/sqlite_file_check.hpp"

#include "base/ascii.hpp"
#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "core/sqlite/sqlite_file_open.hpp"
#include "core/sqlite/sqlite_hooks.hpp"

namespace ondrel::sqlite {
namespace {

// Every 100 instructions, so the check stops soon after its limit.
constexpr int kQuickCheckPeriod = 100;

}  // namespace

Expected<std::optional<std::string>, store::SqliteFailure> run_sqlite_quick_check(sqlite3* db,
                                                                                  std::chrono::nanoseconds limit) {
  const auto start = Clock::now();
  ONDREL_RETURN_IF_ERROR(install_progress_callback(db, kQuickCheckPeriod, elapsed_limit_interrupt(start, limit)));
  ScopedProgressCallback remove_after(db);
  auto first_row = store::query_text(db, "PRAGMA quick_check");
  if (!first_row) {
    if (first_row.error().primary_code() == SQLITE_INTERRUPT) return std::optional<std::string>();
    return Unexpected(std::move(first_row.error()));
  }
  return std::optional<std::string>(std::move(*first_row));
}

Expected<SqliteFileFacts, AppError> check_sqlite_file(const std::filesystem::path& canonical_path) {
  auto connection = open_sqlite_file(canonical_path, SqliteOpenMode::reader);
  if (!connection) return Unexpected(sqlite_file_unavailable());
  auto version = store::query_text(connection->get(), "SELECT sqlite_version()");
  if (!version) return Unexpected(sqlite_file_unavailable());
  auto check = run_sqlite_quick_check(connection->get(), kQuickCheckLimit);
  if (!check) return Unexpected(sqlite_file_unavailable());
  connection->close();
  SqliteFileFacts facts{std::move(*version), check->value_or("ok")};
  if (!ascii::equals_ignoring_case(facts.check, "ok")) return Unexpected(sqlite_file_unavailable());
  return facts;
}

std::string sqlite_database_label(const std::filesystem::path& canonical_path) {
  const auto name = canonical_path.filename().string();
  if (name.empty() || !utf8::is_valid(name)) return "SQLite database";
  return name;
}

std::string sqlite_host_label(const std::filesystem::path& canonical_path) {
  if (!canonical_path.has_parent_path() || canonical_path.parent_path() == canonical_path) return ".";
  return utf8::to_valid(canonical_path.parent_path().string());
}

}  // namespace ondrel::sqlite
