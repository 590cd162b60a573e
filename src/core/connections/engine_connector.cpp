#include "core/connections/engine_connector.hpp"

#include "platform/random_uuid.hpp"

namespace ondrel::connections {

std::optional<EngineFamily> engine_family_of(std::string_view engine) noexcept {
  if (engine == "postgresql") return EngineFamily::postgres;
  if (engine == "mysql" || engine == "mariadb") return EngineFamily::mysql;
  if (engine == "sqlite") return EngineFamily::sqlite;
  if (engine == "sqlserver") return EngineFamily::sqlserver;
  if (engine == "duckdb") return EngineFamily::duckdb;
  return std::nullopt;
}

EngineConnector* EngineConnectors::for_family(EngineFamily family) const noexcept {
  switch (family) {
    case EngineFamily::postgres: return postgres.get();
    case EngineFamily::mysql: return mysql.get();
    case EngineFamily::sqlite: return sqlite.get();
    case EngineFamily::sqlserver: return sqlserver.get();
    case EngineFamily::duckdb: return nullptr;
  }
  return nullptr;
}

Expected<std::string, AppError> new_session_id() {
  auto id = platform::random_uuid_v4();
  if (!id) return Unexpected(AppError::of(ErrorCode::connection_unavailable));
  return std::move(*id);
}

}  // namespace ondrel::connections
