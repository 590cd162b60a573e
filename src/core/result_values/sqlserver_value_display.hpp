#pragma once
// SQL Server result values and columns as the page shows them.

#include <cstdint>
#include <string_view>

#include "core/result_values/sql_column_metadata.hpp"
#include "core/result_values/sql_value.hpp"
#include "quorvane/tds/column_data.hpp"
#include "quorvane/tds/type_info.hpp"

namespace ondrel::result_values {

// NULL of any kind is null; integers, floats and decimals are numbers; bit is a boolean; every
// other kind is its cell text. Strings, binary values (whose text is 2n + 2 bytes, tested before it
// is made) and the other texts over `limit` bytes are unavailable.
SqlValue sqlserver_value_for_display(const quorvane::TdsColumnData& value, std::uint64_t limit);

// The column's SQL type name ("int" for the nullable int forms too); an empty name becomes
// "(No column name)", as for an expression without an alias. SQL Server reports no type id and
// no nullability here.
SqlColumnMetadata sqlserver_result_column(std::string_view name, const quorvane::TdsTypeInfo& type);

}  // namespace ondrel::result_values
