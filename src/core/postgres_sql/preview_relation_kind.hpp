#pragma once
// Which relations the table preview can show, from pg_class.relkind.

#include <cstdint>
#include <string_view>

#include "base/expected.hpp"
#include "contracts/error.hpp"

namespace ondrel::postgres_sql {

enum class PreviewRelationKind : std::uint8_t { view, materialized_view, table };

// "v" view, "m" materialized view, "r" or "p" (partitioned) table; anything else (a foreign table,
// a sequence, an empty or longer text) is table_not_previewable.
Expected<PreviewRelationKind, AppError> preview_relation_kind(std::string_view relkind);

}  // namespace ondrel::postgres_sql
