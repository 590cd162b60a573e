#include "core/sql_parameters/postgres_parameter_type.hpp"

#include <optional>
#include <string_view>

#include "base/status_macros.hpp"
#include "core/sql_text/identifier_quoting.hpp"
#include "pgwire/types.hpp"

namespace ondrel::sql_parameters {
namespace {

constexpr const char* kTypeQuery =
    "SELECT t.oid, n.nspname, t.typname FROM pg_catalog.pg_type t "
    "JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace WHERE t.oid = ANY ($1::pg_catalog.oid[])";

PostgresTypeName unknown_type() { return PostgresTypeName{pgwire::oid::unknown, "pg_catalog", "unknown"}; }

}  // namespace

std::string postgres_cast_type_name(const PostgresTypeName& type) {
  if (type.oid == pgwire::oid::unknown) return "pg_catalog.text";
  return sql_text::quote_identifier(type.schema) + "." + sql_text::quote_identifier(type.name);
}

asio::awaitable<pgwire::Result<std::vector<PostgresTypeName>>> lookup_postgres_types(
    pgwire::Connection& connection, const std::vector<std::uint32_t>& oids, ondrel::Limits limits) {
  std::vector<PostgresTypeName> types(oids.size(), unknown_type());
  // The array literal is built from numbers only.
  std::string wanted = "{";
  for (const std::uint32_t oid : oids) {
    if (oid == 0 || oid == pgwire::oid::unknown) continue;
    if (wanted.size() > 1) wanted += ',';
    wanted += std::to_string(oid);
  }
  wanted += '}';
  if (wanted == "{}") co_return types;

  std::vector<pgwire::ParamValue> params(1);
  params[0].bytes = std::move(wanted);
  ONDREL_CO_ASSIGN_OR_RETURN(
      auto result, co_await connection.execute(pgwire::Request::extended(kTypeQuery, std::move(params)), limits));
  if (result.statements.empty()) co_return types;
  const pgwire::StatementResult& rows = result.statements.front();
  for (std::size_t row = 0; row < rows.rows.size(); ++row) {
    const std::optional<std::string_view> oid_text = rows.rows.cell(row, 0);
    const std::optional<std::string_view> schema = rows.rows.cell(row, 1);
    const std::optional<std::string_view> name = rows.rows.cell(row, 2);
    if (!oid_text || !schema || !name) continue;
    for (std::size_t i = 0; i < oids.size(); ++i) {
      if (std::to_string(oids[i]) == *oid_text) types[i] = PostgresTypeName{oids[i], std::string(*schema), std::string(*name)};
    }
  }
  co_return types;
}

}  // namespace ondrel::sql_parameters
