#pragma once
// The three statements that apply grid edits to a PostgreSQL table. Every value is a bind
// parameter sent as text (or NULL) and cast on the server to the column's declared type; a row
// that changed since the grid read it matches nothing, which the applier reports as a conflict.

#include <map>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/table_edits/table_edit_records.hpp"
#include "pgwire/error.hpp"

namespace ondrel::table_edits {

// Column name to the server's format_type text of its declared type.
using ColumnTypes = std::map<std::string, std::string, std::less<>>;

// $1..$n: the inserted values in order. Every column needs a known type.
Expected<std::string, AppError> build_postgres_insert(std::string_view schema, std::string_view table,
                                                      const TableEditInsert& insert, const ColumnTypes& types);

// $1..$d the proposed values in change order, then the identity values, then the values the grid
// read (each change's original), which guard the row.
Expected<std::string, AppError> build_postgres_update(std::string_view schema, std::string_view table,
                                                      const TableEditRowChange& row, const ColumnTypes& types);

// $1..$b the identity values, then the row's original cells compared as text.
Expected<std::string, AppError> build_postgres_delete(std::string_view schema, std::string_view table,
                                                      const TableEditDelete& row, const ColumnTypes& types);

// table_edit_constraint_failed with the server's explanation appended.
AppError table_edit_error_from_database(const pgwire::Error& error);

}  // namespace ondrel::table_edits
