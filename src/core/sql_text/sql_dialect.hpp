#pragma once
// The SQL dialect a text is read in. The placeholder scanner, the keyword risk rules and the secret
// redaction all take it; DuckDB reads as PostgreSQL here.

#include <cstdint>
#include <string_view>

namespace ondrel::sql_text {

enum class SqlDialect : std::uint8_t { Postgres = 0, MySql = 1, Sqlite = 2, SqlServer = 3 };

// "mysql" and "mariadb" give MySql, "sqlite" Sqlite, "sqlserver" SqlServer, anything else Postgres.
constexpr SqlDialect sql_dialect_for_engine(std::string_view engine) noexcept {
  if (engine == "mysql" || engine == "mariadb") return SqlDialect::MySql;
  if (engine == "sqlite") return SqlDialect::Sqlite;
  if (engine == "sqlserver") return SqlDialect::SqlServer;
  return SqlDialect::Postgres;
}

}  // namespace ondrel::sql_text
