#include "core/sqlserver/sqlserver_type_label.hpp"

#include "base/ascii.hpp"

namespace ondrel::sqlserver {

std::string sqlserver_type_label(std::string_view name, std::int64_t max_length, std::int64_t precision,
                                 std::int64_t scale) {
  const std::string lower = ascii::to_lower(name);
  const auto sized = [&](std::int64_t length) {
    return lower + "(" + (max_length == -1 ? std::string("max") : std::to_string(length)) + ")";
  };
  if (lower == "char" || lower == "varchar" || lower == "binary" || lower == "varbinary") return sized(max_length);
  if (lower == "nchar" || lower == "nvarchar") return sized(max_length / 2);
  if (lower == "decimal" || lower == "numeric") {
    return lower + "(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
  }
  if (lower == "time" || lower == "datetime2" || lower == "datetimeoffset") {
    return scale == 7 ? std::string(name) : lower + "(" + std::to_string(scale) + ")";
  }
  if (lower == "timestamp") return "rowversion";
  return std::string(name);
}

}  // namespace ondrel::sqlserver
