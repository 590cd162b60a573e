#include "core/table_edits/mysql_table_edit_error.hpp"

namespace ondrel::table_edits {

AppError mysql_table_edit_error(std::optional<std::string_view> server_message) {
  AppError error = AppError::of(ErrorCode::table_edit_constraint_failed);
  if (!server_message) return error;
  return AppError::with_detail(std::move(error), *server_message);
}

}  // namespace ondrel::table_edits
