#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

std::string_view statement_safety_name(StatementSafety safety) noexcept {
  switch (safety) {
    case StatementSafety::ReadOnly: return "readOnly";
    case StatementSafety::Mutation: return "mutation";
    case StatementSafety::HighRisk: return "highRisk";
  }
  return "highRisk";
}

std::string_view statement_class_name(SqlStatementClass statement_class) noexcept {
  switch (statement_class) {
    case SqlStatementClass::Ddl: return "ddl";
    case SqlStatementClass::Dml: return "dml";
    case SqlStatementClass::Other: return "other";
  }
  return "other";
}

}  // namespace ondrel::sql_text
