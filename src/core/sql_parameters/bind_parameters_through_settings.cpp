#include "core/sql_parameters/bind_parameters_through_settings.hpp"

#include "base/status_macros.hpp"
#include "core/sql_parameters/parameter_settings_plan.hpp"
#include "core/sql_parameters/parameter_text.hpp"
#include "core/sql_parameters/postgres_parameter_type.hpp"

namespace ondrel::sql_parameters {
namespace {

std::vector<pgwire::ParamValue> text_params(std::vector<std::string> texts) {
  std::vector<pgwire::ParamValue> params(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) params[i].bytes = std::move(texts[i]);
  return params;
}

}  // namespace

asio::awaitable<pgwire::Result<BoundRun>> bind_parameters_through_settings(const PreparedRun& run,
                                                                           pgwire::Connection& connection,
                                                                           ondrel::Limits limits) {
  if (!references_fit(run.sql, run.parameters)) {
    co_return pgwire::fail(pgwire::ErrorKind::usage, "the SQL parameters do not match the SQL text");
  }
  const std::vector<std::string> names = distinct_parameter_names(run.parameters);

  ONDREL_CO_ASSIGN_OR_RETURN(auto description,
                             co_await connection.describe(rewrite_parameters_numbered(run.sql, run.parameters), {}, limits));
  ONDREL_CO_ASSIGN_OR_RETURN(auto types,
                             co_await lookup_postgres_types(connection, description.parameter_types, limits));
  std::vector<std::string> type_names;
  for (const PostgresTypeName& type : types) type_names.push_back(postgres_cast_type_name(type));

  ParameterSettingsPlan plan = plan_parameter_settings(names, type_names, run.values);
  if (!plan.set_sql.empty()) {
    ONDREL_CO_RETURN_IF_ERROR(co_await connection.execute(
        pgwire::Request::extended(std::move(plan.set_sql), text_params(std::move(plan.bind_values))), limits));
  }

  BoundRun bound;
  bound.run.sql = rewrite_parameters_with(run.sql, run.parameters, names, plan.expressions);
  bound.settings = std::move(plan.settings);
  co_return bound;
}

asio::awaitable<pgwire::Result<void>> clear_parameter_settings(pgwire::Connection& connection,
                                                               const std::vector<std::string>& settings,
                                                               ondrel::Limits limits) {
  if (settings.empty() || connection.transaction_status() == 'E') co_return pgwire::Result<void>{};
  ONDREL_CO_RETURN_IF_ERROR(co_await connection.execute(
      pgwire::Request::extended(clear_settings_sql(settings.size()), text_params(settings)), limits));
  co_return pgwire::Result<void>{};
}

}  // namespace ondrel::sql_parameters
