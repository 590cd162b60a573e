#include "core/sql_parameters/postgres_parameter_description.hpp"

#include "core/sql_parameters/parameter_text.hpp"
#include "core/sql_parameters/postgres_parameter_type.hpp"
#include "core/sql_text/parameter_detection.hpp"

namespace ondrel::sql_parameters {

asio::awaitable<PostgresParameterTypes> describe_postgres_parameters(pgwire::Connection& connection,
                                                                     std::vector<ParameterizedSql> statements,
                                                                     ondrel::Limits limits) {
  PostgresParameterTypes described;
  for (const ParameterizedSql& statement : statements) {
    if (statement.references == nullptr || statement.references->empty()) continue;
    const std::vector<SqlParameterReference>& references = *statement.references;
    if (!references_fit(statement.sql, references)) continue;
    const std::string probe = rewrite_parameters_numbered(statement.sql, references);
    auto description = co_await connection.describe(probe, {}, limits);
    if (!description) continue;
    auto types = co_await lookup_postgres_types(connection, description->parameter_types, limits);
    if (!types) continue;
    const std::vector<std::string> names = distinct_parameter_names(references);
    for (std::size_t i = 0; i < names.size() && i < types->size(); ++i) {
      if (described.contains(names[i])) continue;
      const PostgresTypeName& type = (*types)[i];
      described.emplace(names[i], DescribedParameterType{parameter_type_display_name(type.name),
                                                         sql_text::is_numeric_type_name(type.name)});
    }
  }
  co_return described;
}

asio::awaitable<pgwire::Result<BoundRun>> bind_postgres_parameters(pgwire::Connection& connection,
                                                                   ParameterizedSql statement, ondrel::Limits limits) {
  PreparedRun run;
  run.sql = std::string(statement.sql);
  if (statement.references != nullptr) {
    run.parameters = *statement.references;
    run.values = values_bound_to(run.parameters);
  }
  co_return co_await bind_parameters_through_settings(run, connection, limits);
}

}  // namespace ondrel::sql_parameters
