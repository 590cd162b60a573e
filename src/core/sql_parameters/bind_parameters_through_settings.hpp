#pragma once
// PostgreSQL parameter values travel as bound text into custom settings of the editor's own
// session ("ondrel.param_N"); the rewritten SQL reads each one back with current_setting, cast to
// the type the server infers for that place. No value is ever part of the SQL text.

#include <asio/awaitable.hpp>

#include <string>
#include <vector>

#include "core/sql_parameters/sql_parameter_types.hpp"
#include "pgwire/connection.hpp"

namespace ondrel::sql_parameters {

struct BoundRun {
  PreparedRun run;                    // the rewritten text, no parameters and no values left
  std::vector<std::string> settings;  // the setting names this binding gave a value
};

// Prepares the run with numbered placeholders to learn the parameter types, sets one setting per
// parameter that has a non-null value in a single parameterised set_config call, and returns the
// rewritten run. The first error of the client is returned unchanged; a prepare error leaves every
// setting as it was.
asio::awaitable<pgwire::Result<BoundRun>> bind_parameters_through_settings(const PreparedRun& run,
                                                                           pgwire::Connection& connection,
                                                                           ondrel::Limits limits);

// Called after the rewritten statement has run: empties the settings the binding made, so that
// values stay readable only for the statement they were given for. In a failed transaction block
// nothing is sent: the settings were made inside that block and go with its rollback.
asio::awaitable<pgwire::Result<void>> clear_parameter_settings(pgwire::Connection& connection,
                                                               const std::vector<std::string>& settings,
                                                               ondrel::Limits limits);

}  // namespace ondrel::sql_parameters
