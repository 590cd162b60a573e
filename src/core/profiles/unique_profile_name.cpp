#include "core/profiles/unique_profile_name.hpp"

#include "base/utf8.hpp"
#include "core/store/sqlite_connection.hpp"

namespace ondrel::profiles {

Expected<std::string, AppError> unique_profile_name(std::string_view name, const NameTakenCheck& taken) {
  const std::string base(utf8::trim_white_space(name));
  for (int number = 1; number <= kHighestImportNameNumber; ++number) {
    std::string candidate = number == 1 ? base : base + " " + std::to_string(number);
    auto used = taken(candidate);
    if (!used) return Unexpected(AppError::of(ErrorCode::profile_store_unavailable));
    if (!*used) return candidate;
  }
  return Unexpected(AppError::of(ErrorCode::duplicate_profile_name));
}

Expected<std::string, AppError> unique_profile_name_in(sqlite3* db, const std::string& environment_id,
                                                       std::string_view name) {
  auto query = store::Statement::prepare(
      db, "SELECT EXISTS(SELECT 1 FROM connection_profiles WHERE environment_id = ?1 AND custom_name = ?2 COLLATE NOCASE)");
  if (!query) return Unexpected(AppError::of(ErrorCode::profile_store_unavailable));
  return unique_profile_name(name, [&](const std::string& candidate) -> std::optional<bool> {
    sqlite3_reset(query->get());
    query->bind(1, environment_id).bind(2, candidate);
    auto row = query->step();
    if (!row || !*row) return std::nullopt;
    return query->column_int(0) != 0;
  });
}

}  // namespace ondrel::profiles
