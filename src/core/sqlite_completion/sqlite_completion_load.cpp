#include "core/sqlite_completion/sqlite_completion_load.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii.hpp"
#include "base/status_macros.hpp"
#include "core/sqlite/sqlite_hooks.hpp"

namespace ondrel::sqlite_completion {
namespace {

using store::Statement;

AppError completion_failed() { return AppError::of(ErrorCode::metadata_query_failed); }

// Running sums of one load against its limits.
class LoadBudget {
 public:
  explicit LoadBudget(const CompletionLimits& limits) : limits_(limits) {}

  bool add_relation(std::string_view name) {
    if (relations_ == limits_.relations) return false;
    ++relations_;
    return add_text(4 + name.size());
  }
  bool add_column(std::string_view name, std::string_view type) {
    if (++columns_ > limits_.columns) return false;
    return add_text(name.size() + type.size());
  }

 private:
  bool add_text(std::uint64_t bytes) {
    text_ += bytes;
    return text_ <= limits_.text_bytes;
  }
  const CompletionLimits& limits_;
  std::size_t relations_ = 0;
  std::size_t columns_ = 0;
  std::uint64_t text_ = 0;
};

bool past(Clock::time_point deadline) { return Clock::now() >= deadline; }

// Text of a column that must hold text; a NULL or another storage class fails the read.
Expected<std::string, AppError> text_column(const Statement& statement, int column) {
  if (statement.column_type(column) != SQLITE_TEXT) return Unexpected(completion_failed());
  return statement.column_text(column);
}

bool kept_relation(std::string_view schema, std::string_view type, std::string_view name) {
  if (schema != "main" && schema != "temp") return false;
  if (type != "table" && type != "view" && type != "virtual") return false;
  return !ascii::to_lower(name.substr(0, 7)).starts_with("sqlite_");
}

std::string table_xinfo_sql(const CompletionRelation& relation) {
  std::string escaped;
  for (const char c : relation.name) {
    escaped.push_back(c);
    if (c == '\'') escaped.push_back('\'');
  }
  return "PRAGMA " + relation.schema_name + ".table_xinfo('" + escaped + "')";
}

Expected<void, AppError> read_columns(sqlite3* db, CompletionRelation& relation, Clock::time_point deadline,
                                      LoadBudget& budget) {
  auto statement = Statement::prepare(db, table_xinfo_sql(relation));
  if (!statement) return Unexpected(completion_failed());
  for (;;) {
    if (past(deadline)) return Unexpected(completion_failed());
    auto row = statement->step();
    if (!row) return Unexpected(completion_failed());
    if (!*row) return {};
    if (statement->column_type(6) != SQLITE_INTEGER) return Unexpected(completion_failed());
    // Hidden columns of virtual tables are not for typing; generated columns (2, 3) are.
    if (statement->column_int(6) == 1) continue;
    ONDREL_ASSIGN_OR_RETURN(auto name, text_column(*statement, 1));
    ONDREL_ASSIGN_OR_RETURN(auto type, text_column(*statement, 2));
    if (!budget.add_column(name, type)) return Unexpected(completion_failed());
    relation.columns.push_back(CompletionColumn{std::move(name), std::move(type), {}});
  }
}

}  // namespace

Expected<SqliteSchemaVersions, store::SqliteFailure> read_sqlite_schema_versions(sqlite3* db) {
  ONDREL_ASSIGN_OR_RETURN(auto main, store::query_int(db, "PRAGMA main.schema_version"));
  ONDREL_ASSIGN_OR_RETURN(auto temp, store::query_int(db, "PRAGMA temp.schema_version"));
  return SqliteSchemaVersions{main, temp};
}

Expected<std::vector<CompletionRelation>, AppError> load_sqlite_completion_relations(sqlite3* db,
                                                                                     Clock::time_point deadline,
                                                                                     const CompletionLimits& limits) {
  const auto before = read_sqlite_schema_versions(db);
  if (!before) return Unexpected(completion_failed());
  LoadBudget budget(limits);
  std::vector<CompletionRelation> relations;
  {
    auto list = Statement::prepare(db, "PRAGMA table_list");
    if (!list) return Unexpected(completion_failed());
    for (;;) {
      if (past(deadline)) return Unexpected(completion_failed());
      auto row = list->step();
      if (!row) return Unexpected(completion_failed());
      if (!*row) break;
      ONDREL_ASSIGN_OR_RETURN(auto schema, text_column(*list, 0));
      ONDREL_ASSIGN_OR_RETURN(auto name, text_column(*list, 1));
      ONDREL_ASSIGN_OR_RETURN(auto type, text_column(*list, 2));
      if (!kept_relation(schema, type, name)) continue;
      if (!budget.add_relation(name)) return Unexpected(completion_failed());
      relations.push_back(CompletionRelation{std::move(schema), std::move(name), {}});
    }
  }
  for (auto& relation : relations) ONDREL_RETURN_IF_ERROR(read_columns(db, relation, deadline, budget));
  if (past(deadline)) return Unexpected(completion_failed());
  const auto after = read_sqlite_schema_versions(db);
  if (!after || *after != *before) return Unexpected(completion_failed());
  std::sort(relations.begin(), relations.end(), [](const CompletionRelation& a, const CompletionRelation& b) {
    return std::tie(a.schema_name, a.name) < std::tie(b.schema_name, b.name);
  });
  return relations;
}

Expected<std::vector<CompletionRelation>, AppError> run_sqlite_completion(sqlite3* db, bool read_only) {
  const auto deadline = Clock::now() + kCompletionBudget;
  if (!sqlite::install_editor_authorizer(db, read_only)) return Unexpected(completion_failed());
  if (!sqlite::install_progress_callback(db, kCompletionProgressPeriod, sqlite::deadline_interrupt(deadline))) {
    return Unexpected(completion_failed());
  }
  sqlite::ScopedProgressCallback remove_after(db);
  return load_sqlite_completion_relations(db, deadline);
}

}  // namespace ondrel::sqlite_completion
