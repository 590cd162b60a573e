#pragma once
// The steps every profile write is made of. Each runs inside the caller's store transaction (the
// caller holds the store lock) and answers an error for the caller to roll back on.

#include <cstdint>
#include <optional>
#include <string>

#include <sqlite3.h>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "core/profiles/profile_validation.hpp"
#include "core/profiles/saved_profile.hpp"

namespace ondrel::profiles {

// An existing workspace (its colour is set to the choice's) or a new one placed last.
Expected<std::string, AppError> resolve_workspace_choice(sqlite3* db, const WorkspaceChoiceRequest& choice);
// An existing environment of the workspace, or a new "custom" one in the workspace's colour.
Expected<std::string, AppError> resolve_environment_choice(sqlite3* db, const std::string& workspace_id,
                                                           const EnvironmentChoiceRequest& choice);
Expected<void, AppError> ensure_profile_name_free(sqlite3* db, const std::string& environment_id,
                                                  const std::string& name, const std::optional<std::string>& ignore_id);
Expected<std::int64_t, AppError> next_profile_sort_order(sqlite3* db, const std::string& environment_id);

// The database password a save stores, or none: never with cloud sign-in, Windows sign-in on SQL
// Server, an external password source, or an empty password.
std::optional<std::string> password_to_store(const std::string& engine, const PostgresConnectionRequest& connection);

Expected<void, AppError> write_ssh_secret(sqlite3* db, const std::string& profile_id,
                                          const std::optional<SshTunnelRequest>& tunnel);
Expected<void, AppError> store_engine_options(sqlite3* db, const std::string& profile_id, const std::string& engine,
                                              const std::optional<SqlServerConnectionOptions>& sqlserver,
                                              const std::optional<CloudAuthOptions>& cloud_auth, bool password_given);
Expected<void, AppError> store_connection_security(sqlite3* db, const std::string& profile_id, const std::string& engine,
                                                   const PostgresConnectionRequest& connection);

}  // namespace ondrel::profiles
