#pragma once
// MySQL and MariaDB parameter values through user variables of the editor's own session: one
// parameterised SET, a server-side PREPARE of the marked statement from a user variable, and an
// EXECUTE ... USING the variables as the statement to run. No value is ever part of SQL text.

#include <asio/awaitable.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "base/limits.hpp"
#include "core/sql_parameters/engine_bindings.hpp"
#include "core/sql_parameters/sql_parameter_types.hpp"
#include "mywire/connection.hpp"

namespace ondrel::sql_parameters {

struct MysqlBoundStatement {
  std::string execute_sql;  // EXECUTE ondrel_statement USING @ondrel_param_k, ...
  MysqlBindingPlan plan;    // what release_mysql_binding undoes
};

// Sets the variables and prepares the statement; the server's first error is returned unchanged
// and nothing of the binding is left behind on the session.
asio::awaitable<mywire::Result<MysqlBoundStatement>> bind_mysql_parameters(
    mywire::Connection& connection, std::string sql, std::vector<SqlParameterReference> references, Limits limits);

// After the EXECUTE ran: deallocates the prepared statement and clears the variables, so that no
// value outlives its statement on the session.
asio::awaitable<mywire::Result<void>> release_mysql_binding(mywire::Connection& connection,
                                                            const MysqlBoundStatement& bound, Limits limits);

}  // namespace ondrel::sql_parameters
