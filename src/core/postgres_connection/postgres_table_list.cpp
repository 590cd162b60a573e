#include "core/postgres_connection/postgres_table_list.hpp"

#include <string>
#include <utility>
#include <vector>

namespace ondrel::postgres_connection {

AppError postgres_catalog_error(const pgwire::Error& error) {
  if (error.kind == pgwire::ErrorKind::server && error.sqlstate() == "42501") {
    return AppError::with_constant(ErrorCode::metadata_query_failed,
                                   "The connected role is not allowed to read this part of the catalog.");
  }
  return AppError::of(ErrorCode::metadata_query_failed);
}

asio::awaitable<Expected<connections::CatalogSchemas, AppError>> list_postgres_tables(
    connections::DatabaseSession& session, Limits limits) {
  std::string sql(kTableListSql);
  auto result = co_await session.client().query(std::move(sql), std::move(limits));
  if (!result) co_return Unexpected(postgres_catalog_error(result.error()));
  if (result->statements.size() != 1) co_return Unexpected(AppError::of(ErrorCode::metadata_query_failed));
  const auto& rows = result->statements.front().rows;
  if (rows.column_count() != 3) co_return Unexpected(AppError::of(ErrorCode::metadata_query_failed));
  std::vector<connections::PostgresTableListRow> listed;
  listed.reserve(rows.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    auto schema = rows.cell(row, 0);
    if (!schema) co_return Unexpected(AppError::of(ErrorCode::metadata_query_failed));
    connections::PostgresTableListRow entry{std::string(*schema), std::nullopt, std::nullopt};
    if (auto table = rows.cell(row, 1)) {
      entry.table = std::string(*table);
      if (auto kind = rows.cell(row, 2)) entry.kind = std::string(*kind);
    }
    listed.push_back(std::move(entry));
  }
  co_return connections::postgres_catalog_schemas(session.profile_id(), session.id(), std::move(listed));
}

}  // namespace ondrel::postgres_connection
