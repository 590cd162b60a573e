#include "core/table_edits/postgres_edit_sql.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "base/utf8.hpp"
#include "core/sql_text/identifier_quoting.hpp"
#include "core/postgres_sql/postgres_preview_sql.hpp"

namespace ondrel::table_edits {
namespace {

using sql_text::join_sql_list;
using sql_text::quote_identifier;
using sql_text::quote_qualified_name;

AppError invalid_edit() { return AppError::of(ErrorCode::table_edit_invalid_value); }

std::string param(std::size_t n) { return "$" + std::to_string(n); }

// The column's type as a cast. A type text that could change the statement is refused like a
// missing type: the caller learns the edit cannot be built.
enum class TypeLookup { found, missing, unsafe };
TypeLookup column_type(const ColumnTypes& types, std::string_view column, std::string& out) {
  const auto found = types.find(column);
  if (found == types.end()) return TypeLookup::missing;
  auto checked = postgres_sql::checked_cast_type(found->second);
  if (!checked) return TypeLookup::unsafe;
  out = std::move(*checked);
  return TypeLookup::found;
}

bool usable_name(std::string_view name) {
  return !utf8::trim_white_space(name).empty() && name.find('\0') == std::string_view::npos;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

Expected<std::string, AppError> build_postgres_insert(std::string_view schema, std::string_view table,
                                                      const TableEditInsert& insert, const ColumnTypes& types) {
  if (insert.values.empty()) return "INSERT INTO " + quote_qualified_name(schema, table) + " DEFAULT VALUES";
  std::vector<std::string> columns;
  std::vector<std::string> values;
  for (std::size_t i = 0; i < insert.values.size(); ++i) {
    std::string type;
    if (column_type(types, insert.values[i].column, type) != TypeLookup::found) return Unexpected(invalid_edit());
    columns.push_back(quote_identifier(insert.values[i].column));
    values.push_back("(" + param(i + 1) + "::text)::" + type);
  }
  return "INSERT INTO " + quote_qualified_name(schema, table) + " (" + join_sql_list(columns, ", ") + ") VALUES (" +
         join_sql_list(values, ", ") + ")";
}

Expected<std::string, AppError> build_postgres_update(std::string_view schema, std::string_view table,
                                                      const TableEditRowChange& row, const ColumnTypes& types) {
  const TableRowIdentity& identity = row.identity;
  if (identity.columns.empty() || identity.columns.size() != identity.values.size() || row.changes.empty()) {
    return Unexpected(invalid_edit());
  }
  for (const std::string& column : identity.columns) {
    if (!usable_name(column)) return Unexpected(invalid_edit());
  }
  for (const TableEditCellChange& change : row.changes) {
    if (!usable_name(change.column)) return Unexpected(invalid_edit());
    if (std::find(identity.columns.begin(), identity.columns.end(), change.column) != identity.columns.end()) {
      return Unexpected(invalid_edit());
    }
  }
  const std::size_t d = row.changes.size();
  const std::size_t b = identity.columns.size();
  // A column without a known type is bound bare; a type text that fails the check refuses the edit.
  auto rendered = [&](std::string_view column, std::size_t n) -> std::optional<std::string> {
    std::string type;
    switch (column_type(types, column, type)) {
      case TypeLookup::found:
        return "(" + param(n) + "::text)::" + type;
      case TypeLookup::missing:
        return param(n);
      case TypeLookup::unsafe:
        return std::nullopt;
    }
    return std::nullopt;
  };

  std::vector<std::string> set;
  for (std::size_t i = 0; i < d; ++i) {
    auto value = rendered(row.changes[i].column, i + 1);
    if (!value) return Unexpected(invalid_edit());
    set.push_back(quote_identifier(row.changes[i].column) + " = " + *value);
  }
  std::vector<std::string> where;
  for (std::size_t j = 0; j < b; ++j) {
    auto value = rendered(identity.columns[j], d + j + 1);
    if (!value) return Unexpected(invalid_edit());
    where.push_back(quote_identifier(identity.columns[j]) + " = " + *value);
  }
  for (std::size_t i = 0; i < d; ++i) {
    const std::string column = quote_identifier(row.changes[i].column);
    const std::size_t n = d + b + i + 1;
    std::string type;
    switch (column_type(types, row.changes[i].column, type)) {
      case TypeLookup::found:
        // json has no equality operator; jsonb compares documents.
        if (equals_ignoring_case(type, "json")) {
          where.push_back(column + "::jsonb IS NOT DISTINCT FROM (" + param(n) + "::text)::jsonb");
        } else {
          where.push_back(column + " IS NOT DISTINCT FROM (" + param(n) + "::text)::" + type);
        }
        break;
      case TypeLookup::missing:
        where.push_back(column + " IS NOT DISTINCT FROM " + param(n));
        break;
      case TypeLookup::unsafe:
        return Unexpected(invalid_edit());
    }
  }
  return "UPDATE " + quote_qualified_name(schema, table) + " SET " + join_sql_list(set, ", ") + " WHERE " +
         join_sql_list(where, " AND ");
}

Expected<std::string, AppError> build_postgres_delete(std::string_view schema, std::string_view table,
                                                      const TableEditDelete& row, const ColumnTypes& types) {
  const TableRowIdentity& identity = row.identity;
  // Without an identity the WHERE clause could address every row.
  if (identity.columns.empty() || identity.columns.size() != identity.values.size()) return Unexpected(invalid_edit());
  std::vector<std::string> parts;
  for (std::size_t j = 0; j < identity.columns.size(); ++j) {
    std::string type;
    if (column_type(types, identity.columns[j], type) != TypeLookup::found) return Unexpected(invalid_edit());
    parts.push_back(quote_identifier(identity.columns[j]) + " = (" + param(j + 1) + "::text)::" + type);
  }
  const std::size_t b = identity.columns.size();
  for (std::size_t i = 0; i < row.original.size(); ++i) {
    std::string type;
    if (column_type(types, row.original[i].column, type) != TypeLookup::found) return Unexpected(invalid_edit());
    parts.push_back(quote_identifier(row.original[i].column) + "::text IS NOT DISTINCT FROM " + param(b + i + 1) +
                    "::text");
  }
  return "DELETE FROM " + quote_qualified_name(schema, table) + " WHERE " + join_sql_list(parts, " AND ");
}

AppError table_edit_error_from_database(const pgwire::Error& error) {
  const AppError rejected = AppError::of(ErrorCode::table_edit_constraint_failed);
  if (!error.server) return rejected;
  return AppError::with_detail(rejected, error.server->message());
}

}  // namespace ondrel::table_edits
