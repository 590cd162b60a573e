#include "core/table_edits/sqlserver_key_predicates.hpp"

#include <algorithm>
#include <string_view>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/sqlserver/sqlserver_identifiers.hpp"

namespace ondrel::table_edits {
namespace {

bool is_one_of(std::string_view type, std::initializer_list<std::string_view> names) noexcept {
  return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return ascii::equals_ignoring_case(type, name); });
}

const SqlServerTableColumn* checked_column(std::string_view name, const std::vector<SqlServerTableColumn>& columns) {
  if (utf8::trim_white_space(name).empty()) return nullptr;
  if (!utf8::has_no_nul_character(name)) return nullptr;
  const auto found = std::find_if(columns.begin(), columns.end(), [&](const SqlServerTableColumn& c) { return c.name == name; });
  return found == columns.end() ? nullptr : &*found;
}

}  // namespace

std::string sqlserver_key_predicate(const SqlServerTableColumn& column, const std::optional<std::string>& value,
                                    std::vector<std::string>& parameters) {
  const std::string quoted = sqlserver::quote_sqlserver_ident(column.name);
  if (!value) return quoted + " IS NULL";
  parameters.push_back(*value);
  const std::string marker = "@P" + std::to_string(parameters.size());
  if (is_one_of(column.type_name, {"xml", "text", "ntext"})) return "CONVERT(NVARCHAR(MAX), " + quoted + ") = " + marker;
  if (is_one_of(column.type_name, {"money", "smallmoney"})) return "CONVERT(NVARCHAR(40), " + quoted + ", 2) = " + marker;
  return quoted + " = " + marker;
}

Expected<std::vector<std::string>, AppError> sqlserver_key_predicates(const std::vector<SqlServerKeyValue>& key,
                                                                     const std::vector<SqlServerTableColumn>& columns,
                                                                     std::vector<std::string>& parameters) {
  std::vector<std::string> predicates;
  predicates.reserve(key.size());
  for (const auto& part : key) {
    const SqlServerTableColumn* column = checked_column(part.column, columns);
    if (column == nullptr) return Unexpected(AppError::of(ErrorCode::table_edit_invalid_value));
    predicates.push_back(sqlserver_key_predicate(*column, part.value, parameters));
  }
  return predicates;
}

}  // namespace ondrel::table_edits
