#include <optional>

#include "contracts/engine_names.hpp"
#include "contracts/error.hpp"

namespace ondrel {

std::optional<std::string_view> engine_display_name(std::string_view engine) noexcept {
  if (engine == "postgresql") return "PostgreSQL";
  if (engine == "mysql") return "MySQL";
  if (engine == "mariadb") return "MariaDB";
  if (engine == "sqlite") return "SQLite";
  if (engine == "sqlserver") return "SQL Server";
  if (engine == "duckdb") return "DuckDB";
  return std::nullopt;
}

namespace {

// The engine's wording around its display name: before + name + after.
struct EngineWording {
  std::string_view before;
  std::string_view after;
};

std::optional<EngineWording> engine_wording(ErrorCode code) noexcept {
  switch (code) {
    case ErrorCode::connection_authentication_failed:
      return EngineWording{"", " rejected the username or password."};
    case ErrorCode::connection_authorization_failed:
      return EngineWording{"", " does not allow this user to connect to the selected database."};
    case ErrorCode::connection_database_not_found:
      return EngineWording{"The selected ", " database does not exist."};
    case ErrorCode::connection_host_not_allowed:
      return EngineWording{"", "'s access rules do not allow this user to connect from this host. This is not a password problem."};
    case ErrorCode::connection_invalid_input:
      return EngineWording{"The ", " connection settings are invalid."};
    case ErrorCode::connection_name_resolution_failed:
      return EngineWording{"Ondrel could not resolve the ", " server's hostname."};
    case ErrorCode::connection_refused:
      return EngineWording{"No ", " server accepted the connection at this host and port."};
    case ErrorCode::connection_server_rejected:
      return EngineWording{"", " rejected the connection."};
    case ErrorCode::connection_timeout:
      return EngineWording{"The ", " connection attempt timed out."};
    case ErrorCode::connection_unavailable:
      return EngineWording{"Ondrel could not connect to the ", " server."};
    case ErrorCode::sql_execution_failed:
      return EngineWording{"", " could not execute this SQL statement."};
    default:
      return std::nullopt;
  }
}

constexpr std::string_view kPostgresHostNotAllowed =
    "PostgreSQL's access rules (pg_hba.conf) do not allow this user to connect to this database from "
    "this host. This is not a password problem.";

}  // namespace

AppError AppError::for_engine(AppError error, std::string_view engine) {
  const auto name = engine_display_name(engine);
  if (!name) return error;
  const auto wording = engine_wording(error.code());
  if (!wording) return error;
  // The neutral text of each reworded code is its typical message.
  const std::string_view neutral = typical_message(error.code());
  const std::string_view message = error.message();
  if (!message.starts_with(neutral)) return error;

  std::string reworded;
  if (error.code() == ErrorCode::connection_host_not_allowed && engine == "postgresql") {
    reworded.append(kPostgresHostNotAllowed);
  } else {
    reworded.append(wording->before).append(*name).append(wording->after);
  }
  reworded.append(message.substr(neutral.size()));
  error.message_ = std::move(reworded);
  return error;
}

}  // namespace ondrel
