#pragma once
// The records of a SQL plan as the page and the backend exchange them: the prepare request, the
// scope and classification words, and the parts of the plan answer that describe one statement and
// one query parameter.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/json.hpp"
#include "contracts/json_reader.hpp"

namespace ondrel::sql_plans {

// Which SQL of the editor a request covers.
enum class SqlExecutionScope : std::uint8_t { selection, current_statement, script };
enum class SqlStatementSafety : std::uint8_t { read_only, mutation, high_risk };
enum class SqlStatementClass : std::uint8_t { ddl, dml, other };

// The argument "request" of "prepare_sql"; also read as an array in this field order.
struct PrepareSqlRequest {
  std::string editor_id;
  std::string profile_id;
  std::string sql;
  SqlExecutionScope scope = SqlExecutionScope::script;
  std::optional<std::uint64_t> cursor_offset;  // UTF-16 code units into `sql`
  std::optional<std::string> default_schema;
  std::optional<std::uint64_t> statement_timeout_ms;
  std::optional<std::uint64_t> ddl_lock_timeout_ms;

  static json::Read<PrepareSqlRequest> from_json(const Json& value);
};

// One query parameter of a plan: {"key", "label", "typeName" (text or null), "numeric"}.
struct SqlPlanParameter {
  std::string key;
  std::string label;
  std::optional<std::string> type_name;
  bool numeric = false;
  Json to_json() const;
};

// One statement of a plan as the page sees it; the statement text is not part of it.
// {"statementId", "startOffset", "endOffset", "safety", "reason", "forecast" (left out when there
// is none), "statementClass"}.
struct SqlPlanStatementEntry {
  std::string statement_id;
  std::uint64_t start_offset = 0;
  std::uint64_t end_offset = 0;
  SqlStatementSafety safety = SqlStatementSafety::read_only;
  std::string reason;
  std::optional<Json> forecast;
  SqlStatementClass statement_class = SqlStatementClass::other;
  Json to_json() const;
};

}  // namespace ondrel::sql_plans

template <>
struct ondrel::json::EnumWords<ondrel::sql_plans::SqlExecutionScope> {
  static constexpr std::array<std::string_view, 3> words{"selection", "currentStatement", "script"};
};
template <>
struct ondrel::json::EnumWords<ondrel::sql_plans::SqlStatementSafety> {
  static constexpr std::array<std::string_view, 3> words{"readOnly", "mutation", "highRisk"};
};
template <>
struct ondrel::json::EnumWords<ondrel::sql_plans::SqlStatementClass> {
  static constexpr std::array<std::string_view, 3> words{"ddl", "dml", "other"};
};
