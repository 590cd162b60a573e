#pragma once
// How bound parameter values reach MySQL and MariaDB, SQL Server and SQLite without ever being
// pasted into SQL text. (PostgreSQL binds through session settings: bind_parameters_through_settings.)

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/expected.hpp"
#include "core/sql_parameters/sql_parameter_types.hpp"

namespace ondrel::sql_parameters {

// MySQL and MariaDB: the values go into user variables in one parameterised SET, the marked
// statement is prepared on the server from a user variable, and the statement to run is an
// EXECUTE that passes the variables. After it ran, the prepared statement is deallocated and the
// variables are cleared, so no value outlives its statement on the session.
using MysqlBindValue = std::variant<SqlNull, std::int64_t, std::string>;

struct MysqlBindingPlan {
  std::string assign_sql;                    // SET @ondrel_sql = ?, @ondrel_param_1 = ?, ...
  std::vector<MysqlBindValue> assign_values;  // the marked text, then one value per distinct name
  std::string prepare_sql;                   // PREPARE ondrel_statement FROM @ondrel_sql
  std::string execute_sql;                   // EXECUTE ondrel_statement USING @ondrel_param_k, ...
  std::string deallocate_sql;                // DEALLOCATE PREPARE ondrel_statement
  std::string clear_sql;                     // SET @ondrel_sql = NULL, @ondrel_param_1 = NULL, ...
};

MysqlBindingPlan plan_mysql_binding(std::string_view sql, const std::vector<SqlParameterReference>& references);

// SQL Server: placeholders become @P1, @P2, ... by the number of their name, and the values
// travel as sp_executesql parameters: null as an NVARCHAR without value, integers as BIGINT, text
// and decimals as NVARCHAR.
using SqlServerParameterValue = std::variant<SqlNull, std::int64_t, std::string>;

struct SqlServerBinding {
  std::string sql;
  std::vector<SqlServerParameterValue> values;  // value k is @Pk
};

SqlServerBinding bind_sqlserver_parameters(std::string_view sql, const std::vector<SqlParameterReference>& references);

// SQLite keeps its placeholders; values are matched by SQLite's own parameter names (":id") and,
// for bare "?" markers, in order to the ?1, ?2, ... references.
using SqliteBindValue = std::variant<SqlNull, std::int64_t, double, std::string>;

inline constexpr std::string_view kSqliteUndetectedParameters =
    "Unbound SQL parameters are not supported. Supply explicit values.";

// Refuses a statement for which SQLite reports parameters but none were detected in its text.
Expected<void, std::string> check_sqlite_parameters_detected(sqlite3_stmt* statement,
                                                             const std::vector<SqlParameterReference>& references);

// One value per SQLite parameter index, or "Parameter <name> has no value. Ondrel fills in :name
// and ? parameters." for a parameter without a bound reference.
Expected<std::vector<SqliteBindValue>, std::string> bind_sqlite_parameters(
    sqlite3_stmt* statement, const std::vector<SqlParameterReference>& references);

// Binds the values to indexes 1, 2, ...; answers SQLite's result code of the first failure.
int apply_sqlite_bindings(sqlite3_stmt* statement, const std::vector<SqliteBindValue>& values);

}  // namespace ondrel::sql_parameters
