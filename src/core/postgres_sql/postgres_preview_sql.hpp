#pragma once
// The SQL of PostgreSQL table previews: the page SELECT, the filtered count and the row-version
// read of the grid, and the mapping of their errors. Nothing here runs SQL. Identifiers are
// quoted here; values (search terms, row keys) travel only as bind parameters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/postgres_sql/postgres_type_kinds.hpp"
#include "core/sql_text/identifier_quoting.hpp"
#include "pgwire/error.hpp"

namespace ondrel::postgres_sql {

using postgres_sql::PostgresPreviewDisplayKind;

struct PostgresPreviewColumn {
  std::string name;
  PostgresPreviewDisplayKind display = PostgresPreviewDisplayKind::text;
};

enum class PostgresPreviewSortDirection : unsigned char { asc, desc };

struct PostgresPreviewSort {
  std::string column;
  PostgresPreviewSortDirection direction = PostgresPreviewSortDirection::asc;
};

struct PostgresPreviewPage {
  std::string schema;
  std::string table;
  std::vector<PostgresPreviewColumn> columns;
  std::vector<std::string> key_columns;
  std::vector<PostgresPreviewSort> sorts;
  std::vector<std::string> fallback_order_terms;  // SQL terms from postgres_keyless_order_terms
  std::string filter = "TRUE";                    // one boolean expression with its own parameters
  std::int64_t offset = 0;
  std::uint32_t page_size = 0;
};

// The page SELECT: every column as text (binary columns as a size label), an explicit order, one
// row more than the page. Fails with table_preview_failed when a sort names no preview column.
Expected<std::string, AppError> build_postgres_preview_select(const PostgresPreviewPage& page);

// A stable order for a relation without a key: tableoid and ctid for tables ("r", "p") and
// materialized views ("m"); every column as text for anything else.
std::vector<std::string> postgres_keyless_order_terms(std::string_view relkind,
                                                      const std::vector<PostgresPreviewColumn>& columns);

std::string build_postgres_filtered_count(std::string_view schema, std::string_view table, std::string_view filter);

// Each row's key values and xmin for the row keys bound as text arrays ($1, or $1..$n in parallel).
// `key_types` are the server's format_type texts of the key columns, checked before use.
Expected<std::string, AppError> build_postgres_row_versions_query(std::string_view schema, std::string_view table,
                                                                  const std::vector<std::string>& key_columns,
                                                                  const std::vector<std::string>& key_types);

// A type text fit to be written as a cast: trimmed, not empty, none of ' ; \ NUL, no "--" or
// "/*", and an even number of double quotes. None otherwise.
std::optional<std::string> checked_cast_type(std::string_view type_text);

// Appends "<key> ASC" for every key column no sort names, in key order, quoted per engine; the
// PostgreSQL form qualifies the column with the quoted table.
void append_unsorted_key_terms(std::vector<std::string>& terms, const std::vector<std::string>& sorted_columns,
                               const std::vector<std::string>& key_columns, sql_text::IdentifierQuotes quotes,
                               std::optional<std::string_view> qualifying_table = std::nullopt);

AppError table_preview_error_from_sqlstate(const pgwire::Error& error);
// A cancelled statement (57014, as a statement timeout gives) is a timeout; the rest as above.
AppError row_versions_error_from_sqlstate(const pgwire::Error& error);

}  // namespace ondrel::postgres_sql
