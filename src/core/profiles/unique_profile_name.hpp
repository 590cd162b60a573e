#pragma once
// Names for imported profiles: the name itself, or "Name 2" .. "Name 1000" when it is taken in
// the environment.

#include <functional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "contracts/error.hpp"
#include "base/expected.hpp"

namespace ondrel::profiles {

inline constexpr int kHighestImportNameNumber = 1000;

// `taken` answers whether a candidate is already used (or none on a store failure, which gives
// profile_store_unavailable). All candidates taken → duplicate_profile_name.
using NameTakenCheck = std::function<std::optional<bool>(const std::string& candidate)>;
Expected<std::string, AppError> unique_profile_name(std::string_view name, const NameTakenCheck& taken);

// The same against the profiles of one environment, names compared as the store's NOCASE does.
Expected<std::string, AppError> unique_profile_name_in(sqlite3* db, const std::string& environment_id,
                                                       std::string_view name);

}  // namespace ondrel::profiles
