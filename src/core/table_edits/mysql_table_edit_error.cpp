#include "core/table_edits/mysql_table_edit_error.hpp"

namespace ondrel::table_edits {

AppError mysql_table_edit_error(const mywire::Error& error) {
  AppError rejected = AppError::of(ErrorCode::table_edit_constraint_failed);
  if (!error.server) return rejected;
  return AppError::with_detail(std::move(rejected), error.server->message);
}

}  // namespace ondrel::table_edits
