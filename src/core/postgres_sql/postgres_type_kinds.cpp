#include "core/postgres_sql/postgres_type_kinds.hpp"

#include <string>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace ondrel::postgres_sql {

PostgresPreviewDisplayKind preview_display_kind(std::uint32_t type_oid) noexcept {
  using Kind = PostgresPreviewDisplayKind;
  switch (type_oid) {
    case 16: return Kind::boolean;  // bool
    case 17: return Kind::binary;   // bytea
    case 20:                        // int8
    case 21:                        // int2
    case 23:                        // int4
    case 26:                        // oid
    case 700:                       // float4
    case 701:                       // float8
    case 790:                       // money
    case 1700: return Kind::numeric;
    case 114:                       // json
    case 3802: return Kind::json;   // jsonb
    case 1082:                      // date
    case 1083:                      // time
    case 1114:                      // timestamp
    case 1184:                      // timestamptz
    case 1186:                      // interval
    case 1266: return Kind::temporal;  // timetz
    default: return Kind::text;
  }
}

bool is_postgres_bit_type(std::optional<std::string_view> type_name) {
  if (!type_name) return false;
  const std::string name = ascii::to_lower(utf8::trim_white_space(*type_name));
  return name == "bit" || name.starts_with("bit(");
}

}  // namespace ondrel::postgres_sql
