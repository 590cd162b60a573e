#pragma once
// PostgreSQL's part of a plan's parameters: the types the server infers for them, asked while the
// plan is prepared, and the binding of their values just before a statement runs.

#include <asio/awaitable.hpp>

#include <string_view>
#include <vector>

#include "core/sql_parameters/bind_parameters_through_settings.hpp"
#include "core/sql_parameters/parameter_plan.hpp"
#include "core/sql_parameters/sql_parameter_types.hpp"
#include "pgwire/connection.hpp"

namespace ondrel::sql_parameters {

struct ParameterizedSql {
  std::string_view sql;
  const std::vector<SqlParameterReference>* references = nullptr;
};

// Prepares each statement that holds references, numbered, and records the type the server gives
// each name (the first statement that describes a name wins). A statement the server refuses adds
// nothing: it meets the server's own error when it runs.
asio::awaitable<PostgresParameterTypes> describe_postgres_parameters(pgwire::Connection& connection,
                                                                     std::vector<ParameterizedSql> statements,
                                                                     ondrel::Limits limits);

// The statement's bound values through session settings; the rewritten text holds none of them.
asio::awaitable<pgwire::Result<BoundRun>> bind_postgres_parameters(pgwire::Connection& connection,
                                                                   ParameterizedSql statement, ondrel::Limits limits);

}  // namespace ondrel::sql_parameters
