#pragma once
// Classifying PostgreSQL column types for the grid: how a column's values are shown, and which
// type names are bit strings.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ondrel::postgres_sql {

// In this order.
enum class PostgresPreviewDisplayKind : std::uint8_t { text, numeric, boolean, json, temporal, binary };

// By the column's type oid: the built-in numbers, booleans, bytea, json/jsonb and the date and time
// types have their kinds; everything else (text, uuid, arrays, enums, domains) is text. A domain
// is text even over a numeric type, since its oid is the domain's own.
PostgresPreviewDisplayKind preview_display_kind(std::uint32_t type_oid) noexcept;

// True for "bit" and "bit(n)", whatever the case and surrounding white space; false for
// "bit varying", "varbit", an empty or absent name. MySQL's type names follow the same rule.
bool is_postgres_bit_type(std::optional<std::string_view> type_name);

}  // namespace ondrel::postgres_sql
