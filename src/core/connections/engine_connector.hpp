#pragma once
// The seam between the manager and the engines: each engine supplies a connector that opens its
// connections for a saved profile. The manager decides when to open, registers what it gets and
// closes it; the connector only connects (secrets, tunnels, sign-in tokens, address racing and the
// engine's own settings are its business). An engine without a connector cannot connect yet.

#include <memory>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "contracts/error.hpp"
#include "core/connections/catalog_schemas.hpp"
#include "core/connections/editor_session.hpp"
#include "core/profiles/saved_profile.hpp"

namespace ondrel::connections {

class EngineConnector {
 public:
  virtual ~EngineConnector() = default;

  // A new, unregistered shared session for the profile.
  virtual asio::awaitable<Expected<SessionRef, AppError>> open_session(const profiles::SavedProfile& profile) = 0;
  // A new dedicated connection for one editor of the profile, with a fresh session id.
  virtual asio::awaitable<Expected<EditorSession, AppError>> open_editor_session(
      const profiles::SavedProfile& profile) = 0;
  // The schemas and tables of a registered session's database, stamped with its profile and
  // generation. The manager holds the session's operation lock meanwhile and keeps the answer;
  // `limits` bounds the listing. An engine that cannot list yet answers sql_unsupported_engine.
  virtual asio::awaitable<Expected<CatalogSchemas, AppError>> list_tables(const SessionRef& session, Limits limits);
};

// The engine families the manager keeps registries for.
enum class EngineFamily : std::uint8_t { postgres, mysql, sqlite, sqlserver, duckdb };

// "postgresql", "mysql" and "mariadb", "sqlite", "sqlserver", "duckdb"; none for anything else.
std::optional<EngineFamily> engine_family_of(std::string_view engine) noexcept;

struct EngineConnectors {
  std::shared_ptr<EngineConnector> postgres;
  std::shared_ptr<EngineConnector> mysql;
  std::shared_ptr<EngineConnector> sqlite;
  std::shared_ptr<EngineConnector> sqlserver;

  EngineConnector* for_family(EngineFamily family) const noexcept;
};

// connection_invalid_input naming a tag that is no engine of this program: "Unsupported database
// engine “tag”.".
AppError unsupported_engine_error(std::string_view engine);
// sql_unsupported_engine for an engine whose connections this build cannot open yet: "Ondrel
// cannot open MySQL connections in this version yet.".
AppError engine_not_available_error(std::string_view engine);

// A fresh version 4 UUID for a new session, or connection_unavailable when the secure random
// source fails.
Expected<std::string, AppError> new_session_id();

}  // namespace ondrel::connections
