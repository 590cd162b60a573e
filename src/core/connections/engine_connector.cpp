#include "core/connections/engine_connector.hpp"

#include "base/utf8.hpp"
#include "contracts/engine_names.hpp"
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

asio::awaitable<Expected<CatalogSchemas, AppError>> EngineConnector::list_tables(const SessionRef&, Limits) {
  co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));
}

AppError unsupported_engine_error(std::string_view engine) {
  std::string message = "Unsupported database engine \u201c";
  message.append(utf8::to_valid(engine)).append("\u201d.");
  return AppError(ErrorCode::connection_invalid_input, std::move(message));
}

AppError engine_not_available_error(std::string_view engine) {
  const auto name = engine_display_name(engine);
  std::string message = "Ondrel cannot open ";
  if (name) {
    message.append(*name);
  } else {
    message.append(utf8::to_valid(engine));
  }
  message.append(" connections in this version yet.");
  return AppError(ErrorCode::sql_unsupported_engine, std::move(message));
}

Expected<std::string, AppError> new_session_id() {
  auto id = platform::random_uuid_v4();
  if (!id) return Unexpected(AppError::of(ErrorCode::connection_unavailable));
  return std::move(*id);
}

}  // namespace ondrel::connections
