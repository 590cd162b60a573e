#include "core/sql_parameters/bind_mysql_parameters.hpp"

#include <variant>

namespace ondrel::sql_parameters {
namespace {

std::vector<mywire::Param> wire_params(const std::vector<MysqlBindValue>& values) {
  std::vector<mywire::Param> params;
  params.reserve(values.size());
  for (const MysqlBindValue& value : values) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
      params.emplace_back(*integer);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      params.emplace_back(*text);
    } else {
      params.emplace_back(mywire::Null{});
    }
  }
  return params;
}

// Runs the assignment as a prepared statement so that the values travel as parameters.
asio::awaitable<mywire::Result<void>> assign_variables(mywire::Connection& connection, const MysqlBindingPlan& plan,
                                                       Limits limits) {
  auto statement = co_await connection.prepare(plan.assign_sql, limits);
  if (!statement) co_return mywire::Result<void>(Unexpected(std::move(statement).error()));
  const std::vector<mywire::Param> params = wire_params(plan.assign_values);
  auto assigned = co_await connection.execute(*statement, params, limits);
  auto closed = co_await connection.close_statement(*statement, limits);
  if (!assigned) co_return mywire::Result<void>(Unexpected(std::move(assigned).error()));
  if (!closed) co_return mywire::Result<void>(Unexpected(std::move(closed).error()));
  co_return mywire::Result<void>{};
}

}  // namespace

asio::awaitable<mywire::Result<MysqlBoundStatement>> bind_mysql_parameters(
    mywire::Connection& connection, std::string sql, std::vector<SqlParameterReference> references, Limits limits) {
  MysqlBoundStatement bound;
  bound.plan = plan_mysql_binding(sql, references);
  bound.execute_sql = bound.plan.execute_sql;
  auto assigned = co_await assign_variables(connection, bound.plan, limits);
  if (!assigned) co_return mywire::Result<MysqlBoundStatement>(Unexpected(std::move(assigned).error()));
  auto prepared = co_await connection.query_drop(bound.plan.prepare_sql, limits);
  if (!prepared) {
    // The values were set: take them off the session before reporting the statement's error.
    auto cleared = co_await connection.query_drop(bound.plan.clear_sql, limits);
    (void)cleared;
    co_return mywire::Result<MysqlBoundStatement>(Unexpected(std::move(prepared).error()));
  }
  co_return bound;
}

asio::awaitable<mywire::Result<void>> release_mysql_binding(mywire::Connection& connection,
                                                            const MysqlBoundStatement& bound, Limits limits) {
  auto deallocated = co_await connection.query_drop(bound.plan.deallocate_sql, limits);
  auto cleared = co_await connection.query_drop(bound.plan.clear_sql, limits);
  if (!deallocated) co_return mywire::Result<void>(Unexpected(std::move(deallocated).error()));
  if (!cleared) co_return mywire::Result<void>(Unexpected(std::move(cleared).error()));
  co_return mywire::Result<void>{};
}

}  // namespace ondrel::sql_parameters
