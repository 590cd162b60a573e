#include "core/postgres_sql/postgres_preview_sql.hpp"

#include <algorithm>
#include <limits>

#include "base/utf8.hpp"

namespace ondrel::postgres_sql {
namespace {

using sql_text::join_sql_list;
using sql_text::quote_identifier;
using sql_text::quote_qualified_name;

std::string select_item(const PostgresPreviewColumn& column) {
  const std::string quoted = quote_identifier(column.name);
  if (column.display != PostgresPreviewDisplayKind::binary) return quoted + "::text";
  // The grid shows a size label for binary values, never their bytes.
  return "CASE WHEN " + quoted +
         " IS NULL THEN NULL ELSE '<binary \xC2\xB7 ' || "
         "pg_catalog.pg_size_pretty(pg_catalog.octet_length(" +
         quoted + ")::bigint) || '>' END";
}

AppError preview_failed() { return AppError::of(ErrorCode::table_preview_failed); }

std::optional<std::string_view> server_sqlstate(const pgwire::Error& error) {
  if (!error.server) return std::nullopt;
  const std::string_view code = error.server->sqlstate();
  if (code.size() != 5) return std::nullopt;
  return code;
}

}  // namespace

std::optional<std::string> checked_cast_type(std::string_view type_text) {
  const std::string_view trimmed = utf8::trim_white_space(type_text);
  if (trimmed.empty()) return std::nullopt;
  if (trimmed.find_first_of(std::string_view("';\\\0", 4)) != std::string_view::npos) return std::nullopt;
  if (trimmed.find("--") != std::string_view::npos || trimmed.find("/*") != std::string_view::npos) return std::nullopt;
  if (std::count(trimmed.begin(), trimmed.end(), '"') % 2 != 0) return std::nullopt;
  return std::string(trimmed);
}

void append_unsorted_key_terms(std::vector<std::string>& terms, const std::vector<std::string>& sorted_columns,
                               const std::vector<std::string>& key_columns, sql_text::IdentifierQuotes quotes,
                               std::optional<std::string_view> qualifying_table) {
  for (const std::string& key : key_columns) {
    if (std::find(sorted_columns.begin(), sorted_columns.end(), key) != sorted_columns.end()) continue;
    std::string term = qualifying_table ? quote_identifier(*qualifying_table, quotes) + "." : std::string();
    terms.push_back(term + quote_identifier(key, quotes) + " ASC");
  }
}

Expected<std::string, AppError> build_postgres_preview_select(const PostgresPreviewPage& page) {
  std::vector<std::string> items;
  for (const PostgresPreviewColumn& column : page.columns) items.push_back(select_item(column));
  const std::string select_list = items.empty() ? "NULL::text" : join_sql_list(items, ", ");

  const std::string table = quote_identifier(page.table);
  std::vector<std::string> terms;
  if (!page.sorts.empty()) {
    std::vector<std::string> sorted;
    for (const PostgresPreviewSort& sort : page.sorts) {
      const bool known = std::any_of(page.columns.begin(), page.columns.end(),
                                     [&](const PostgresPreviewColumn& c) { return c.name == sort.column; });
      if (!known) return Unexpected(preview_failed());
      const bool asc = sort.direction == PostgresPreviewSortDirection::asc;
      terms.push_back(table + "." + quote_identifier(sort.column) + (asc ? " ASC NULLS LAST" : " DESC NULLS FIRST"));
      sorted.push_back(sort.column);
    }
    append_unsorted_key_terms(terms, sorted, page.key_columns, sql_text::IdentifierQuotes::double_quotes, page.table);
    for (const std::string& term : page.fallback_order_terms) terms.push_back(term + " ASC");
  } else if (!page.key_columns.empty()) {
    for (const std::string& key : page.key_columns) terms.push_back(table + "." + quote_identifier(key) + " ASC");
  } else {
    for (const std::string& term : page.fallback_order_terms) terms.push_back(term + " ASC");
  }
  const std::string order_by = terms.empty() ? std::string() : " ORDER BY " + join_sql_list(terms, ", ");

  const std::uint64_t limit =
      std::min<std::uint64_t>(std::uint64_t{page.page_size} + 1, std::numeric_limits<std::uint32_t>::max());
  return "SELECT " + select_list + " FROM " + quote_qualified_name(page.schema, page.table) + " WHERE (" + page.filter +
         ")" + order_by + " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(page.offset);
}

std::vector<std::string> postgres_keyless_order_terms(std::string_view relkind,
                                                      const std::vector<PostgresPreviewColumn>& columns) {
  if (relkind == "r" || relkind == "p" || relkind == "m") return {"tableoid", "ctid"};
  std::vector<std::string> terms;
  for (const PostgresPreviewColumn& column : columns) terms.push_back(quote_identifier(column.name) + "::text");
  return terms;
}

std::string build_postgres_filtered_count(std::string_view schema, std::string_view table, std::string_view filter) {
  return "SELECT count(*) FROM " + quote_qualified_name(schema, table) + " WHERE (" + std::string(filter) + ")";
}

Expected<std::string, AppError> build_postgres_row_versions_query(std::string_view schema, std::string_view table,
                                                                  const std::vector<std::string>& key_columns,
                                                                  const std::vector<std::string>& key_types) {
  if (key_columns.empty() || key_columns.size() != key_types.size()) return Unexpected(preview_failed());
  std::vector<std::string> types;
  for (const std::string& type : key_types) {
    auto checked = checked_cast_type(type);
    if (!checked) return Unexpected(preview_failed());
    types.push_back(std::move(*checked));
  }
  std::vector<std::string> quoted_keys;
  std::vector<std::string> items;
  for (const std::string& key : key_columns) {
    quoted_keys.push_back(quote_identifier(key));
    items.push_back(quote_identifier(key) + "::text");
  }
  items.push_back("xmin::text");

  std::string predicate;
  if (key_columns.size() == 1 && !types[0].ends_with("]")) {
    predicate = quoted_keys[0] + " = ANY($1::text[]::" + types[0] + "[])";
  } else {
    std::vector<std::string> casts;
    std::vector<std::string> arrays;
    std::vector<std::string> aliases;
    for (std::size_t i = 1; i <= key_columns.size(); ++i) {
      casts.push_back("u.c" + std::to_string(i) + "::" + types[i - 1]);
      arrays.push_back("$" + std::to_string(i) + "::text[]");
      aliases.push_back("c" + std::to_string(i));
    }
    predicate = "(" + join_sql_list(quoted_keys, ", ") + ") IN (SELECT " + join_sql_list(casts, ", ") +
                " FROM unnest(" + join_sql_list(arrays, ", ") + ") AS u(" + join_sql_list(aliases, ", ") + "))";
  }
  return "SELECT " + join_sql_list(items, ", ") + " FROM " + quote_qualified_name(schema, table) + " WHERE " +
         predicate;
}

AppError table_preview_error_from_sqlstate(const pgwire::Error& error) {
  const std::optional<std::string_view> code = server_sqlstate(error);
  if (code == "42501") return AppError::of(ErrorCode::table_preview_permission_denied);
  if (code == "42P01" || code == "3F000") return AppError::of(ErrorCode::table_not_found);
  if (code == "55000") return AppError::of(ErrorCode::table_preview_not_populated);
  return preview_failed();
}

AppError row_versions_error_from_sqlstate(const pgwire::Error& error) {
  if (server_sqlstate(error) == "57014") return AppError::of(ErrorCode::table_preview_timed_out);
  return table_preview_error_from_sqlstate(error);
}

}  // namespace ondrel::postgres_sql
