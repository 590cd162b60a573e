#include "core/postgres_sql/preview_relation_kind.hpp"

namespace ondrel::postgres_sql {

Expected<PreviewRelationKind, AppError> preview_relation_kind(std::string_view relkind) {
  if (relkind == "v") return PreviewRelationKind::view;
  if (relkind == "m") return PreviewRelationKind::materialized_view;
  if (relkind == "r" || relkind == "p") return PreviewRelationKind::table;
  return Unexpected(AppError::of(ErrorCode::table_not_previewable));
}

}  // namespace ondrel::postgres_sql
