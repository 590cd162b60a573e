#pragma once
// The records of a SQL plan: the prepare request, the scope and classification words, a planned
// statement as the backend keeps it and as the plan answer describes it to the page.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/json.hpp"
#include "contracts/json_reader.hpp"
#include <vector>

#include "core/sql_parameters/sql_parameter_types.hpp"
#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_plans {

using sql_text::SqlExecutionScope;
using sql_text::SqlStatementClass;
using sql_text::StatementSafety;

// The argument "request" of "prepare_sql"; also read as an array in this field order.
struct PrepareSqlRequest {
  std::string editor_id;
  std::string profile_id;
  std::string sql;
  SqlExecutionScope scope = SqlExecutionScope::Script;
  std::optional<std::uint64_t> cursor_offset;  // UTF-16 code units into `sql`
  std::optional<std::string> default_schema;
  std::optional<std::uint64_t> statement_timeout_ms;
  std::optional<std::uint64_t> ddl_lock_timeout_ms;

  static json::Read<PrepareSqlRequest> from_json(const Json& value);
};

// One statement of a prepared plan as the backend keeps it: its text runs; the page never sees it.
struct SqlPlanStatement {
  std::string statement_id;  // a fresh version 4 UUID per statement of every preparation
  std::string sql;
  std::string reason;
  std::vector<sql_parameters::SqlParameterReference> parameters;
  std::uint64_t start_offset = 0;  // UTF-16 code units of the editor text
  std::uint64_t end_offset = 0;
  StatementSafety safety = StatementSafety::HighRisk;
};

// One statement of a plan as the page sees it; the statement text is not part of it.
// {"statementId", "startOffset", "endOffset", "safety", "reason", "forecast" (left out when there
// is none), "statementClass"}.
struct SqlPlanStatementEntry {
  std::string statement_id;
  std::uint64_t start_offset = 0;
  std::uint64_t end_offset = 0;
  StatementSafety safety = StatementSafety::ReadOnly;
  std::string reason;
  std::optional<Json> forecast;
  SqlStatementClass statement_class = SqlStatementClass::Other;
  Json to_json() const;
};

}  // namespace ondrel::sql_plans

// Read from the page by its words, in the order of the scope's values.
template <>
struct ondrel::json::EnumWords<ondrel::sql_text::SqlExecutionScope> {
  static constexpr std::array<std::string_view, 3> words{"selection", "currentStatement", "script"};
};
