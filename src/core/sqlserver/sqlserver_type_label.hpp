#pragma once
// The label of a SQL Server column type as pages show it, from the catalog's name, maximum length
// (bytes, -1 for max), precision and scale.

#include <cstdint>
#include <string>
#include <string_view>

namespace ondrel::sqlserver {

// char, varchar, binary, varbinary: name(length) or name(max); nchar, nvarchar: the length in
// characters (bytes / 2); decimal, numeric: name(precision,scale); time, datetime2,
// datetimeoffset: name(scale) unless the scale is the default 7; timestamp: rowversion. Patterns
// use the lower-cased name; every other name is answered as given.
std::string sqlserver_type_label(std::string_view name, std::int64_t max_length, std::int64_t precision,
                                 std::int64_t scale);

}  // namespace ondrel::sqlserver
